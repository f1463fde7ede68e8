/*
 * Holds the installed function that supplies the projects' link and works out the user drawings
 * folder and file pattern from it, with defaults when there is no link or it answers with an empty
 * name.
 */
#include "catalogue/ProjectLink.h"

#include "platform/storage/Paths.h"

namespace Tivolanti::Drawings {

std::function<ProjectLink*()>& ProjectLink::Factory() {
    // Created on the first call, so Install works even during static initialisation.
    static std::function<ProjectLink*()> factory;
    return factory;
}

// The function is called each time, so keeping a single link is up to it.
ProjectLink* ProjectLink::Current() { return Factory() ? Factory()() : nullptr; }

void ProjectLink::Install(std::function<ProjectLink*()> factory) { Factory() = std::move(factory); }

std::string ProjectLink::UserDrawingsFolderName() {
    ProjectLink* link = Current();
    std::string folder = link ? link->UserDrawingsFolder() : DefaultUserDrawingsFolder;
    return folder.empty() ? DefaultUserDrawingsFolder : folder;
}

std::string ProjectLink::UserDrawingsPath() {
    auto joined = Platform::Paths::SafeJoin(Platform::Paths::PersistentDataPath(), UserDrawingsFolderName());
    return joined ? *joined : std::string();
}

std::string ProjectLink::UserDrawingWildcard() {
    ProjectLink* link = Current();
    std::string format = link ? link->UserDrawingFileName() : DefaultUserDrawingFileName;
    if (format.empty()) format = DefaultUserDrawingFileName;
    const auto at = format.find("{0}");
    if (at == std::string::npos) return format;
    // Skips the three characters of the placeholder: "drawing_{0}.png" becomes "drawing_*.png".
    return format.substr(0, at) + "*" + format.substr(at + 3);
}

}  // namespace Tivolanti::Drawings
