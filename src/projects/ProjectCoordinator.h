#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/ProjectLink.h"
#include "foundation/PrefsSerializer.h"
#include "platform/graphics/Texture2D.h"
#include "platform/scene/Component.h"

#include "catalogue/Drawing.h"
#include "projects/ProjectUndoController.h"

namespace Tivolanti::Drawings {

// Owns the table of saved projects (project name -> drawing name, the
// "SavedProjects" record) and decides names, validity, resuming, saving and
// deleting. The files themselves are written by an undo controller.
class ProjectCoordinator : public Platform::Component, public ProjectLink {
public:
    static inline const std::string SharedCoordinatorTemplateName = "ProjectCoordinator";
    static inline const std::string SavedProjectsPrefsKey = "SavedProjects";
    static inline const std::string ProjectNamePrefix = "project_";

    // The scene object or template "ProjectCoordinator"; without either, a
    // persistent coordinator whose own undo controller expects two surfaces.
    static ProjectCoordinator* SharedCoordinator();
    static bool IsSharedCoordinatorCreated();
    // Makes the catalogue reach the projects through the shared coordinator.
    static void InstallProjectLink();

    ProjectUndoController* UndoController() const { return undoController.Get(); }
    // Project name -> drawing name, in table order; read from the record on first use.
    const std::vector<std::pair<std::string, std::string>>& OriginalDrawingForProject();
    PrefsSerializer& SavedProjectsSerializer();
    const std::string& CurrentProjectName() const { return currentProjectName; }
    void SetCurrentProjectName(std::string name) { currentProjectName = std::move(name); }
    bool IsCurrentProjectSaved() const { return !currentProjectName.empty(); }
    bool ProjectAlreadyExisted() const { return projectAlreadyExisted; }

    // Projects of content drawings that have a preview, newest preview first.
    std::vector<std::string> ProjectNames() override;
    std::vector<std::string> GetProjectNames(Drawing* drawing);
    std::optional<std::string> GetValidProjectName(Drawing* drawing);
    Platform::Texture2D* GetPreviewTexture(const std::string& projectName);
    bool SearchForCurrentProject(ProjectUndoController* controller);
    void LoadProject(ProjectUndoController* controller);
    void SaveProject(Drawing* originalDrawing, ProjectUndoController* controller);
    // The current name, else "project_" and the smallest n whose name is
    // neither in the table nor used by files on disk.
    std::string GetAvailableProjectName();
    bool IsProjectNameAvailable(const std::string& projectName);
    bool DidDeleteEmptyProject(ProjectUndoController* controller);
    void DeleteProject(const std::string& projectName);
    void DeleteProjects(const std::string& originalDrawingName) override;
    void Save();

    // The table entry; empty when there is none.
    std::string DrawingNameOfProject(const std::string& projectName) override;
    std::string UserDrawingsFolder() override;
    std::string UserDrawingFileName() override;

    // Scene value.
    Platform::Ref<ProjectUndoController> undoController;

protected:
    void Awake() override;

private:
    void SetEntry(const std::string& projectName, const std::string& drawingName);
    void EraseEntry(const std::string& projectName);
    bool FilesExistFor(const std::string& projectName) const;

    static inline Platform::Ref<ProjectCoordinator> sharedCoordinator;
    std::optional<std::vector<std::pair<std::string, std::string>>> originalDrawingForProject;
    std::shared_ptr<PrefsSerializer> savedProjectsSerializer;
    std::string currentProjectName;
    bool projectAlreadyExisted = false;
    // The table changes version with every change, so a delete plus an add
    // never answers the old list.
    uint64_t tableVersion = 1;
    uint64_t projectNamesVersion = 0;
    std::vector<std::string> projectNames;
};

}  // namespace Tivolanti::Drawings
