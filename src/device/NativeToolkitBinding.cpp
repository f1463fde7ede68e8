/*
 * Carries out toolkit calls on the desktop and sends replies as named messages to a scene object.
 * The object's name, set by Init and cleared by Shutdown, doubles as the on switch: while it is
 * empty, calls that would reach the desktop do nothing or return an empty or false result.
 * HelpPageUrl only builds text and works without Init.
 */
#include "device/NativeToolkitBinding.h"

#include "foundation/AppSettings.h"
#include "platform/core/Log.h"
#include "platform/device/DesktopToolkit.h"
#include "platform/scene/SceneObject.h"

using namespace Platform;

namespace Tivolanti::Sharing {
namespace {

std::string& TargetName() {
    static std::string name;
    return name;
}

// Callbacks come back as named messages to the toolkit's scene object.
void SendToManager(const std::string& callback, const std::string& argument) {
    if (TargetName().empty()) return;
    // Looked up by name for each reply, so no pointer can go stale; with no such object the reply
    // is dropped.
    if (SceneObject* target = SceneObject::Find(TargetName())) target->SendMessage(callback, argument);
}

std::string PercentEncode(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so bytes from 128 up still give table indexes of 0 to 15. A space becomes "%20",
    // and the UTF-8 bytes C3 A9 become "%C3%A9".
    for (unsigned char c : s) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~')
            out += char(c);
        else
            out += '%', out += hex[c >> 4], out += hex[c & 15];
    }
    return out;
}

// The search resumes after the inserted text, so a replacement containing the marker is not
// expanded again. `what` must not be empty, or the loop would never end.
void ReplaceAll(std::string& s, const std::string& what, const std::string& with) {
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
        s.replace(at, what.size(), with);
}

}  // namespace

void NativeToolkitBinding::Init(const std::string& sceneObjectName) { TargetName() = sceneObjectName; }
bool NativeToolkitBinding::IsInitialized() { return !TargetName().empty(); }
void NativeToolkitBinding::Shutdown() { TargetName().clear(); }

void NativeToolkitBinding::showAlertWithTitleMessageAndButtons(const std::string& title, const std::string& message,
                                                               const std::vector<std::string>& buttons) {
    if (!IsInitialized()) return;
    // Only empty titles at the end are dropped, so {"Yes", "No", ""} shows two buttons and the
    // index sent back still fits the caller's list.
    std::vector<std::string> titles = buttons;
    while (!titles.empty() && titles.back().empty()) titles.pop_back();
    const int pressed = DesktopToolkit::Alerts().Show(title, message, titles);
    // A negative result sends no message; pressing the second button sends "1".
    if (pressed >= 0) SendToManager("alertViewClickedButtonAtIndex", std::to_string(pressed));
}

std::string NativeToolkitBinding::collectDeviceInformation() {
    return IsInitialized() ? DesktopToolkit::DeviceDescription() : std::string();
}

std::string NativeToolkitBinding::getPublicPicturesFolderPath() {
    return IsInitialized() ? DesktopToolkit::PicturesFolder() : std::string();
}

// Files written into the pictures folder are visible to the desktop as they are.
void NativeToolkitBinding::scanMediaFile(const std::string&) {}

void NativeToolkitBinding::showEmailComposer(const std::string& subject, const std::string& text,
                                             const std::string& attachmentPath) {
    if (!IsInitialized()) return;
    const bool started = DesktopToolkit::Opener().ComposeEmail(subject, text, attachmentPath);
    // The reply goes out as soon as the composer has started, so it does not tell whether a mail
    // was sent.
    SendToManager(started ? "EmailComposerDidFinish" : "EmailComposerIsUnavailable", "");
}

bool NativeToolkitBinding::shareImage(const std::string&, const std::string& attachmentPath) {
    if (!IsInitialized()) return false;
    // The desktop has no share sheet: the picture goes where the user keeps pictures, and is shown.
    const auto copy = DesktopToolkit::SharePicture(attachmentPath);
    if (copy) Log("[Device] shared picture at " + *copy);
    // The path is only logged; the caller learns just whether a copy was made.
    return copy.has_value();
}

std::string NativeToolkitBinding::HelpPageUrl(const std::string& urlTemplate, const std::string& language,
                                              const std::string& chapter) {
    if (urlTemplate.empty()) return {};
    std::string url = urlTemplate;
    // "help/{language}/{chapter}" with "en" and "first steps" gives "help/en/first%20steps".
    // Encoding also turns braces into percent codes, so a language value cannot introduce a
    // "{chapter}" for the next line to fill.
    ReplaceAll(url, "{language}", PercentEncode(language));
    ReplaceAll(url, "{chapter}", PercentEncode(chapter));
    return url;
}

void NativeToolkitBinding::openHelpPage(const std::string& language, const std::string& chapter) {
    if (!IsInitialized()) return;
    // The setting is read on each call, so a changed template applies to the next opening; an
    // empty one opens nothing.
    const std::string url = HelpPageUrl(Application::AppSettings::Current().helpUrl, language, chapter);
    if (!url.empty()) DesktopToolkit::Opener().Open(url);
}

void NativeToolkitBinding::WriteImageToPhotoAlbum(const std::vector<unsigned char>&) {}

}  // namespace Tivolanti::Sharing
