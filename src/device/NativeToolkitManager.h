/*
 * Declares the single contact point between game code and the native toolkit. Callers obtain the
 * instance from SharedManager, subscribe to its events and then show alerts or collect device
 * details; a clicked button is reported later through an event, not as a return value. The device
 * map is empty until one of the CollectDeviceInformation overloads has run.
 */
#pragma once
#include <map>
#include <string>

#include "platform/scene/Component.h"
#include "platform/scene/Event.h"

namespace Tivolanti::Sharing {

// The bridge's scene object: receives the toolkit's callbacks by name and
// turns them into events; keeps the collected device description.
class NativeToolkitManager : public Platform::Component {
public:
    // The values double as indexes into the name table in the source file, so they must stay
    // contiguous from 0, with the two screen sizes last.
    enum class DeviceInfo {
        Model = 0,
        Manufacturer = 1,
        Product = 2,
        Board = 3,
        Bootloader = 4,
        Brand = 5,
        Cpu_abi = 6,
        Cpu_abi2 = 7,
        Device = 8,
        Hardware = 9,
        ScreenWidth = 10,
        ScreenHeight = 11,
    };
    static const char* DeviceInfoName(DeviceInfo info);

    Platform::Event<> AppWillResignActive, AppDidBecomeActive, DownloadViewCancelled;
    Platform::Event<std::string> AlertButtonClicked;
    Platform::Event<NativeToolkitManager*> EmailComposerFinished, EmailComposerUnavailable;

    static inline const std::string TemplateName = "NativeToolkitManager";
    static inline const std::string SceneObjectName = "NativeToolkit";
    // Creates the manager on first use; null when its template cannot be found, in which case a
    // later call tries again.
    static NativeToolkitManager* SharedManager();
    static bool IsSharedManagerCreated();

    void ShowInfoAlertView(const std::string& title, const std::string& message);
    void ShowQuestionAlertView(const std::string& title, const std::string& message);
    void CollectDeviceInformation();
    // Parses a "Name=value;..." description (known names only), then adds the screen size.
    void CollectDeviceInformation(const std::string& description);
    std::string GetDeviceInformation(DeviceInfo info) const;
    // Refers to the live map, so its contents change with the next collection.
    const std::map<DeviceInfo, std::string>& DeviceInformation() const { return deviceInformation; }
    static std::string DictToString(const std::map<DeviceInfo, std::string>& dictionary);

    // Incoming callbacks (named messages).
    void applicationWillResignActive(std::string);
    void applicationDidBecomeActive(std::string);
    void alertViewClickedButtonAtIndex(std::string buttonIndex);
    void downloadViewCancelled(std::string);
    void EmailComposerDidFinish(std::string);
    void EmailComposerIsUnavailable(std::string);

    NativeToolkitManager();
    NativeToolkitManager(const NativeToolkitManager& other);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void WindowFocusChanged(bool focused);
    static inline Platform::Ref<NativeToolkitManager> sharedManager;
    std::map<DeviceInfo, std::string> deviceInformation;
    // Set in Awake and handed back in OnDestroy to end the focus subscription.
    uint64_t focusToken_ = 0;
};

}  // namespace Tivolanti::Sharing
