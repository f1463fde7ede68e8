/*
 * Draws the bar at the top of a screen and turns its presses into actions. NavigationBarRoot holds
 * the widgets, the link question and the loading display; NavigationBarController listens to the
 * root's events and decides on scenes, popups, music, sandbox mode and album downloads. Outside
 * pages pass through OpenLinkMinigame, and the page opens in a callback after a correct answer.
 * Album updates start at AssetBundleCollectionCreated, wait a frame, then either load or ask
 * first; pendingCollection_ carries the collection between those steps until it is settled. Much
 * of the controller returns early without a root, so calls made before the root exists have no
 * effect on the widgets.
 */
#include "shell/NavigationBar.h"

#include "analytics/AnalyticsController.h"
#include "device/NativeToolkitBinding.h"
#include "foundation/AppSettings.h"
#include "foundation/Notification.h"
#include "foundation/NotificationCenter.h"
#include "platform/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/device/DesktopToolkit.h"
#include "platform/input/Input.h"
#include "platform/localization/Localization.h"
#include "platform/scene/SceneObject.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "shell/AlbumContentLink.h"
#include "shell/AppController.h"
#include "shell/MusicController.h"
#include "shell/ShellText.h"

using namespace Platform;
using Tivolanti::Application::AppController;
using Tivolanti::Application::SceneCategory;

namespace Tivolanti::UI {

// ---- root -------------------------------------------------------------------

void NavigationBarRoot::SandboxCodeWasEdited() {
    if (auto* field = sandboxCodeInputField.Get()) Events::Notify(SandboxCodeEdited, this, field->text);
}

void NavigationBarRoot::ToggleMenuFoldout() {
    if (auto* f = menuFoldout.Get()) f->Toggle();
}

// A missing title and an empty one are treated alike: the container is hidden and the text
// cleared. Text and background are needed together; if either is absent nothing changes, not even
// the container's visibility.
void NavigationBarRoot::SetTitle(const std::optional<std::string>& title, Color backgroundColor) {
    if (!titleText || !titleBackground) return;
    const bool shown = title && !title->empty();
    if (auto* c = titleContainer.Get()) c->SetActive(shown);
    titleText->text = title.value_or("");
    titleBackground->color = backgroundColor;
}

void NavigationBarRoot::ButtonsActivation(bool activate) {
    for (auto& b : deactivableButtons)
        if (auto* s = b.Get()) s->SetInteractable(activate);
}

bool NavigationBarRoot::LinkMinigameOpen() {
    auto* gate = linkMinigameController.Get();
    return gate && gate->IsOpen();
}

// Asks the question and reports the outcome through resultCallback. A right answer gives true; a
// wrong answer or a refusal to open gives false. The callback is dropped without a call when there
// is no gate, when a question is already open, or when the popup closes unanswered, so callers
// must not rely on being called back.
void NavigationBarRoot::OpenLinkMinigame(std::function<void(bool)> resultCallback, bool cameraWarning) {
    auto* gate = linkMinigameController.Get();
    if (!gate) return;
    if (gate->IsOpen()) return;  // one request at a time
    linkMinigameResultCallback = std::move(resultCallback);
    // Subscribed before TryOpen so that no answer or close can be missed; each path that ends the
    // request has to undo this, or the next request would add the handlers a second time.
    BeginListeningToGate();
    // Above every popup in the container: it is asked from popups opened
    // after the bar was built (the review request), which would cover it.
    gate->sceneObject().SetAsLastSibling();
    if (!gate->TryOpen(cameraWarning)) {
        EndListeningToGate();
        // Emptying the slot before the call means the callback runs at most once, and the member
        // no longer holds it while it runs.
        auto callback = std::exchange(linkMinigameResultCallback, nullptr);
        if (callback) callback(false);
    }
}

// Expects linkMinigameController to be set: OpenLinkMinigame has checked it, and there is no check
// here. The three handlers must match those removed in EndListeningToGate.
void NavigationBarRoot::BeginListeningToGate() {
    auto* gate = linkMinigameController.Get();
    gate->CorrectAnswerButtonPressed.Add(this, &NavigationBarRoot::GateCorrectAnswer);
    gate->WrongAnswerButtonPressed.Add(this, &NavigationBarRoot::GateWrongAnswer);
    gate->WillClose.Add(this, &NavigationBarRoot::GateWillClose);
}

void NavigationBarRoot::EndListeningToGate() {
    if (auto* gate = linkMinigameController.Get()) {
        gate->CorrectAnswerButtonPressed.Remove(this, &NavigationBarRoot::GateCorrectAnswer);
        gate->WrongAnswerButtonPressed.Remove(this, &NavigationBarRoot::GateWrongAnswer);
        gate->WillClose.Remove(this, &NavigationBarRoot::GateWillClose);
    }
}

// The answer is delivered before the popup closes, because GateWillClose clears the stored
// callback; closing first would lose the result.
void NavigationBarRoot::GateCorrectAnswer(LinkMinigameController* gate) {
    auto callback = std::exchange(linkMinigameResultCallback, nullptr);
    if (callback) callback(true);
    gate->Close();
}

void NavigationBarRoot::GateWrongAnswer(LinkMinigameController* gate) {
    auto callback = std::exchange(linkMinigameResultCallback, nullptr);
    if (callback) callback(false);
    gate->Close();
}

// Runs for answered and unanswered closes alike. After an answer the slot is already empty; after
// a plain close, such as Escape, this discards the waiting callback, so the page is not opened.
void NavigationBarRoot::GateWillClose(PopupController*) {
    EndListeningToGate();
    linkMinigameResultCallback = nullptr;
}

// Reports an attempt as soon as the address is accepted, and a visit only once the question is
// answered correctly, so the two events can differ in number. An empty address is ignored
// silently, a refused one with a warning and no event.
void NavigationBarRoot::OpenUrl(const std::string& url) {
    if (url.empty()) return;
    if (!UrlOpener::IsAcceptedUrl(url)) {
        LogWarning("[Navigation] refused to open an address that is not http, https or mailto");
        return;
    }
    Analytics::AnalyticsController::SharedController()->SendExternalLinkAttemptedEvent(url);
    OpenLinkMinigame(
        [url](bool ok) {
            // The address is captured by value because the answer comes after OpenUrl has
            // returned, when the caller's string may be gone.
            if (!ok) return;
            Analytics::AnalyticsController::SharedController()->SendExternalLinkVisitedEvent(url);
            DesktopToolkit::Opener().Open(url);
        },
        false);
}

// Polls the album loader each frame and mirrors its state in the progress image and the spinner.
// With no loader both count as not loading and are hidden.
void NavigationBarRoot::Update() {
    // Only ask a loader that exists: the bar never creates one just to draw itself.
    AlbumContentLink* content = AlbumContentLink::Created() ? AlbumContentLink::Current() : nullptr;
    const bool loading = content && content->Loading();
    if (auto* progress = updateProgressImage.Get()) {
        // Switches the object only when its state differs, so an unchanged state costs no
        // SetActive call per frame.
        if (progress->sceneObject().ActiveSelf() != loading) progress->sceneObject().SetActive(loading);
        // The image covers what is still to come: at a progress of 0.25 the fill is 0.75, and it
        // reaches 0 when loading is complete.
        if (loading) progress->fillAmount = 1.0f - content->LoadingProgress();
    }
    // Looks for the spinner under the update button when none is set, and keeps it once found.
    // Until then the search is repeated each frame.
    if (!updateInProgressAnimation && updateButton)
        if (SceneObject* spinner = updateButton->sceneObject().FindChild("Spinner"))
            updateInProgressAnimation = &spinner->transform();
    // Turns 270 degrees per second, a full turn in about 1.33 seconds, on unscaled time so that a
    // changed time scale does not affect it. When idle the angle returns to 0, so the next load
    // starts from the same position.
    if (auto* spinner = updateInProgressAnimation.Get()) {
        if (spinner->sceneObject().ActiveSelf() != loading) spinner->sceneObject().SetActive(loading);
        if (loading)
            spinner->SetLocalEulerAngles({0, 0, spinner->localEulerAngles().z - 270.0f * Time::unscaledDeltaTime()});
        else
            spinner->SetLocalEulerAngles({0, 0, 0});
    }
}

// ---- controller ---------------------------------------------------------------

NavigationBarController::NavigationBarController() {
    // The names must stay equal to the strings used elsewhere: Start subscribes to the
    // notification centre with "AssetBundleCollectionCreated" as text, so the compiler will not
    // catch a rename on one side.
    RegisterMessage("ResetSandboxActivationProgress", &NavigationBarController::ResetSandboxActivationProgress);
    RegisterMessage("AssetBundleCollectionCreated", &NavigationBarController::AssetBundleCollectionCreated);
}

// Copies the configured values but not the running state: open alerts, the pending collection,
// routine handles and the sandbox press count start fresh, so a copied bar does not act on popups
// or timers of its source. A new configured member has to be added to this list by hand, since a
// written copy constructor copies only what it names.
NavigationBarController::NavigationBarController(const NavigationBarController& other)
    : CanvasRootController<NavigationBarRoot>(other),
      SandboxCode(other.SandboxCode),
      homeButtonShown(other.homeButtonShown),
      backButtonScene(other.backButtonScene),
      titleKey(other.titleKey),
      titleBackgroundColor(other.titleBackgroundColor),
      helpChapter(other.helpChapter),
      infoPanelTemplate(other.infoPanelTemplate),
      alertPanelTemplate(other.alertPanelTemplate),
      noUpdateRequiredInfoText(other.noUpdateRequiredInfoText),
      collectionDownloadDialogTitle(other.collectionDownloadDialogTitle),
      collectionDownloadDialogText(other.collectionDownloadDialogText),
      sceneLoadDelay(other.sceneLoadDelay) {
    RegisterMessage("ResetSandboxActivationProgress", &NavigationBarController::ResetSandboxActivationProgress);
    RegisterMessage("AssetBundleCollectionCreated", &NavigationBarController::AssetBundleCollectionCreated);
}

void NavigationBarController::SetTitleKey(std::string key) {
    titleKey = std::move(key);
    UpdateTitleText();
}

void NavigationBarController::SetTitleBackgroundColor(Color color) {
    titleBackgroundColor = color;
    UpdateTitleText();
}

// Built on the first call and kept for later ones. The keys are language names as
// LanguageForLocale is expected to return them, the values the codes used for help pages.
const std::map<std::string, std::string>& NavigationBarController::SystemToHelpLanguageMap() {
    if (!systemToHelpLanguageMap)
        systemToHelpLanguageMap =
            std::make_unique<std::map<std::string, std::string>>(std::map<std::string, std::string>{{"English", "en"},
                                                                                                    {"Italian", "it"},
                                                                                                    {"Romanian", "ro"},
                                                                                                    {"French", "fr"},
                                                                                                    {"German", "de"},
                                                                                                    {"Spanish", "es"}});
    return *systemToHelpLanguageMap;
}

// Follows the system's language, not the one chosen in the app. "Italian" gives "it"; a language
// without an entry, such as "Portuguese", gives "en".
std::string NavigationBarController::GetHelpLanguage() {
    const std::string language = AppController::LanguageForLocale(Localization::SystemLocale());
    auto& map = SystemToHelpLanguageMap();
    auto it = map.find(language);
    return it == map.end() ? "en" : it->second;
}

void NavigationBarController::Start() {
    // Called directly first, for a collection that was made before this bar existed and whose
    // notification it could not have received. The subscription below covers the ones created
    // later.
    AssetBundleCollectionCreated(nullptr);
    Mervanta::Utilities::NotificationCenter::DefaultCenter()->AddSubscriber(this, "AssetBundleCollectionCreated",
                                                                            "AssetBundleCollectionCreated");
    SetupNavigationButtons();
    // Comes before UpdateTitleText so that listeners can still set the title key or colour for the
    // first display.
    Events::Notify(WillSetupTitle, this);
    UpdateTitleText();
    SetupSandboxUI();
    // Help goes to an outside page: without an address there is no help button.
    if (auto* root = Root())
        if (auto* help = root->helpButton.Get()) help->SetActive(!Application::AppSettings::Current().helpUrl.empty());
}

void NavigationBarController::BeginListeningToUIEvents() {
    if (auto* r = Root()) {
        r->BackButtonPressed.Add(this, &NavigationBarController::RootBackButtonPressed);
        r->HomeButtonPressed.Add(this, &NavigationBarController::RootHomeButtonPressed);
        r->MenuButtonPressed.Add(this, &NavigationBarController::RootMenuButtonPressed);
        r->AudioButtonPressed.Add(this, &NavigationBarController::RootAudioButtonPressed);
        r->InfoButtonPressed.Add(this, &NavigationBarController::RootInfoButtonPressed);
        r->UpdateButtonPressed.Add(this, &NavigationBarController::RootUpdateButtonPressed);
        r->SandboxCodeEdited.Add(this, &NavigationBarController::RootSandboxCodeEdited);
        if (auto* popup = r->audioPopupController.Get()) {
            popup->MusicButtonPressed.Add(this, &NavigationBarController::AudioPopupMusicButtonPressed);
            popup->MusicOffButtonPressed.Add(this, &NavigationBarController::AudioPopupMusicOffButtonPressed);
            popup->MusicRandomButtonPressed.Add(this, &NavigationBarController::AudioPopupMusicRandomButtonPressed);
        }
    }
    // The application controller belongs to the first scene; the bar never creates it.
    if (AppController::IsSharedControllerCreated())
        AppController::SharedController()->SandboxToggled.Add(this, &NavigationBarController::AppSandboxToggled);
}

// Has to mirror BeginListeningToUIEvents handler for handler. An event added there and forgotten
// here would keep calling a bar that has stopped listening.
void NavigationBarController::EndListeningToUIEvents() {
    if (auto* r = Root()) {
        r->BackButtonPressed.Remove(this, &NavigationBarController::RootBackButtonPressed);
        r->HomeButtonPressed.Remove(this, &NavigationBarController::RootHomeButtonPressed);
        r->MenuButtonPressed.Remove(this, &NavigationBarController::RootMenuButtonPressed);
        r->AudioButtonPressed.Remove(this, &NavigationBarController::RootAudioButtonPressed);
        r->InfoButtonPressed.Remove(this, &NavigationBarController::RootInfoButtonPressed);
        r->UpdateButtonPressed.Remove(this, &NavigationBarController::RootUpdateButtonPressed);
        r->SandboxCodeEdited.Remove(this, &NavigationBarController::RootSandboxCodeEdited);
        if (auto* popup = r->audioPopupController.Get()) {
            popup->MusicButtonPressed.Remove(this, &NavigationBarController::AudioPopupMusicButtonPressed);
            popup->MusicOffButtonPressed.Remove(this, &NavigationBarController::AudioPopupMusicOffButtonPressed);
            popup->MusicRandomButtonPressed.Remove(this, &NavigationBarController::AudioPopupMusicRandomButtonPressed);
        }
    }
    // The check keeps this from creating an application controller through SharedController merely
    // to unsubscribe from it.
    if (AppController::IsSharedControllerCreated())
        AppController::SharedController()->SandboxToggled.Remove(this, &NavigationBarController::AppSandboxToggled);
}

// Handles Escape on release, in order: an edit in the sandbox field keeps the key, then one open
// popup is closed, and only when nothing was open does it act as the back button.
void NavigationBarController::Update() {
    if (!Input::GetKeyUp(KeyCode::Escape)) return;
    // Escape while typing ends the edit; with a popup open it closes the popup.
    if (auto* r = Root())
        if (auto* field = r->sandboxCodeInputField.Get(); field && field->isFocused()) return;
    if (CloseTopPopup()) return;
    Back();
}

// Closes at most one item per call and returns whether it did. The order is fixed: the two alerts,
// the link question, the audio popup, then the menu. With the audio popup and menu both open, the
// first Escape closes the popup, the second folds the menu and a third goes back.
bool NavigationBarController::CloseTopPopup() {
    if (auto* alert = quitAlert_.Get(); alert && alert->IsOpen()) {
        alert->Close();
        return true;
    }
    if (auto* alert = downloadAlert_.Get(); alert && alert->IsOpen()) {
        alert->Close();
        return true;
    }
    // The alerts above are held by the controller and can be closed without a root; everything
    // from here on belongs to the root.
    auto* r = Root();
    if (!r) return false;
    if (auto* gate = r->linkMinigameController.Get(); gate && gate->IsOpen()) {
        gate->Close();
        return true;
    }
    if (auto* audio = r->audioPopupController.Get(); audio && audio->IsOpen()) {
        audio->Close();
        return true;
    }
    if (auto* foldout = r->menuFoldout.Get(); foldout && foldout->IsUnfolded()) {
        foldout->Toggle();
        return true;
    }
    return false;
}

// Listeners of SceneLoadingNeeded take over completely: with even one subscribed, the bar neither
// loads a scene nor asks to quit, and passes on backButtonScene even when it is None. Without
// listeners, None means there is no screen to return to, so the player is asked about leaving.
void NavigationBarController::Back() {
    if (!SceneLoadingNeeded.Empty()) return Events::Notify(SceneLoadingNeeded, this, backButtonScene);
    if (backButtonScene == SceneCategory::None) return AskToQuit();
    LoadScene(backButtonScene, sceneLoadDelay);
}

void NavigationBarController::Home() {
    if (!SceneLoadingNeeded.Empty()) return Events::Notify(SceneLoadingNeeded, this, SceneCategory::MainMenu);
    LoadScene(SceneCategory::MainMenu, sceneLoadDelay);
}

void NavigationBarController::RootBackButtonPressed(NavigationBarRoot*) { Back(); }
void NavigationBarController::RootHomeButtonPressed(NavigationBarRoot*) { Home(); }

void NavigationBarController::AskToQuit() {
    if (auto* open = quitAlert_.Get(); open && open->IsOpen()) return;
    auto* r = Root();
    auto* original = alertPanelTemplate.Get();
    if (!r || !original) {
        Log("[Navigation] no question popup to ask whether to quit; staying");
        return;
    }
    // The quit alert is built once and opened again on later requests. Its handlers are added only
    // at creation; adding them on each opening would make one press run them several times.
    if (!quitAlert_) {
        quitAlert_ = &Instantiate(*original, r->popupContainerTransform.Get());
        quitAlert_->SetTitle(Texts::QuitTitle());
        quitAlert_->SetDescription(Texts::QuitText());
        quitAlert_->SetButtonTexts(Texts::Quit(), Texts::Stay());
        quitAlert_->ConfirmButtonPressed.Add(this, &NavigationBarController::QuitConfirmed);
        quitAlert_->DenyButtonPressed.Add(this, &NavigationBarController::QuitDenied);
    }
    quitAlert_->Open();
}

void NavigationBarController::QuitConfirmed(AlertPopupController* popup) {
    popup->Close();
    // Preferences are written out before the quit request, so that changes made in this session
    // are stored before the engine begins to shut down.
    PlayerPrefs::Save();
    Log("[Navigation] leaving the game");
    if (Engine* e = Engine::Current()) e->RequestQuit();
}

void NavigationBarController::QuitDenied(AlertPopupController* popup) { popup->Close(); }

void NavigationBarController::RootMenuButtonPressed(NavigationBarRoot* root) {
    root->ToggleMenuFoldout();
    ProgressTowardsSandboxActivation();
}

// Counts menu presses that follow one another closely. From the threshold on, each further press
// flips the code field: the press that reaches it shows a hidden field, the next one hides it
// again.
void NavigationBarController::ProgressTowardsSandboxActivation() {
    ++sandboxActivationProgress;
    auto* r = Root();
    // Without a code for this build there is no sandbox field to reveal.
    if (sandboxActivationProgress >= SandboxActivationThreshold && r && !SandboxCode.empty())
        if (auto* field = r->sandboxCodeInputField.Get())
            field->sceneObject().SetActive(!field->sceneObject().ActiveSelf());
    // Restarts the countdown, so the count is lost three seconds after the last press, not after
    // the first.
    if (sandboxReset_) StopRoutine(sandboxReset_);
    sandboxReset_ = StartRoutine(SandboxResetRoutine());
    Log(sceneObject().Name() + ".ProgressTowardsSandboxActivation() - sandboxActivationProgress = " +
        std::to_string(sandboxActivationProgress));
}

Routine NavigationBarController::SandboxResetRoutine() {
    co_await RealSeconds{3};
    // The handle is cleared because this routine is about to end; otherwise the next press would
    // try to stop a routine that has already finished.
    sandboxReset_ = {};
    ResetSandboxActivationProgress();
}

void NavigationBarController::ResetSandboxActivationProgress() {
    sandboxActivationProgress = 0;
    Log(sceneObject().Name() +
        ".ResetSandboxActivationProgress() - sandboxActivationProgress = " + std::to_string(sandboxActivationProgress));
}

// The text must equal the code exactly, and an empty code matches nothing. Whatever was typed, the
// field is then emptied and hidden, so another try needs the menu presses again.
void NavigationBarController::RootSandboxCodeEdited(NavigationBarRoot* root, std::string text) {
    if (!text.empty() && !SandboxCode.empty() && text == SandboxCode && AppController::IsSharedControllerCreated())
        AppController::SharedController()->ToggleSandbox();
    if (auto* field = root->sandboxCodeInputField.Get()) {
        // Clears the text without raising the field's own change notification, so emptying it is
        // not taken for another edit.
        field->SetTextWithoutNotify("");
        field->sceneObject().SetActive(false);
    }
}

void NavigationBarController::AppSandboxToggled(AppController*) { SetupSandboxUI(); }

// Shows or hides the sandbox display, and keeps it current while the sandbox is on: each run
// schedules another in five seconds through SandboxRefreshRoutine. Once the sandbox is off, or the
// icon is missing, no new run is scheduled.
void NavigationBarController::SetupSandboxUI() {
    auto* r = Root();
    if (!r || !r->sandboxIconImage) return;
    const bool sandbox = AppController::IsSharedControllerCreated() && AppController::SharedController()->IsSandbox();
    r->sandboxIconImage->sceneObject().SetActive(sandbox);
    if (auto* line = r->sandboxLanguageText.Get()) {
        line->sceneObject().SetActive(sandbox);
        line->text = "System: " + AppController::LanguageForLocale(Localization::SystemLocale()) +
                     " - App: " + Localization::CurrentLanguage() +
                     "\nVideo: " + PlayerPrefs::GetString("LastVideoUrl", "-");
    }
    // Stops a refresh still waiting from an earlier call. Without this, a toggle within the five
    // seconds would leave two refresh chains running side by side.
    if (sandboxRefresh_) StopRoutine(sandboxRefresh_);
    sandboxRefresh_ = {};
    if (sandbox) sandboxRefresh_ = StartRoutine(SandboxRefreshRoutine());
}

Routine NavigationBarController::SandboxRefreshRoutine() {
    co_await RealSeconds{5};
    // Must come before SetupSandboxUI, which stops whatever sandboxRefresh_ refers to; with the
    // handle still set it would stop the very routine that is calling it.
    sandboxRefresh_ = {};
    SetupSandboxUI();
}

void NavigationBarController::RootAudioButtonPressed(NavigationBarRoot* root) {
    if (auto* popup = root->audioPopupController.Get()) {
        if (popup->IsOpen())
            popup->Close();
        else
            popup->Open();
    }
}

// The stored choice spans three keys: off and random are both 0 for a chosen track, and at most
// one of them is 1 otherwise. All three are written here so that an earlier off or random setting
// does not outlast the new choice.
void NavigationBarController::AudioPopupMusicButtonPressed(AudioPopupController*, int musicIndex) {
    PlayerPrefs::SetInt(Audio::MusicController::MusicTrackKey, musicIndex);
    PlayerPrefs::SetInt(Audio::MusicController::MusicOffKey, 0);
    PlayerPrefs::SetInt(Audio::MusicController::MusicRandomKey, 0);
    PlayerPrefs::Save();
    if (auto* music = Audio::MusicController::DefaultController()) music->Play(musicIndex);
}

// Leaves the stored track index alone, as the random handler does, so the last chosen track
// remains on record while another mode is active.
void NavigationBarController::AudioPopupMusicOffButtonPressed(AudioPopupController*) {
    PlayerPrefs::SetInt(Audio::MusicController::MusicOffKey, 1);
    PlayerPrefs::SetInt(Audio::MusicController::MusicRandomKey, 0);
    PlayerPrefs::Save();
    if (auto* music = Audio::MusicController::DefaultController()) music->Mute();
}

void NavigationBarController::AudioPopupMusicRandomButtonPressed(AudioPopupController*) {
    PlayerPrefs::SetInt(Audio::MusicController::MusicOffKey, 0);
    PlayerPrefs::SetInt(Audio::MusicController::MusicRandomKey, 1);
    PlayerPrefs::Save();
    if (auto* music = Audio::MusicController::DefaultController()) music->PlayRandom();
}

void NavigationBarController::RootInfoButtonPressed(NavigationBarRoot* root) {
    // The address is worked out here only to learn whether there is a page to show; with none, no
    // question is asked. The page itself is opened from the language and chapter, which the
    // callback holds as copies because it runs after this method has returned.
    const std::string url = Sharing::NativeToolkitBinding::HelpPageUrl(Application::AppSettings::Current().helpUrl,
                                                                       GetHelpLanguage(), helpChapter);
    if (url.empty()) return;
    // Help is an outside page: behind the gate like every other one.
    const std::string language = GetHelpLanguage(), chapter = helpChapter;
    root->OpenLinkMinigame(
        [language, chapter](bool ok) {
            if (ok) Sharing::NativeToolkitBinding::openHelpPage(language, chapter);
        },
        false);
}

// A press by the player should always end in some reply, which is what NoUpdateInfoEnabled asks
// for. Without a loader or address the collection check runs at once, and shows the information
// popup unless an automatic update is still to be done.
void NavigationBarController::RootUpdateButtonPressed(NavigationBarRoot*) {
    AlbumContentLink* content = AlbumContentLink::Current();
    if (!content || content->AssetBundleUrl().empty()) {
        NoUpdateInfoEnabled = true;
        return AssetBundleCollectionCreated(nullptr);
    }
    // A press while albums load would only be refused by the loader.
    if (content->Loading()) return;
    // Set before the load begins, so that a collection notification arriving during the call
    // already finds the request for a reply.
    NoUpdateInfoEnabled = true;
    content->StartLoadingCollectionAssetBundle();
}

// Entry point for a new collection, also called directly with null, as the notification is not
// read. A collection not yet updated starts its automatic update; otherwise a waiting request for
// information is answered. In the first case NoUpdateInfoEnabled stays set, and
// StartLoadingCollection or the download question deals with it later.
void NavigationBarController::AssetBundleCollectionCreated(Mervanta::Utilities::Notification*) {
    SetupUpdateButton();
    AlbumContentLink* content = AlbumContentLink::Current();
    AlbumContentCollection* collection = content ? content->ContentCollection() : nullptr;
    if (collection && !collection->AutomaticUpdateAlreadyDone()) {
        // Marked before the work starts, so a repeated notification or a later bar does not begin
        // the same update again. OnDestroy takes the mark back if the collection is still pending.
        collection->SetAutomaticUpdateAlreadyDone(true);
        pendingCollection_ = dynamic_cast<Component*>(collection);
        StartRoutine(WaitForContentCache());
    } else if (NoUpdateInfoEnabled) {
        NoUpdateInfoEnabled = false;
        ShowNoUpdateInfo();
    }
}

// The collection is stored as a Component and cast back here. An empty reference yields null, so
// each caller has to check the result.
AlbumContentCollection* NavigationBarController::PendingCollection() const {
    return dynamic_cast<AlbumContentCollection*>(pendingCollection_.Get());
}

Routine NavigationBarController::WaitForContentCache() {
    // The cache folder is made (or found unusable) at once; without it the
    // bundles download uncached, so there is nothing to wait for beyond a frame.
    co_await NextFrame{};
    // Fetched again after the wait, since the loader or the collection may have gone during that
    // frame.
    AlbumContentLink* content = AlbumContentLink::Current();
    AlbumContentCollection* collection = PendingCollection();
    if (!content || !collection) co_return;
    content->CacheReady();
    // Asks only when a download is needed and not yet permitted. If nothing has to be downloaded,
    // or permission was given earlier, loading starts without a question.
    if (collection->DownloadRequired() && !collection->DownloadAllowed())
        ShowCollectionDownloadDialog();
    else
        StartLoadingCollection();
}

void NavigationBarController::StartLoadingCollection() {
    AlbumContentCollection* collection = PendingCollection();
    if (NoUpdateInfoEnabled) {
        NoUpdateInfoEnabled = false;
        ShowNoUpdateInfo();
    }
    // Clearing the reference marks the update as settled, so OnDestroy will not have it offered
    // again. The local pointer taken above is still used for the load.
    pendingCollection_ = {};
    if (collection) collection->StartLoadingAssetBundles();
}

void NavigationBarController::SetupUpdateButton() {
    auto* r = Root();
    if (!r) return;
    // Interactable only with a content address and a loader to use it.
    AlbumContentLink* content = AlbumContentLink::Current();
    if (auto* b = r->updateButton.Get()) b->SetInteractable(content && !content->AssetBundleUrl().empty());
}

// Builds a new popup for each message, which destroys itself on closing, unlike the quit alert
// that is kept. Only an existing loader is asked about a failed fetch, so none is created for it.
void NavigationBarController::ShowNoUpdateInfo() {
    auto* r = Root();
    auto* original = infoPanelTemplate.Get();
    if (!r || !original) return;
    // A fetch that failed is not "you have everything".
    AlbumContentLink* content = AlbumContentLink::Created() ? AlbumContentLink::Current() : nullptr;
    const bool failed = content && content->CollectionFetchFailed();
    auto& popup = Instantiate(*original, r->popupContainerTransform.Get());
    popup.destroyOnClose = true;
    popup.SetDescription(Localization::Get(failed ? downloadFailedInfoText : noUpdateRequiredInfoText));
    popup.Open();
}

void NavigationBarController::ShowCollectionDownloadDialog() {
    // The question itself is the reply to a press of the update button, so the information popup
    // is no longer due.
    NoUpdateInfoEnabled = false;
    auto* r = Root();
    auto* original = alertPanelTemplate.Get();
    if (!r || !original) {
        // Nobody to ask: nothing is downloaded, what is cached still arrives.
        if (AlbumContentCollection* collection = PendingCollection()) collection->StartLoadingAssetBundles();
        pendingCollection_ = {};
        return;
    }
    // With a question already present no second one is made; the collection stays pending until
    // that question is answered.
    if (downloadAlert_) return;
    Log("[Navigation] asking whether to download new albums");
    downloadAlert_ = &Instantiate(*original, r->popupContainerTransform.Get());
    downloadAlert_->destroyOnClose = true;
    downloadAlert_->SetTitle(Localization::Get(collectionDownloadDialogTitle));
    downloadAlert_->SetDescription(Localization::Get(collectionDownloadDialogText));
    downloadAlert_->SetButtonTexts(LocalizedOr("Alert.Yes", "Yes"), LocalizedOr("Alert.No", "No"));
    downloadAlert_->ConfirmButtonPressed.Add(this, &NavigationBarController::DownloadDialogConfirmed);
    downloadAlert_->DenyButtonPressed.Add(this, &NavigationBarController::DownloadDialogDenied);
    downloadAlert_->Open();
}

void NavigationBarController::DownloadDialogConfirmed(AlertPopupController* popup) {
    // Permission has to be given before StartLoadingCollection, which clears pendingCollection_
    // and starts the load that depends on it.
    if (AlbumContentCollection* collection = PendingCollection()) collection->SetDownloadAllowed(true);
    StartLoadingCollection();
    popup->Close();
}

void NavigationBarController::DownloadDialogDenied(AlertPopupController* popup) {
    // No download; the albums already in the cache still arrive.
    if (AlbumContentCollection* collection = PendingCollection()) collection->StartLoadingAssetBundles();
    pendingCollection_ = {};
    popup->Close();
}

// Does nothing for an update that was already started or declined, since pendingCollection_ is
// empty by then.
void NavigationBarController::OnDestroy() {
    // Left with the question unanswered: the next screen's bar asks again.
    if (AlbumContentCollection* collection = PendingCollection()) collection->SetAutomaticUpdateAlreadyDone(false);
    pendingCollection_ = {};
}

void NavigationBarController::ButtonsActivation(bool activate) {
    if (auto* r = Root()) r->ButtonsActivation(activate);
}

// Without a root the callback is discarded and never called, not even with false.
void NavigationBarController::OpenLinkMinigame(std::function<void(bool)> resultCallback) {
    if (auto* r = Root()) r->OpenLinkMinigame(std::move(resultCallback), false);
}

void NavigationBarController::OpenUrl(const std::string& url) {
    if (auto* r = Root()) r->OpenUrl(url);
}

// An empty key is passed on as no title, which makes the root hide the title container. It is also
// called from both setters, so changes show at once when a root exists.
void NavigationBarController::UpdateTitleText() {
    auto* r = Root();
    if (!r) return;
    r->SetTitle(titleKey.empty() ? std::nullopt : std::optional<std::string>(Localization::Get(titleKey)),
                titleBackgroundColor);
}

// The two button containers exclude each other. With a back scene and homeButtonShown true, the
// combined one is shown; with homeButtonShown false, only the back button. When backButtonScene is
// None both are hidden, whatever homeButtonShown says.
void NavigationBarController::SetupNavigationButtons() {
    auto* r = Root();
    if (!r) return;
    const bool back = backButtonScene != SceneCategory::None;
    if (auto* o = r->logoContainer.Get()) o->SetActive(LogoShown());
    if (auto* o = r->backAndHomeButtonContainer.Get()) o->SetActive(back && homeButtonShown);
    if (auto* o = r->backButtonContainer.Get()) o->SetActive(back && !homeButtonShown);
}

}  // namespace Tivolanti::UI
