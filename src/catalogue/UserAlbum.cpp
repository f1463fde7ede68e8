/*
 * Fills the user album from line-art files and from saved projects. SetupUserDrawingsAlbum matches
 * the child objects to the files by name, creating and removing as needed; LoadDrawings then
 * collects the children and appends the projects' drawings found through the coordinator.
 */
#include "catalogue/UserAlbum.h"

#include <map>

#include "catalogue/AlbumCoordinator.h"
#include "catalogue/Drawing.h"
#include "catalogue/DrawingTextureCache.h"
#include "catalogue/ProjectLink.h"
#include "foundation/ChildComponentList.h"
#include "platform/scene/SceneObject.h"
#include "platform/storage/File.h"

namespace Tivolanti::Drawings {

const std::vector<Drawing*>& UserAlbum::LoadDrawings() {
    if (DrawingTextureCache* cache = DrawingTextureCache::SharedCache()) cache->LoadUserDrawingsTextures();
    SetupUserDrawingsAlbum();
    // Read after the setup, when drawings without a file have already left the root.
    std::vector<Drawing*> list = ChildDrawings();
    ProjectLink* link = ProjectLink::Current();
    AlbumCoordinator* coordinator = AlbumCoordinator::SharedAlbumCoordinator();
    // Without a link or a coordinator the album holds the child drawings alone.
    if (link && coordinator)
        for (const std::string& project : link->ProjectNames()) {
            const std::string drawingName = link->DrawingNameOfProject(project);
            if (drawingName.empty()) continue;
            Drawing* drawing = coordinator->GetDrawing(drawingName);
            if (drawing && !drawing->IsTile()) list.push_back(drawing);
        }
    SetDrawings(std::move(list));
    return Album::Drawings();
}

void UserAlbum::SetupUserDrawingsAlbum() {
    const std::string folder = ProjectLink::UserDrawingsPath();
    // A missing folder leaves the existing children as they are; it is not treated as an empty
    // one.
    if (folder.empty() || !Platform::File::DirectoryExists(folder)) return;
    Platform::SceneObject* root = DrawingsRoot();
    if (!root) return;
    std::map<std::string, Drawing*> existing;
    Mervanta::Utilities::Collections::ChildComponentList<Drawing> children(root, true, false);
    // Each file found below takes its entry out of this map, so what remains at the end has no
    // file.
    for (Drawing* d : children.Components()) existing[d->sceneObject().Name()] = d;

    for (const std::string& path : Platform::File::List(folder, ProjectLink::UserDrawingWildcard())) {
        // Skips the "_hd" variants: "cat.png" becomes a drawing, "cat_hd.png" does not. The length
        // test keeps the subtraction from wrapping.
        if (path.size() >= 7 && path.compare(path.size() - 7, 7, "_hd.png") == 0) continue;
        std::string name = path;
        // "drawings/cat.png" loses four characters from the dot, then everything up to the last
        // slash, leaving "cat".
        if (auto dot = name.rfind('.'); dot != std::string::npos) name.erase(dot, 4);
        if (auto slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
        if (name.empty()) continue;
        Drawing* drawing = nullptr;
        if (auto it = existing.find(name); it != existing.end()) {
            drawing = it->second;
            existing.erase(it);
        } else {
            drawing = &Platform::SceneObject::Create(name, root).AddComponent<Drawing>();
        }
        drawing->SetMadeByUser(true);
        drawing->SetDrawingName(name);
        drawing->SetTextureNamePrefix(name);
        // The object's name is the key the next run looks up, so it has to equal the file's bare
        // name.
        drawing->sceneObject().SetName(name);
    }
    AlbumCoordinator* coordinator = AlbumCoordinator::SharedAlbumCoordinator();
    for (auto& [name, drawing] : existing) {
        if (coordinator && coordinator->InvalidDrawingsContainer())
            drawing->sceneObject().SetParent(coordinator->InvalidDrawingsContainer());
        else
            drawing->sceneObject().SetParent(nullptr);
        // Already moved away from the root, so LoadDrawings does not collect it even if the
        // destruction takes effect later.
        Platform::Object::Destroy(&drawing->sceneObject());
    }
}

}  // namespace Tivolanti::Drawings
