/*
 * Connects the main menu's buttons to their actions: four load another scene, and the other four
 * pass a web address from the application settings to the navigation bar. The root raises one
 * event per button, and the controller adds and removes its handlers in pairs. SetupUI hides the
 * link buttons whose address is empty, and the handlers read the same settings again when pressed.
 */
#include "shell/MainMenu.h"

#include "foundation/AppSettings.h"

using namespace Platform;
using Tivolanti::Application::AppSettings;
using Tivolanti::Application::SceneCategory;

namespace Tivolanti::UI {

void MainMenuController::SetupUI() {
    auto* r = Root();
    if (!r) return;
    const AppSettings& s = AppSettings::Current();
    // Switched on regardless of the settings, whatever state the scene gave it.
    if (auto* o = r->matchButton.Get()) o->SetActive(true);
    if (auto* o = viewPrivacyPolicyButton.Get()) o->SetActive(!s.privacyPolicyUrl.empty());
    if (auto* o = r->youTubeButton.Get()) o->SetActive(!s.videosUrl.empty());
    if (auto* o = r->facebookPageButton.Get()) o->SetActive(!s.socialPageUrl.empty());
    if (auto* o = r->websiteButton.Get()) o->SetActive(!s.websiteUrl.empty());
}

void MainMenuController::OpenUrl(const std::string& url) {
    // Without a navigation bar the press does nothing; there is no fallback that opens the address
    // directly and so goes round the bar.
    if (auto* bar = navigationController.Get()) bar->OpenUrl(url);
}

void MainMenuController::BeginListeningToUIEvents() {
    auto* r = Root();
    if (!r) return;
    // Each handler added here needs its matching line in EndListeningToUIEvents, so a new button
    // means a change in both.
    r->CreateButtonPressed.Add(this, &MainMenuController::RootCreateButtonPressed);
    r->DrawButtonPressed.Add(this, &MainMenuController::RootDrawButtonPressed);
    r->PlayButtonPressed.Add(this, &MainMenuController::RootPlayButtonPressed);
    r->ChallengeButtonPressed.Add(this, &MainMenuController::RootChallengeButtonPressed);
    r->YouTubeButtonPressed.Add(this, &MainMenuController::RootYouTubeButtonPressed);
    r->FacebookPageButtonPressed.Add(this, &MainMenuController::RootFacebookPageButtonPressed);
    r->WebsiteButtonPressed.Add(this, &MainMenuController::RootWebsiteButtonPressed);
    r->PolicyButtonPressed.Add(this, &MainMenuController::RootPolicyButtonPressed);
}

void MainMenuController::EndListeningToUIEvents() {
    auto* r = Root();
    if (!r) return;
    r->CreateButtonPressed.Remove(this, &MainMenuController::RootCreateButtonPressed);
    r->DrawButtonPressed.Remove(this, &MainMenuController::RootDrawButtonPressed);
    r->PlayButtonPressed.Remove(this, &MainMenuController::RootPlayButtonPressed);
    r->ChallengeButtonPressed.Remove(this, &MainMenuController::RootChallengeButtonPressed);
    r->YouTubeButtonPressed.Remove(this, &MainMenuController::RootYouTubeButtonPressed);
    r->FacebookPageButtonPressed.Remove(this, &MainMenuController::RootFacebookPageButtonPressed);
    r->WebsiteButtonPressed.Remove(this, &MainMenuController::RootWebsiteButtonPressed);
    r->PolicyButtonPressed.Remove(this, &MainMenuController::RootPolicyButtonPressed);
}

void MainMenuController::RootCreateButtonPressed(MainMenuRoot*) {
    LoadScene(SceneCategory::DrawingMakerIntro, sceneLoadDelay);
}
void MainMenuController::RootDrawButtonPressed(MainMenuRoot*) {
    LoadScene(SceneCategory::AlbumSelection, sceneLoadDelay);
}
void MainMenuController::RootPlayButtonPressed(MainMenuRoot*) { LoadScene(SceneCategory::Play, sceneLoadDelay); }
void MainMenuController::RootChallengeButtonPressed(MainMenuRoot*) {
    LoadScene(SceneCategory::Challenge, sceneLoadDelay);
}
// The address is looked up at the press and not kept from SetupUI, so a change in the settings in
// between is followed.
void MainMenuController::RootYouTubeButtonPressed(MainMenuRoot*) { OpenUrl(AppSettings::Current().videosUrl); }
void MainMenuController::RootFacebookPageButtonPressed(MainMenuRoot*) { OpenUrl(AppSettings::Current().socialPageUrl); }
void MainMenuController::RootWebsiteButtonPressed(MainMenuRoot*) { OpenUrl(AppSettings::Current().websiteUrl); }
void MainMenuController::RootPolicyButtonPressed(MainMenuRoot*) { OpenUrl(AppSettings::Current().privacyPolicyUrl); }

}  // namespace Tivolanti::UI
