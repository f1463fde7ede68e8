#pragma once
#include <map>
#include <string>

#include "foundation/PrefsSerializer.h"
#include "platform/scene/Component.h"
#include "platform/scene/Event.h"

namespace Tivolanti::Application {

// The one persistent application object. At start it sets the interface
// language from the desktop locale, brings up the device bridge and the
// music, reads the sandbox switch, notes a returning user and, after a short
// delay (unscaled time), loads the intro when it is due and the main menu
// otherwise.
class AppController : public Platform::Component {
public:
    static inline const std::string TemplateName = "AppController";
    static inline const std::string IntroVideoPlaySerializerKey = "IntroVideoPlay";
    static inline const std::string IntroVideoLastPlayedKey = "LastPlayed";
    static inline const std::string EnvironmentVariablesSerializerKey = "EnvironmentVariables";
    static inline const std::string IsSandboxKey = "Sandbox";

    static AppController* SharedController();
    static void CreateSharedController();
    static bool IsSharedControllerCreated();

    Platform::Event<AppController*> SandboxToggled;

    int32_t BuildCode() const { return buildCode; }
    void SetBuildCode(int32_t code) { buildCode = code; }
    const std::string& GooglePlayStoreReviewUrl() const { return googlePlayStoreReviewUrl; }
    const std::string& AppleAppStoreReviewUrl() const { return appleAppStoreReviewUrl; }
    bool ReturningUser() const { return returningUser; }
    void SetReturningUser(bool value) { returningUser = value; }
    bool IsSandbox() const { return isSandbox; }
    const std::string& PlatformInfo() const { return platformInfo; }
    void SetPlatformInfo(std::string info) { platformInfo = std::move(info); }
    PrefsSerializer& IntroVideoPlaySerializer();
    PrefsSerializer& EnvironmentVariablesSerializer();
    void LoadIntroVideoPlaySerializer();
    void LoadEnvironmentVariablesSerializer();
    const std::map<std::string, std::string>& SystemToLocalizationLanguageMap();

    // The interface language for the desktop locale; "English" (with a log
    // line) for a locale of any other language.
    std::string GetSystemLanguage();
    static std::string LanguageForLocale(const std::string& locale, bool* known = nullptr);
    void LoadIntroOrMainMenu();
    bool ShouldPlayIntroVideo();
    bool IntroVideoReplayCooldownExpired();
    void LoadNextScene(bool shouldPlayIntroVideo);
    void OpenReviewLink();
    void ToggleSandbox();
    bool HasPlatformTrait(const std::string& trait) const;
    bool StartSceneLoaded() const { return nextSceneRequested_; }

    // Scene values.
    int32_t buildCode = 1;
    std::string googlePlayStoreReviewUrl;
    std::string appleAppStoreReviewUrl;
    float mainMenuLoadDelay = 0.5f;
    int32_t introVideoReplayCooldown = 7;

    AppController() = default;
    AppController(const AppController& other);

protected:
    void Awake() override;

private:
    Platform::Routine LoadIntroOrMainMenuAfterDelay();
    static inline Platform::Ref<AppController> sharedController;
    bool returningUser = false;
    bool isSandbox = false;
    std::string platformInfo;
    std::unique_ptr<PrefsSerializer> introVideoPlaySerializer;
    std::unique_ptr<PrefsSerializer> environmentVariablesSerializer;
    std::unique_ptr<std::map<std::string, std::string>> systemToLocalizationLanguageMap;
    bool nextSceneRequested_ = false;
};

}  // namespace Tivolanti::Application
