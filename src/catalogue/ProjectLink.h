#pragma once
#include <functional>
#include <string>
#include <optional>
#include <vector>

class Drawing;
namespace Platform {
class Texture2D;
}

namespace Tivolanti::Drawings {

// What the catalogue asks of the projects, which are built on top of it: the
// user album lists the drawings of saved projects and a drawing deletes its
// projects. The projects side installs the link; without it the catalogue
// sees no projects and a default user-drawings folder.
class ProjectLink {
public:
    static inline const std::string DefaultUserDrawingsFolder = "UserDrawings";
    static inline const std::string DefaultUserDrawingFileName = "drawing_{0}.png";

    virtual ~ProjectLink() = default;
    // Saved project names, newest first.
    virtual std::vector<std::string> ProjectNames() = 0;
    // The drawing name a project belongs to; empty when unknown.
    virtual std::string DrawingNameOfProject(const std::string& projectName) = 0;
    virtual void DeleteProjects(const std::string& drawingName) = 0;
    // Folder inside the data directory, and the file-name format with "{0}".
    virtual std::string UserDrawingsFolder() = 0;
    virtual std::string UserDrawingFileName() = 0;
    // The selection screens show saved paintings: the drawing's valid project
    // and that project's preview picture. Without projects there are none.
    virtual std::optional<std::string> GetValidProjectName(Drawing*) { return std::nullopt; }
    virtual Platform::Texture2D* GetPreviewTexture(const std::string&) { return nullptr; }

    // The installed link (created by the factory on first use), or none.
    static ProjectLink* Current();
    static void Install(std::function<ProjectLink*()> factory);

    // The user drawings folder as a full path (data directory + folder), none
    // when the folder name would leave the data directory.
    static std::string UserDrawingsPath();
    static std::string UserDrawingsFolderName();
    // The file-name format with "{0}" replaced by "*".
    static std::string UserDrawingWildcard();

private:
    static std::function<ProjectLink*()>& Factory();
};

}  // namespace Tivolanti::Drawings
