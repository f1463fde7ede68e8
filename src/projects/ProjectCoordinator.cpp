/*
 * Keeps a table from project name to the name of its original drawing, and finds, loads, saves and
 * deletes projects by it. The table is read from the preferences record on first use, changed in
 * memory by SetEntry and EraseEntry, and written back whole by Save. Each of those changes raises
 * tableVersion, by which ProjectNames knows that its cached list is stale. The project files are
 * left to ProjectUndoController, while currentProjectName carries the chosen project from
 * searching to loading and saving.
 */
#include "projects/ProjectCoordinator.h"

#include <algorithm>
#include <filesystem>

#include "catalogue/Album.h"
#include "catalogue/AlbumCoordinator.h"
#include "catalogue/Drawing.h"
#include "foundation/GraphicsUtilities.h"
#include "foundation/SingletonUtility.h"
#include "platform/scene/Scene.h"
#include "platform/storage/File.h"
#include "platform/storage/Paths.h"
#include "projects/ImageSaver.h"
#include "projects/ProjectUndoController.h"

namespace Tivolanti::Drawings {

namespace {
// Linking this file links the catalogue to the projects.
const bool linkInstalled = (ProjectCoordinator::InstallProjectLink(), true);
}  // namespace

void ProjectCoordinator::InstallProjectLink() {
    // Installs a function and not an object, so the coordinator is looked up or created when the
    // link is first asked for.
    ProjectLink::Install([]() -> ProjectLink* { return ProjectCoordinator::SharedCoordinator(); });
}

ProjectCoordinator* ProjectCoordinator::SharedCoordinator() {
    (void)linkInstalled;
    if (sharedCoordinator) return sharedCoordinator.Get();
    auto* found = Mervanta::Utilities::SingletonUtility::LoadSingleton<ProjectCoordinator>(SharedCoordinatorTemplateName);
    // Without a template a coordinator is built in code. Its undo controller sits on a child
    // object, so both live under the one object that is kept across scene loads.
    if (!found) {
        Platform::SceneObject& object = Platform::SceneObject::Create(SharedCoordinatorTemplateName);
        Platform::DontDestroyOnLoad(object);
        auto& controller = Platform::SceneObject::Create("ProjectFiles", &object).AddComponent<ProjectUndoController>();
        found = &object.AddComponent<ProjectCoordinator>();
        found->undoController = &controller;
    }
    sharedCoordinator = found;
    return found;
}

bool ProjectCoordinator::IsSharedCoordinatorCreated() { return static_cast<bool>(sharedCoordinator); }

void ProjectCoordinator::Awake() {
    // A save cut short by the end of the program is finished (or dropped)
    // before anything reads the projects.
    ProjectUndoController::CompleteInterruptedSaves();
}

PrefsSerializer& ProjectCoordinator::SavedProjectsSerializer() {
    // The record is read once and then shared, so Save writes through the same serializer that the
    // table was loaded from.
    if (!savedProjectsSerializer) {
        savedProjectsSerializer = std::make_shared<PrefsSerializer>();
        savedProjectsSerializer->SetKey(SavedProjectsPrefsKey);
        savedProjectsSerializer->Deserialize();
    }
    return *savedProjectsSerializer;
}

const std::vector<std::pair<std::string, std::string>>& ProjectCoordinator::OriginalDrawingForProject() {
    if (!originalDrawingForProject) {
        // Created before it is filled, so an empty record also counts as loaded and is not read
        // again.
        originalDrawingForProject.emplace();
        for (const auto& [name, drawing] : SavedProjectsSerializer().Entries())
            originalDrawingForProject->emplace_back(name, drawing);
        ++tableVersion;
    }
    return *originalDrawingForProject;
}

void ProjectCoordinator::SetEntry(const std::string& projectName, const std::string& drawingName) {
    // Called for its side effect: the table has to be loaded before it is dereferenced below.
    OriginalDrawingForProject();
    auto& table = *originalDrawingForProject;
    auto it = std::find_if(table.begin(), table.end(), [&](auto& e) { return e.first == projectName; });
    if (it == table.end())
        table.emplace_back(projectName, drawingName);
    else
        it->second = drawingName;
    ++tableVersion;
}

void ProjectCoordinator::EraseEntry(const std::string& projectName) {
    OriginalDrawingForProject();
    std::erase_if(*originalDrawingForProject, [&](auto& e) { return e.first == projectName; });
    // Raised even if no entry matched; the cost is one needless rebuild of the project names.
    ++tableVersion;
}

std::string ProjectCoordinator::DrawingNameOfProject(const std::string& projectName) {
    for (const auto& [name, drawing] : OriginalDrawingForProject())
        if (name == projectName) return drawing;
    // An unknown project gives an empty string, the same as an entry stored with an empty drawing
    // name.
    return {};
}

// Lists the projects whose drawing an album still knows and which have a PNG file of the same
// name, newest file first.
std::vector<std::string> ProjectCoordinator::ProjectNames() {
    OriginalDrawingForProject();
    // The table is loaded above because loading raises the version. Only table changes refresh the
    // list: a file that is rewritten or removed on its own leaves the cached order as it was.
    if (projectNamesVersion == tableVersion) return projectNames;
    std::vector<std::string> collected;
    AlbumCoordinator* albums = AlbumCoordinator::SharedAlbumCoordinator();
    for (const auto& [name, drawing] : OriginalDrawingForProject())
        if (!drawing.empty() && albums && albums->GetDrawing(drawing)) collected.push_back(name);
    std::vector<std::pair<std::chrono::system_clock::time_point, std::string>> dated;
    for (const std::string& path : Platform::File::List(Platform::Paths::PersistentDataPath(), "*.png")) {
        std::string name = std::filesystem::path(path).filename().string();
        // The "*.png" pattern ensures there is a dot to find. A file "a.b.png" becomes "a.b", as
        // only the last dot counts.
        name.erase(name.rfind('.'));
        if (std::find(collected.begin(), collected.end(), name) == collected.end()) continue;
        auto written = Platform::File::LastWriteTime(path);
        // A file whose time cannot be read gets the clock's epoch and so sorts behind files with
        // later dates.
        dated.emplace_back(written.value_or(std::chrono::system_clock::time_point{}), name);
    }
    // The stable sort keeps files with equal times in the order in which they were listed.
    std::stable_sort(dated.begin(), dated.end(), [](auto& a, auto& b) { return a.first > b.first; });
    projectNames.clear();
    for (auto& [time, name] : dated) projectNames.push_back(name);
    projectNamesVersion = tableVersion;
    return projectNames;
}

std::vector<std::string> ProjectCoordinator::GetProjectNames(Drawing* drawing) {
    std::vector<std::string> out;
    if (!drawing) return out;
    const std::string drawingName = drawing->DrawingName();
    for (const auto& [name, d] : OriginalDrawingForProject())
        if (d == drawingName) out.push_back(name);
    return out;
}

// The first valid project in table order wins, not the newest. Without an undo controller no
// project can be checked, so none is returned.
std::optional<std::string> ProjectCoordinator::GetValidProjectName(Drawing* drawing) {
    ProjectUndoController* files = undoController.Get();
    if (!drawing || !files) return std::nullopt;
    for (const std::string& name : GetProjectNames(drawing))
        if (files->IsProjectValid(name)) return name;
    return std::nullopt;
}

Platform::Texture2D* ProjectCoordinator::GetPreviewTexture(const std::string& projectName) {
    if (projectName.empty()) return nullptr;
    auto path = ProjectUndoController::ProjectFilePath(projectName + ProjectUndoController::PreviewFileExtension);
    if (!path || !Platform::File::Exists(*path)) return nullptr;
    // The image is loaded again on each call; no texture is cached here.
    return Mervanta::Utilities::GraphicsUtilities::LoadImage(*path);
}

// Returns true only if a valid project for the current drawing was there before the call.
// Otherwise it tries to save a new one and returns false, so a caller can tell a resumed project
// from a fresh one.
bool ProjectCoordinator::SearchForCurrentProject(ProjectUndoController* controller) {
    AlbumCoordinator* albums = AlbumCoordinator::SharedAlbumCoordinator();
    Drawing* drawing = albums ? albums->CurrentDrawing() : nullptr;
    if (!drawing) return false;
    currentProjectName.clear();
    currentProjectName = GetValidProjectName(drawing).value_or("");
    projectAlreadyExisted = !currentProjectName.empty();
    if (projectAlreadyExisted) return true;
    // The name is empty at this point, so SaveProject picks a new one. If the controller has
    // nothing to undo, that name is cleared again and no project is current.
    SaveProject(drawing, controller);
    return projectAlreadyExisted;
}

void ProjectCoordinator::LoadProject(ProjectUndoController* controller) {
    // Relies on the name left by SearchForCurrentProject or SaveProject; with no current project
    // nothing is loaded.
    if (!currentProjectName.empty() && controller) controller->DeserializeStep(currentProjectName);
}

void ProjectCoordinator::SaveProject(Drawing* originalDrawing, ProjectUndoController* controller) {
    if (!originalDrawing || !controller) return;
    // Chosen before the emptiness test, because DidDeleteEmptyProject deletes under this name.
    // Saving a project whose steps have all been undone therefore removes it.
    currentProjectName = GetAvailableProjectName();
    if (!DidDeleteEmptyProject(controller)) {
        controller->SerializeStep(currentProjectName);
        SetEntry(currentProjectName, originalDrawing->DrawingName());
        Save();  // the table last: it only ever names files that are in place
    }
    // Runs after a save and after a deletion alike, so the user's album is reloaded in both cases.
    if (AlbumCoordinator* albums = AlbumCoordinator::SharedAlbumCoordinator())
        if (Album* user = albums->UserDrawingsAlbum()) user->ReloadDrawings();
}

// A preview, a data file or a commit file is each enough to mark the name as used, so a partly
// written project counts too. The underscore in the pattern keeps a name ending in 1 from matching
// the data files of one ending in 10.
bool ProjectCoordinator::FilesExistFor(const std::string& projectName) const {
    const std::string& dir = Platform::Paths::PersistentDataPath();
    return Platform::File::Exists(dir + "/" + projectName + ProjectUndoController::PreviewFileExtension) ||
           !Platform::File::List(dir, projectName + "_*" + ProjectUndoController::DataFileExtension).empty() ||
           Platform::File::Exists(dir + "/" + projectName + ProjectUndoController::CommitFileExtension);
}

std::string ProjectCoordinator::GetAvailableProjectName() {
    // Keeping the current name makes repeated saves go to the same project. Otherwise the lowest
    // free number is taken: if 0 is listed and 1 has only files left, the result ends in 2.
    if (!currentProjectName.empty()) return currentProjectName;
    for (int n = 0;; ++n) {
        std::string name = ProjectNamePrefix + std::to_string(n);
        // Files of a project the table no longer lists (a record that failed
        // its check) are the child's work: never written over.
        if (IsProjectNameAvailable(name) && !FilesExistFor(name)) return name;
    }
}

bool ProjectCoordinator::IsProjectNameAvailable(const std::string& projectName) {
    for (const auto& [name, drawing] : OriginalDrawingForProject())
        if (name == projectName) return false;
    return true;
}

bool ProjectCoordinator::DidDeleteEmptyProject(ProjectUndoController* controller) {
    // A project with nothing to undo is treated as empty. A missing controller says nothing about
    // the content, so nothing is deleted then.
    if (!controller || controller->CanUndo()) return false;
    DeleteProject(currentProjectName);
    // Cleared after the deletion, which still needs the name; the next save then looks for a free
    // one.
    currentProjectName.clear();
    return true;
}

void ProjectCoordinator::DeleteProject(const std::string& projectName) {
    if (projectName.empty()) return;
    // Worked out before EraseEntry, after which the name would look unlisted and its files would
    // stay behind.
    const bool listed = !IsProjectNameAvailable(projectName);
    // Files of a name the table does not list belong to nobody we know of.
    if (listed)
        if (ProjectUndoController* files = undoController.Get()) files->DeleteStep(projectName);
    EraseEntry(projectName);
    Save();
}

void ProjectCoordinator::DeleteProjects(const std::string& originalDrawingName) {
    // The names are copied first, because DeleteProject erases entries from the table this loop
    // walks. The record is written once per deleted project.
    std::vector<std::string> names;
    for (const auto& [name, drawing] : OriginalDrawingForProject())
        if (drawing == originalDrawingName) names.push_back(name);
    for (const std::string& name : names) DeleteProject(name);
}

void ProjectCoordinator::Save() {
    PrefsSerializer& record = SavedProjectsSerializer();
    // The record is emptied and refilled, so erased projects disappear from it. The table must
    // already be loaded at this point, since it is first read from this same record; SaveProject
    // and DeleteProject see to that through SetEntry and EraseEntry.
    record.Clear();
    for (const auto& [name, drawing] : OriginalDrawingForProject()) record.AddEntry(name, drawing);
    record.Serialize();
}

// Asks the saver, so that readers look in the folder the saver writes to, even when its scene
// value was changed. The default serves only when there is no saver.
std::string ProjectCoordinator::UserDrawingsFolder() {
    ImageSaver* saver = ImageSaver::SharedController();
    return saver ? saver->UserDrawingsFolder() : DefaultUserDrawingsFolder;
}

// Gives the format for ordinary drawings; the saver keeps a separate one for HD pictures, which is
// not returned here.
std::string ProjectCoordinator::UserDrawingFileName() {
    ImageSaver* saver = ImageSaver::SharedController();
    return saver ? saver->UserDrawingFileName() : DefaultUserDrawingFileName;
}

}  // namespace Tivolanti::Drawings
