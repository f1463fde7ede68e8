#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Selectable.h"
#include "shell/AlbumContentLink.h"
#include "shell/CanvasRootController.h"
#include "shell/Foldouts.h"
#include "shell/LinkMinigameController.h"
#include "shell/Popups.h"

namespace Tivolanti::Application {
class AppController;
}

namespace Tivolanti::UI {

// The bar's widgets; turns presses into events.
class NavigationBarRoot : public CanvasRoot {
public:
    Platform::Event<NavigationBarRoot*> BackButtonPressed, HomeButtonPressed, MenuButtonPressed, AudioButtonPressed,
        InfoButtonPressed, UpdateButtonPressed;
    Platform::Event<NavigationBarRoot*, std::string> SandboxCodeEdited;

    void BackButtonWasPressed() { Platform::Events::Notify(BackButtonPressed, this); }
    void HomeButtonWasPressed() { Platform::Events::Notify(HomeButtonPressed, this); }
    void MenuButtonWasPressed() { Platform::Events::Notify(MenuButtonPressed, this); }
    void AudioButtonWasPressed() { Platform::Events::Notify(AudioButtonPressed, this); }
    void InfoButtonWasPressed() { Platform::Events::Notify(InfoButtonPressed, this); }
    void UpdateButtonWasPressed() { Platform::Events::Notify(UpdateButtonPressed, this); }
    void SandboxCodeWasEdited();

    void ToggleMenuFoldout();
    void SetTitle(const std::optional<std::string>& title, Platform::Color backgroundColor);
    void ButtonsActivation(bool activate);
    // Asks the gate; the callback gets true for a right answer, false for a
    // wrong one (or when the gate cannot ask anything). Without a gate it is never called.
    void OpenLinkMinigame(std::function<void(bool)> resultCallback, bool cameraWarning);
    // Outside address through the gate; nothing for an empty or refused address.
    void OpenUrl(const std::string& url);
    bool LinkMinigameOpen();

    // Scene values (widgets).
    Platform::Ref<Platform::SceneObject> logoContainer, titleContainer;
    Platform::Ref<Platform::UI::Text> titleText;
    Platform::Ref<Platform::UI::Image> titleBackground;
    Platform::Ref<Platform::SceneObject> backButtonContainer, backAndHomeButtonContainer;
    Platform::Ref<FoldoutController> menuFoldout;
    Platform::Ref<Platform::UI::Image> sandboxIconImage;
    Platform::Ref<Platform::UI::InputField> sandboxCodeInputField;
    Platform::Ref<Platform::UI::Text> sandboxLanguageText;
    Platform::Ref<Platform::UI::Button> updateButton;
    Platform::Ref<Platform::Transform> updateInProgressAnimation;
    Platform::Ref<Platform::UI::Image> updateProgressImage;
    Platform::Ref<Platform::SceneObject> helpButton;
    Platform::Ref<Platform::SceneObject> popupContainerTransform;
    Platform::Ref<AudioPopupController> audioPopupController;
    Platform::Ref<LinkMinigameController> linkMinigameController;
    std::vector<Platform::Ref<Platform::UI::Selectable>> deactivableButtons;

protected:
    void Update() override;

private:
    void BeginListeningToGate();
    void EndListeningToGate();
    void GateCorrectAnswer(LinkMinigameController*);
    void GateWrongAnswer(LinkMinigameController*);
    void GateWillClose(PopupController*);
    std::function<void(bool)> linkMinigameResultCallback;
};

// Per-screen settings of the bar and its behaviour: back (button and the
// Escape / back key), home, title, music choice, help, the hidden sandbox
// field. Back on a screen without a back target (the main menu) asks
// whether to leave the game before quitting.
class NavigationBarController : public CanvasRootController<NavigationBarRoot> {
public:
    static constexpr int SandboxActivationThreshold = 6;

    Platform::Event<NavigationBarController*, Application::SceneCategory> SceneLoadingNeeded;
    Platform::Event<NavigationBarController*> WillSetupTitle;

    NavigationBarController();
    NavigationBarController(const NavigationBarController& other);

    bool HomeButtonShown() const { return homeButtonShown; }
    Application::SceneCategory BackButtonScene() const { return backButtonScene; }
    void SetBackButtonScene(Application::SceneCategory scene) { backButtonScene = scene; }
    const std::string& TitleKey() const { return titleKey; }
    void SetTitleKey(std::string key);
    void SetTitleBackgroundColor(Platform::Color color);
    const std::string& HelpChapter() const { return helpChapter; }
    void SetHelpChapter(std::string chapter) { helpChapter = std::move(chapter); }
    bool LogoShown() const { return !homeButtonShown && backButtonScene == Application::SceneCategory::None; }
    int SandboxActivationProgress() const { return sandboxActivationProgress; }
    bool NoUpdateInfoEnabled = false;
    const std::map<std::string, std::string>& SystemToHelpLanguageMap();

    void ButtonsActivation(bool activate);
    void OpenLinkMinigame(std::function<void(bool)> resultCallback);
    void OpenUrl(const std::string& url);
    std::string GetHelpLanguage();
    void UpdateTitleText();
    void SetupNavigationButtons();
    void SetupUpdateButton();
    void SetupSandboxUI();
    void Back();
    void Home();
    // The quit question (quit / stay) over the screen.
    void AskToQuit();
    AlertPopupController* QuitAlert() const { return quitAlert_.Get(); }
    // The no-update message, or the failure message when the last fetch failed.
    void ShowNoUpdateInfo();
    void ShowCollectionDownloadDialog();
    // The collection starts loading its album bundles (with the no-update
    // message first after a press of the update button).
    void StartLoadingCollection();
    AlertPopupController* DownloadAlert() const { return downloadAlert_.Get(); }

    // Named handlers.
    void ResetSandboxActivationProgress();
    void AssetBundleCollectionCreated(Mervanta::Utilities::Notification* notification);

    // Scene values.
    std::string SandboxCode;
    bool homeButtonShown = false;
    Application::SceneCategory backButtonScene = Application::SceneCategory::None;
    std::string titleKey;
    Platform::Color titleBackgroundColor{1, 1, 1, 1};
    std::string helpChapter;
    Platform::Ref<InfoPopupController> infoPanelTemplate;
    Platform::Ref<AlertPopupController> alertPanelTemplate;
    std::string noUpdateRequiredInfoText = "Navigation.NoUpdateRequired";
    std::string collectionDownloadDialogTitle = "Navigation.DownloadTitle";
    std::string collectionDownloadDialogText = "Navigation.DownloadText";
    std::string downloadFailedInfoText = "Navigation.DownloadFailed";
    // Time for the exit animation before back or home replaces the screen.
    float sceneLoadDelay = 0.3f;

protected:
    void Start() override;
    void Update() override;
    void BeginListeningToUIEvents() override;
    void EndListeningToUIEvents() override;
    void OnDestroy() override;

private:
    Platform::Routine WaitForContentCache();
    AlbumContentCollection* PendingCollection() const;
    // The collection whose question is open or whose loading is about to start.
    Platform::Ref<Platform::Component> pendingCollection_;
    void RootBackButtonPressed(NavigationBarRoot*);
    void RootHomeButtonPressed(NavigationBarRoot*);
    void RootMenuButtonPressed(NavigationBarRoot*);
    void RootAudioButtonPressed(NavigationBarRoot*);
    void RootInfoButtonPressed(NavigationBarRoot*);
    void RootUpdateButtonPressed(NavigationBarRoot*);
    void RootSandboxCodeEdited(NavigationBarRoot*, std::string text);
    void AudioPopupMusicButtonPressed(AudioPopupController*, int musicIndex);
    void AudioPopupMusicOffButtonPressed(AudioPopupController*);
    void AudioPopupMusicRandomButtonPressed(AudioPopupController*);
    void AppSandboxToggled(Application::AppController*);
    void QuitConfirmed(AlertPopupController*);
    void QuitDenied(AlertPopupController*);
    void DownloadDialogConfirmed(AlertPopupController*);
    void DownloadDialogDenied(AlertPopupController*);
    void ProgressTowardsSandboxActivation();
    bool CloseTopPopup();
    Platform::Routine SandboxResetRoutine();
    Platform::Routine SandboxRefreshRoutine();
    int sandboxActivationProgress = 0;
    Platform::RoutineHandle sandboxReset_, sandboxRefresh_;
    Platform::Ref<AlertPopupController> quitAlert_, downloadAlert_;
    std::unique_ptr<std::map<std::string, std::string>> systemToHelpLanguageMap;
};

}  // namespace Tivolanti::UI
