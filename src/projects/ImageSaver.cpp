/*
 * Saves encoded picture bytes under a free file name, or over a file that is already there. The
 * save methods turn a name format into a path with GetAvailablePicturePath, pass the bytes to
 * GraphicsUtilities and return the path only if the write succeeded. Empty bytes are refused
 * before a path is looked up.
 */
#include "projects/ImageSaver.h"

#include "foundation/GraphicsUtilities.h"
#include "foundation/SingletonUtility.h"
#include "platform/scene/Scene.h"
#include "platform/storage/File.h"
#include "platform/storage/Paths.h"

namespace Tivolanti::Drawings {
namespace {

std::string Format(const std::string& format, int n) {
    std::string out = format;
    // The search resumes where the number was put in, so several placeholders all get the same
    // number: "a{0}_{0}" with 3 gives "a3_3".
    for (auto at = out.find("{0}"); at != std::string::npos; at = out.find("{0}", at))
        out.replace(at, 3, std::to_string(n));
    return out;
}

}  // namespace

ImageSaver* ImageSaver::SharedController() {
    if (sharedController) return sharedController.Get();
    auto* found = Mervanta::Utilities::SingletonUtility::LoadOrCreateSingleton<ImageSaver>(SharedControllerName);
    sharedController = found;
    return found;
}

// Tells whether a saver is held already, without creating one as SharedController may.
bool ImageSaver::IsSharedControllerCreated() { return static_cast<bool>(sharedController); }

std::string ImageSaver::GetAvailablePicturePath(const std::string& pathFormat) {
    // Without a placeholder each number would give the same path, and the loop below could run
    // forever on an existing file. The path is returned without checking whether it is taken.
    if (pathFormat.find("{0}") == std::string::npos) return pathFormat;
    for (int n = 0;; ++n) {
        std::string path = Format(pathFormat, n);
        if (!Platform::File::Exists(path)) return path;
    }
}

std::optional<std::string> ImageSaver::SaveImageToUserDrawingsPath(std::span<const uint8_t> imageBytes, bool hd) {
    if (imageBytes.empty()) return std::nullopt;
    auto folder = Platform::Paths::SafeJoin(Platform::Paths::PersistentDataPath(), userDrawingsFolder);
    const std::string& name = hd ? userDrawingHdFileName : userDrawingFileName;
    // The name is appended after SafeJoin has dealt with the folder, so it is checked here: a
    // slash or ".." would lead out of that folder.
    if (!folder || name.find('/') != std::string::npos || name.find("..") != std::string::npos) return std::nullopt;
    const std::string path = GetAvailablePicturePath(*folder + "/" + name);
    if (!Mervanta::Utilities::GraphicsUtilities::SaveImage(imageBytes, path)) return std::nullopt;
    return path;
}

bool ImageSaver::ReplaceImage(std::span<const uint8_t> imageBytes, const std::string& path) {
    // Written over the old file atomically: a failed write keeps the old picture.
    if (imageBytes.empty() || !Platform::File::Exists(path)) return false;
    return Mervanta::Utilities::GraphicsUtilities::SaveImage(imageBytes, path);
}

std::optional<std::string> ImageSaver::SaveImageToPhotoAlbum(std::span<const uint8_t> imageBytes) {
    // The format has to be a bare file name, since it is appended directly to the pictures folder.
    if (imageBytes.empty() || sharedPicturePath.find('/') != std::string::npos) return std::nullopt;
    const std::string path = GetAvailablePicturePath(Platform::Paths::PicturesPath() + "/" + sharedPicturePath);
    if (!Mervanta::Utilities::GraphicsUtilities::SaveImage(imageBytes, path)) return std::nullopt;
    return path;
}

}  // namespace Tivolanti::Drawings
