/*
 * Turns a screen category into the name of the scene to load. A single shared table is fetched on
 * first demand and kept in a static ref; when no template is registered under its path, one that
 * simply adds the component with its built-in names is registered first. Lookups then copy a name
 * out of that table.
 */
#include "shell/ApplicationStatesConfig.h"

#include "foundation/SingletonUtility.h"

using namespace Platform;

namespace Tivolanti::Application {

ApplicationStatesConfig* ApplicationStatesConfig::DefaultConfig() {
    if (!DefaultConfigLoaded()) {
        const std::string path = Mervanta::Utilities::SingletonUtility::TemplatePath(DefaultConfigTemplateName);
        // Registering has to come before the load below, which asks for the template by the same
        // name; a template already registered under the path is left alone.
        if (!Templates::Exists(path))
            Templates::Register(path, [](SceneObject& root) { root.AddComponent<ApplicationStatesConfig>(); });
        defaultConfig =
            Mervanta::Utilities::SingletonUtility::LoadSingleton<ApplicationStatesConfig>(DefaultConfigTemplateName);
    }
    return defaultConfig.Get();
}

bool ApplicationStatesConfig::DefaultConfigLoaded() { return static_cast<bool>(defaultConfig); }

std::optional<std::string> ApplicationStatesConfig::GetSceneName(SceneCategory scene) const {
    switch (scene) {
        case SceneCategory::MainMenu:
            return mainMenuSceneName;
        case SceneCategory::AlbumSelection:
            return albumSelectionSceneName;
        case SceneCategory::DrawingSelection:
            return drawingSelectionSceneName;
        case SceneCategory::DrawingScene:
            return drawingSceneName;
        case SceneCategory::ProjectFinder:
            return projectFinderSceneName;
        case SceneCategory::Play:
            return playSceneName;
        case SceneCategory::DrawingMakerIntro:
            return drawingMakerIntroSceneName;
        case SceneCategory::DrawingMakerCapture:
            return drawingMakerCaptureSceneName;
        case SceneCategory::DrawingMaker:
            return drawingMakerSceneName;
        case SceneCategory::UserDrawingFinder:
            return userDrawingFinderSceneName;
        case SceneCategory::Challenge:
            return challengeScene;
        case SceneCategory::SharingHub:
            return sharingHubScene;
        case SceneCategory::Intro:
            return introSceneName;
        case SceneCategory::PlayMemory:
            return playMemorySceneName;
        case SceneCategory::PlayDrawing:
            return playDrawingSceneName;
        // The default label quiets the compiler's warning about unhandled enumerators, so a new
        // category that lacks a case yields no scene name without notice.
        default:
            return std::nullopt;
    }
}

}  // namespace Tivolanti::Application
