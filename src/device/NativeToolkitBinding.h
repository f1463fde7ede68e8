#pragma once
#include <string>
#include <vector>

namespace Tivolanti::Sharing {

// Outgoing calls to the device-side toolkit. On the desktop the toolkit is
// Platform::DesktopToolkit: alerts are message boxes, links and e-mail go to
// xdg-open / xdg-email; replies come back as named messages to the scene
// object given to Init, as they would from a device.
class NativeToolkitBinding {
public:
    static void Init(const std::string& sceneObjectName);
    static bool IsInitialized();
    static void Shutdown();

    // buttons: the titles, as the toolkit takes them (a trailing empty entry is dropped).
    static void showAlertWithTitleMessageAndButtons(const std::string& title, const std::string& message,
                                                    const std::vector<std::string>& buttons);
    static std::string collectDeviceInformation();
    static std::string getPublicPicturesFolderPath();
    static void scanMediaFile(const std::string& path);
    static void showEmailComposer(const std::string& subject, const std::string& text,
                                  const std::string& attachmentPath);
    // On the desktop: a copy in the pictures folder, opened with the desktop's
    // viewer. False when nothing could be offered (the caller tells the child).
    static bool shareImage(const std::string& actionTitle, const std::string& attachmentPath);
    // Opens the help address of the settings for that language and chapter.
    static void openHelpPage(const std::string& language, const std::string& chapter);
    static void WriteImageToPhotoAlbum(const std::vector<unsigned char>& imageBytes);
    static std::string GetPlatformInfo() { return {}; }

    // The help address with its "{language}" and "{chapter}" filled in
    // (percent-encoded); empty when the template is empty.
    static std::string HelpPageUrl(const std::string& urlTemplate, const std::string& language,
                                   const std::string& chapter);
};

}  // namespace Tivolanti::Sharing
