/*
 * Declares the main menu in two halves: a root that holds button references and turns each press
 * into an event, and a controller that answers the events with a scene change or a web link.
 * Presses enter through the root's WasPressed methods and reach the controller's private handlers
 * once it has begun listening. The root knows nothing of the controller.
 */
#pragma once
#include "shell/CanvasRootController.h"
#include "shell/NavigationBar.h"

namespace Platform::UI {
class Button;
}

namespace Tivolanti::UI {

class MainMenuRoot : public CanvasRoot {
public:
    // Each event passes the root itself, so handlers take a MainMenuRoot pointer even where they
    // make no use of it.
    Platform::Event<MainMenuRoot*> CreateButtonPressed, DrawButtonPressed, PlayButtonPressed, ChallengeButtonPressed,
        YouTubeButtonPressed, FacebookPageButtonPressed, WebsiteButtonPressed, PolicyButtonPressed;

    Platform::SceneObject* MatchButton() const { return matchButton.Get(); }
    void CreateButtonWasPressed() { Platform::Events::Notify(CreateButtonPressed, this); }
    void DrawButtonWasPressed() { Platform::Events::Notify(DrawButtonPressed, this); }
    void PlayButtonWasPressed() { Platform::Events::Notify(PlayButtonPressed, this); }
    void ChallengeButtonWasPressed() { Platform::Events::Notify(ChallengeButtonPressed, this); }
    void YouTubeButtonWasPressed() { Platform::Events::Notify(YouTubeButtonPressed, this); }
    void FacebookPageButtonWasPressed() { Platform::Events::Notify(FacebookPageButtonPressed, this); }
    void WebsiteButtonWasPressed() { Platform::Events::Notify(WebsiteButtonPressed, this); }
    void PolicyButtonWasPressed() { Platform::Events::Notify(PolicyButtonPressed, this); }

    // Scene values.
    Platform::Ref<Platform::SceneObject> matchButton;
    // SetupUI switches these by the settings and passes over a reference that is not set.
    Platform::Ref<Platform::SceneObject> youTubeButton, facebookPageButton, websiteButton;
};

// The hub: the four big buttons lead to the screens; the outside links go
// through the navigation bar's gate, and a link without an address is hidden.
class MainMenuController : public CanvasRootController<MainMenuRoot> {
public:
    NavigationBarController* NavigationController() const { return navigationController.Get(); }
    void OpenUrl(const std::string& url);
    void SetupUI();

    // Scene values.
    Platform::Ref<NavigationBarController> navigationController;
    // Held here and not in the root, though PolicyButtonPressed comes from the root like the other
    // presses.
    Platform::Ref<Platform::SceneObject> viewPrivacyPolicyButton;
    // Time for the exit animation before the next screen replaces this one.
    float sceneLoadDelay = 0.3f;

protected:
    // The link buttons are set once at start; after a change in the settings SetupUI has to be
    // called again.
    void Start() override { SetupUI(); }
    void BeginListeningToUIEvents() override;
    void EndListeningToUIEvents() override;

private:
    void RootCreateButtonPressed(MainMenuRoot*);
    void RootDrawButtonPressed(MainMenuRoot*);
    void RootPlayButtonPressed(MainMenuRoot*);
    void RootChallengeButtonPressed(MainMenuRoot*);
    void RootYouTubeButtonPressed(MainMenuRoot*);
    void RootFacebookPageButtonPressed(MainMenuRoot*);
    void RootWebsiteButtonPressed(MainMenuRoot*);
    void RootPolicyButtonPressed(MainMenuRoot*);
};

}  // namespace Tivolanti::UI
