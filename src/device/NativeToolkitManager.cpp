/*
 * Carries requests out to the native toolkit and turns its answers into events. SharedManager
 * builds one persistent scene object from a template and gives that object's name to
 * NativeToolkitBinding. Callbacks arrive as named messages, which the constructors tie to member
 * functions that raise the events; window focus changes take the same route through SendMessage.
 * Device details come back directly as one string, which is parsed into a map kept until the next
 * collection.
 */
#include "device/NativeToolkitManager.h"

#include "device/NativeToolkitBinding.h"
#include "foundation/SingletonUtility.h"
#include "platform/Engine.h"
#include "platform/core/Log.h"
#include "platform/device/DesktopToolkit.h"
#include "platform/graphics/Renderer.h"

using namespace Platform;

namespace Tivolanti::Sharing {
namespace {
// Indexed by the numeric value of DeviceInfo, so the order must follow the enum. The first ten
// names are also the keys accepted from a device description.
constexpr const char* DeviceInfoNames[] = {"Model",      "Manufacturer", "Product",     "Board",
                                           "Bootloader", "Brand",        "Cpu_abi",     "Cpu_abi2",
                                           "Device",     "Hardware",     "ScreenWidth", "ScreenHeight"};
}

const char* NativeToolkitManager::DeviceInfoName(DeviceInfo info) {
    const int i = int(info);
    return i >= 0 && i < 12 ? DeviceInfoNames[i] : "";
}

NativeToolkitManager::NativeToolkitManager() {
    RegisterMessage("applicationWillResignActive", &NativeToolkitManager::applicationWillResignActive);
    RegisterMessage("applicationDidBecomeActive", &NativeToolkitManager::applicationDidBecomeActive);
    RegisterMessage("alertViewClickedButtonAtIndex", &NativeToolkitManager::alertViewClickedButtonAtIndex);
    RegisterMessage("downloadViewCancelled", &NativeToolkitManager::downloadViewCancelled);
    RegisterMessage("EmailComposerDidFinish", &NativeToolkitManager::EmailComposerDidFinish);
    RegisterMessage("EmailComposerIsUnavailable", &NativeToolkitManager::EmailComposerIsUnavailable);
}

// The events and focusToken_ are not copied, so a copy starts with fresh events and a zero token.
// A message added to one constructor's list must be added to the other's too.
NativeToolkitManager::NativeToolkitManager(const NativeToolkitManager& other)
    : Component(other), deviceInformation(other.deviceInformation) {
    RegisterMessage("applicationWillResignActive", &NativeToolkitManager::applicationWillResignActive);
    RegisterMessage("applicationDidBecomeActive", &NativeToolkitManager::applicationDidBecomeActive);
    RegisterMessage("alertViewClickedButtonAtIndex", &NativeToolkitManager::alertViewClickedButtonAtIndex);
    RegisterMessage("downloadViewCancelled", &NativeToolkitManager::downloadViewCancelled);
    RegisterMessage("EmailComposerDidFinish", &NativeToolkitManager::EmailComposerDidFinish);
    RegisterMessage("EmailComposerIsUnavailable", &NativeToolkitManager::EmailComposerIsUnavailable);
}

NativeToolkitManager* NativeToolkitManager::SharedManager() {
    if (sharedManager) return sharedManager.Get();
    const std::string path = Mervanta::Utilities::SingletonUtility::TemplatePath(TemplateName);
    if (!Templates::Exists(path))
        Templates::Register(path, [](SceneObject& root) { root.AddComponent<NativeToolkitManager>(); });
    SceneObject* original = Templates::Find(path);
    if (!original) return nullptr;
    SceneObject& copy = Instantiate(*original);
    DontDestroyOnLoad(copy);
    copy.SetName(SceneObjectName);
    sharedManager = copy.GetComponent<NativeToolkitManager>();
    // Runs once per created manager, after the object has received the same name that the binding
    // is given.
    NativeToolkitBinding::Init(SceneObjectName);
    return sharedManager.Get();
}

bool NativeToolkitManager::IsSharedManagerCreated() { return static_cast<bool>(sharedManager); }

void NativeToolkitManager::Awake() {
    // The lambda holds a bare this pointer, so the subscription must not outlive the component;
    // OnDestroy removes it with the token kept here.
    focusToken_ = DesktopToolkit::focusChanged.Add([this](bool focused) { WindowFocusChanged(focused); });
    if (Engine* e = Engine::Current()) DesktopToolkit::WatchFocus(*e);
}

void NativeToolkitManager::OnDestroy() {
    DesktopToolkit::focusChanged.Remove(focusToken_);
    // Only the shared instance shuts the binding down; the end of another instance leaves it
    // running.
    if (sharedManager.Get() == this) NativeToolkitBinding::Shutdown();
}

void NativeToolkitManager::WindowFocusChanged(bool focused) {
    // Sent by name, so both strings must match names registered in the constructors.
    sceneObject().SendMessage(focused ? "applicationDidBecomeActive" : "applicationWillResignActive", std::string());
}

void NativeToolkitManager::ShowInfoAlertView(const std::string& title, const std::string& message) {
    NativeToolkitBinding::showAlertWithTitleMessageAndButtons(title, message, {"OK", ""});
}

void NativeToolkitManager::ShowQuestionAlertView(const std::string& title, const std::string& message) {
    NativeToolkitBinding::showAlertWithTitleMessageAndButtons(title, message, {"NO", "YES", ""});
}

void NativeToolkitManager::CollectDeviceInformation() {
    CollectDeviceInformation(NativeToolkitBinding::collectDeviceInformation());
}

void NativeToolkitManager::CollectDeviceInformation(const std::string& description) {
    deviceInformation.clear();
    size_t start = 0;
    // "Model=A;;Board=x=y" stores Model as "A", skips the empty entry and stores Board as "x=y",
    // since the split is at the first '='. After the last entry start is size + 1, which ends the
    // loop. A repeated name keeps its last value.
    while (start <= description.size()) {
        size_t end = description.find(';', start);
        if (end == std::string::npos) end = description.size();
        const std::string entry = description.substr(start, end - start);
        start = end + 1;
        if (entry.empty()) continue;
        const size_t eq = entry.find('=');
        if (eq == std::string::npos) continue;
        const std::string name = entry.substr(0, eq);
        // Stops before ScreenWidth (10) and ScreenHeight (11), so a description cannot set them;
        // the comparison is case-sensitive.
        for (int i = 0; i < 10; ++i)
            if (name == DeviceInfoNames[i]) deviceInformation[DeviceInfo(i)] = entry.substr(eq + 1);
    }
    const Vector2Int size = Renderer::ScreenSize();
    deviceInformation[DeviceInfo::ScreenHeight] = std::to_string(size.y);
    deviceInformation[DeviceInfo::ScreenWidth] = std::to_string(size.x);
}

std::string NativeToolkitManager::GetDeviceInformation(DeviceInfo info) const {
    auto it = deviceInformation.find(info);
    // A detail that was not reported and one reported with an empty value both come back as an
    // empty string.
    return it == deviceInformation.end() ? std::string() : it->second;
}

std::string NativeToolkitManager::DictToString(const std::map<DeviceInfo, std::string>& dictionary) {
    std::string out;
    // Entries follow the enum order, not the alphabet: Model "A" and ScreenWidth "800" give
    // "[Model = A]" and then "[ScreenWidth = 800]", each ended by a newline.
    for (auto& [key, value] : dictionary) out += "[" + std::string(DeviceInfoName(key)) + " = " + value + "]\n";
    return out;
}

void NativeToolkitManager::applicationWillResignActive(std::string) { Events::Notify(AppWillResignActive); }
void NativeToolkitManager::applicationDidBecomeActive(std::string) { Events::Notify(AppDidBecomeActive); }
void NativeToolkitManager::alertViewClickedButtonAtIndex(std::string buttonIndex) {
    Log("alertViewClickedButtonAtIndex: buttonIndex = " + buttonIndex);
    Events::Notify(AlertButtonClicked, buttonIndex);
}
void NativeToolkitManager::downloadViewCancelled(std::string) { Events::Notify(DownloadViewCancelled); }
void NativeToolkitManager::EmailComposerDidFinish(std::string) { Events::Notify(EmailComposerFinished, this); }
void NativeToolkitManager::EmailComposerIsUnavailable(std::string) { Events::Notify(EmailComposerUnavailable, this); }

}  // namespace Tivolanti::Sharing
