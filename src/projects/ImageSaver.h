#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/scene/Component.h"

namespace Tivolanti::Drawings {

// Writes and replaces picture files: the maker's drawings in the user
// drawings folder and pictures offered in the public pictures folder.
class ImageSaver : public Platform::Component {
public:
    static inline const std::string SharedControllerName = "ImageSaver";

    // The scene object or template "ImageSaver"; without either, a persistent
    // saver with the default names below.
    static ImageSaver* SharedController();
    static bool IsSharedControllerCreated();

    const std::string& SharedPicturePath() const { return sharedPicturePath; }
    const std::string& UserDrawingsFolder() const { return userDrawingsFolder; }
    const std::string& UserDrawingFileName() const { return userDrawingFileName; }
    const std::string& UserDrawingHdFileName() const { return userDrawingHdFileName; }

    // The format with "{0}" replaced by 0, 1, 2, ... until no file is there.
    static std::string GetAvailablePicturePath(const std::string& pathFormat);
    // The path written, or none when nothing could be written.
    std::optional<std::string> SaveImageToUserDrawingsPath(std::span<const uint8_t> imageBytes, bool hd);
    // Only over an existing file; true when the new bytes are in place.
    bool ReplaceImage(std::span<const uint8_t> imageBytes, const std::string& path);
    std::optional<std::string> SaveImageToPhotoAlbum(std::span<const uint8_t> imageBytes);

    // Scene values.
    std::string sharedPicturePath = "Tivolanti_{0}.png";
    std::string userDrawingsFolder = "UserDrawings";
    std::string userDrawingFileName = "drawing_{0}.png";
    std::string userDrawingHdFileName = "drawing_{0}_hd.png";

private:
    static inline Platform::Ref<ImageSaver> sharedController;
};

}  // namespace Tivolanti::Drawings
