#pragma once

namespace Tivolanti::Scenes {

inline constexpr const char* StartSceneName = "Start";
inline constexpr const char* MainMenuSceneName = "MainMenu";
inline constexpr const char* IntroSceneName = "Intro";

// The first scene: holds the persistent application controller, which loads
// the intro or the main menu.
void RegisterStartScene();
// The hub with the four big buttons, the outside links and the consent question.
void RegisterMainMenuScene();
// The screens the menu opens that later work replaces: each has a navigation bar back to the menu.
void RegisterPlaceholderScenes();
void RegisterIntroScene();
// The drawing maker: place shapes on a page or a photo and save a new drawing.
void RegisterDrawingMakerScene();
void RegisterDrawingMakerIntroScene();
void RegisterDrawingMakerCaptureScene();
// Every scene of the shell.
void RegisterShellScenes();

}  // namespace Tivolanti::Scenes
