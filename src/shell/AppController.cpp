/*
 * Runs the app's start: picks the language, reads saved flags, starts services and, after a delay,
 * loads the intro or the main menu. One controller is shared: either one already in a scene or one
 * loaded from a template on first request. Two preference stores, read on first use, hold the date
 * of the last intro and the sandbox flag. Awake has to look at the intro store before the intro
 * decision writes to it, since an empty store marks a new user.
 */
#include "shell/AppController.h"


#include "device/NativeToolkitManager.h"
#include "foundation/AppSettings.h"
#include "foundation/SingletonUtility.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/device/DesktopToolkit.h"
#include "platform/localization/Localization.h"
#include "platform/scene/Scene.h"
#include "promo/PromoConfigController.h"
#include "shell/ApplicationStatesConfig.h"
#include "shell/MusicController.h"
#include "shell/NavigationBar.h"
#include "shell/SceneChange.h"

using namespace Platform;

namespace Tivolanti::Application {

// Copies the settings but no running state: the preference stores, the returning-user flag and the
// scene request start afresh. A new setting must be added here or copies will lose it.
AppController::AppController(const AppController& other)
    : Component(other),
      buildCode(other.buildCode),
      googlePlayStoreReviewUrl(other.googlePlayStoreReviewUrl),
      appleAppStoreReviewUrl(other.appleAppStoreReviewUrl),
      mainMenuLoadDelay(other.mainMenuLoadDelay),
      introVideoReplayCooldown(other.introVideoReplayCooldown) {}

AppController* AppController::SharedController() {
    CreateSharedController();
    return sharedController.Get();
}

void AppController::CreateSharedController() {
    if (IsSharedControllerCreated()) return;
    // A controller in the scene may not have run Awake yet, so it is looked up by name before a
    // second one is made.
    if (SceneObject* found = SceneObject::Find(TemplateName)) {
        sharedController = found->GetComponent<AppController>();
        return;
    }
    const std::string path = Mervanta::Utilities::SingletonUtility::TemplatePath(TemplateName);
    if (!Templates::Exists(path))
        Templates::Register(path, [](SceneObject& root) {
            auto& app = root.AddComponent<AppController>();
            // Read when the template is built, not when it is registered, so the copy gets the
            // settings current at that moment.
            const AppSettings& s = AppSettings::Current();
            app.buildCode = s.buildCode;
            app.googlePlayStoreReviewUrl = s.storeReviewUrl;
            app.appleAppStoreReviewUrl = s.appleStoreReviewUrl;
            app.mainMenuLoadDelay = s.mainMenuLoadDelay;
            app.introVideoReplayCooldown = s.introVideoReplayCooldownDays;
        });
    sharedController = Mervanta::Utilities::SingletonUtility::LoadSingletonFromTemplate<AppController>(TemplateName);
}

bool AppController::IsSharedControllerCreated() { return static_cast<bool>(sharedController); }

PrefsSerializer& AppController::IntroVideoPlaySerializer() {
    // Loaded once and then reused, so entries added but not yet serialized stay visible to later
    // callers.
    if (!introVideoPlaySerializer) LoadIntroVideoPlaySerializer();
    return *introVideoPlaySerializer;
}

PrefsSerializer& AppController::EnvironmentVariablesSerializer() {
    if (!environmentVariablesSerializer) LoadEnvironmentVariablesSerializer();
    return *environmentVariablesSerializer;
}

void AppController::LoadIntroVideoPlaySerializer() {
    introVideoPlaySerializer = std::make_unique<PrefsSerializer>();
    introVideoPlaySerializer->SetKey(IntroVideoPlaySerializerKey);
    introVideoPlaySerializer->Deserialize();
}

void AppController::LoadEnvironmentVariablesSerializer() {
    environmentVariablesSerializer = std::make_unique<PrefsSerializer>();
    environmentVariablesSerializer->SetKey(EnvironmentVariablesSerializerKey);
    environmentVariablesSerializer->Deserialize();
}

const std::map<std::string, std::string>& AppController::SystemToLocalizationLanguageMap() {
    if (!systemToLocalizationLanguageMap)
        systemToLocalizationLanguageMap = std::make_unique<std::map<std::string, std::string>>(
            std::map<std::string, std::string>{{"English", "English"},
                                               {"Italian", "Italian"},
                                               {"Romanian", "Romanian"},
                                               {"French", "French"},
                                               {"German", "German"},
                                               {"Spanish", "Spanish"}});
    return *systemToLocalizationLanguageMap;
}

// Tells a real English answer from the fallback. "en_GB" and the neutral "C.UTF-8" count as known,
// while "ja_JP", answered with English, sets known to false.
std::string AppController::LanguageForLocale(const std::string& locale, bool* known) {
    const std::string language = Localization::LanguageFromLocale(locale);
    // LanguageFromLocale answers English for anything else; tell them apart.
    const std::string lower = [&] {
        std::string l;
        // The cast matters because tolower is undefined for negative values, which a plain char
        // can hold.
        for (char c : locale) l += char(std::tolower(static_cast<unsigned char>(c)));
        return l;
    }();
    const bool neutral = lower.empty() || lower == "c" || lower.rfind("c.", 0) == 0 || lower == "posix";
    if (known) *known = language != "English" || neutral || lower.rfind("en", 0) == 0;
    return language;
}

std::string AppController::GetSystemLanguage() {
    const std::string locale = Localization::SystemLocale();
    bool known = true;
    const std::string language = LanguageForLocale(locale, &known);
    if (!known) Log("[Application] the locale '" + locale + "' is none of the game's languages: using English");
    auto& map = SystemToLocalizationLanguageMap();
    auto it = map.find(language);
    return it == map.end() ? "English" : it->second;
}

void AppController::Awake() {
    if (!sharedController) sharedController = this;
    // The next scene is loaded in Single mode, so a root controller has to be kept explicitly to
    // outlive the start scene.
    if (!sceneObject().Parent()) DontDestroyOnLoad(sceneObject());
    Localization::SetCurrentLanguage(GetSystemLanguage());
    Sharing::NativeToolkitManager::SharedManager();
    EnvironmentVariablesSerializer().GetValue(IsSandboxKey, isSandbox);
    // Must come before the routine below, which may store today's date and make the store
    // non-empty for a new user too.
    returningUser = !IntroVideoPlaySerializer().IsEmpty();
    // The promotion document (when the settings name an address) arrives while the intro plays.
    Promo::PromoConfigController::SharedController()->LoadRemoteConfig();
    platformInfo.clear();
    Audio::MusicController::DefaultController();
    StartRoutine(LoadIntroOrMainMenuAfterDelay());
}

Routine AppController::LoadIntroOrMainMenuAfterDelay() {
    // Unscaled: a frozen time scale must not keep the game on its first screen.
    if (mainMenuLoadDelay > 0) co_await RealSeconds{mainMenuLoadDelay};
    LoadIntroOrMainMenu();
}

// New users get the intro; returning users get it only once the cooldown is over.
bool AppController::ShouldPlayIntroVideo() { return !(returningUser && !IntroVideoReplayCooldownExpired()); }

// Counts in whole days and includes the last one: played on 1 March with a cooldown of 7, the
// intro is due again from 8 March. A missing or unreadable date counts as not expired, so a
// returning user goes to the menu.
bool AppController::IntroVideoReplayCooldownExpired() {
    std::string text;
    if (!IntroVideoPlaySerializer().GetValue(IntroVideoLastPlayedKey, text)) return false;
    Clock::Date last;
    if (!Clock::ParseShortDate(text, last)) return false;
    return Clock::Today() >= Clock::AddDays(last, introVideoReplayCooldown);
}

void AppController::LoadIntroOrMainMenu() {
    if (nextSceneRequested_) return;
    if (!ShouldPlayIntroVideo()) return LoadNextScene(false);
    // Saved before the scene loads, so an intro that is cut short still starts the cooldown.
    IntroVideoPlaySerializer().AddEntry(IntroVideoLastPlayedKey, Clock::ShortDate(Clock::Today()));
    IntroVideoPlaySerializer().Serialize();
    LoadNextScene(true);
}

void AppController::LoadNextScene(bool shouldPlayIntroVideo) {
    auto* config = ApplicationStatesConfig::DefaultConfig();
    if (!config) return;
    std::string name = shouldPlayIntroVideo ? config->IntroSceneName() : config->MainMenuSceneName();
    if (shouldPlayIntroVideo && !SceneManager::HasScene(name)) {
        Log("[Application] there is no intro scene; going to the main menu");
        name = config->MainMenuSceneName();
    }
    // Begin is asked only for a loadable scene. If either refuses, nextSceneRequested_ stays false
    // and a later call can try again.
    if (!UI::SceneChange::IsLoadable(name, TemplateName) || !UI::SceneChange::Begin(this, name)) return;
    nextSceneRequested_ = true;
    UI::SceneChange::Started(SceneManager::LoadSceneAsync(name, LoadSceneMode::Single));
}

void AppController::OpenReviewLink() {
    // The store is an outside page: only through the gate of the screen's navigation bar.
    if (googlePlayStoreReviewUrl.empty()) return;
    if (auto* bar = SceneObject::FindObjectOfType<UI::NavigationBarController>())
        bar->OpenUrl(googlePlayStoreReviewUrl);
    else
        Log("[Application] no navigation bar to ask the gate; the review page stays closed");
}

void AppController::ToggleSandbox() {
    isSandbox = !isSandbox;
    EnvironmentVariablesSerializer().AddEntry(IsSandboxKey, PrefsSerializer::ToText(isSandbox));
    // Written out before the event, so listeners find the new value already saved.
    EnvironmentVariablesSerializer().Serialize();
    Events::Notify(SandboxToggled, this);
}

// A plain, case-sensitive substring search: "pen" is found in "tablet;pen", and so is "tab". Awake
// clears platformInfo, and while it is empty each trait is denied, even an empty one.
bool AppController::HasPlatformTrait(const std::string& trait) const {
    return !platformInfo.empty() && platformInfo.find(trait) != std::string::npos;
}

}  // namespace Tivolanti::Application
