/*
 * Keeps scene names in plain string fields and maps the category enum onto them at run time. Code
 * that changes screens gets the shared table through DefaultConfig, then asks GetSceneName with a
 * category; the accessors give the same fields directly. Since the fields are read on each lookup,
 * a change to one affects later lookups but not names already handed out as copies.
 */
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/scene/Component.h"

namespace Tivolanti::Application {

// The scene table: which scene implements each screen.
class ApplicationStatesConfig : public Platform::Component {
public:
    // The numbers are written out so that adding or reordering entries leaves the existing values
    // alone, which matters wherever one is stored as an integer. An entry also needs a case in
    // GetSceneName before it leads anywhere.
    enum class SceneCategory : int32_t {
        None = 0,
        MainMenu = 1,
        AlbumSelection = 2,
        DrawingSelection = 3,
        DrawingScene = 4,
        ProjectFinder = 5,
        Play = 6,
        DrawingMakerIntro = 7,
        DrawingMakerCapture = 8,
        DrawingMaker = 9,
        BackgroundCaptureTutorial = 10,
        UserDrawingFinder = 11,
        DrawingsCategory = 12,
        Challenge = 13,
        SharingHub = 14,
        Intro = 15,
        PlayMemory = 16,
        PlayDrawing = 17,
    };

    // Used both to build the template path and to load the singleton, so the two steps refer to
    // the same template.
    static inline const std::string DefaultConfigTemplateName = "ApplicationStatesConfig";
    static ApplicationStatesConfig* DefaultConfig();
    // Tells whether the shared table is there without loading it, unlike DefaultConfig.
    static bool DefaultConfigLoaded();

    // None for a category without a scene (None, BackgroundCaptureTutorial,
    // DrawingsCategory). Fields are read when asked.
    std::optional<std::string> GetSceneName(SceneCategory scene) const;

    // These accessors return references to the live fields: a reference kept by a caller shows
    // later changes and is valid only while this component exists.
    const std::string& MainMenuSceneName() const { return mainMenuSceneName; }
    const std::string& AlbumSelectionSceneName() const { return albumSelectionSceneName; }
    const std::string& DrawingSelectionSceneName() const { return drawingSelectionSceneName; }
    const std::string& DrawingSceneName() const { return drawingSceneName; }
    // Redirects the DrawingScene category: after a call with "X",
    // GetSceneName(SceneCategory::DrawingScene) returns "X".
    void SetDrawingSceneName(std::string name) { drawingSceneName = std::move(name); }
    const std::string& ProjectFinderSceneName() const { return projectFinderSceneName; }
    const std::string& PlaySceneName() const { return playSceneName; }
    const std::string& PlayDrawingSceneName() const { return playDrawingSceneName; }
    const std::string& PlayMemorySceneName() const { return playMemorySceneName; }
    const std::string& DrawingMakerIntroSceneName() const { return drawingMakerIntroSceneName; }
    const std::string& DrawingMakerCaptureSceneName() const { return drawingMakerCaptureSceneName; }
    const std::string& DrawingMakerSceneName() const { return drawingMakerSceneName; }
    const std::string& UserDrawingFinderSceneName() const { return userDrawingFinderSceneName; }
    const std::string& ChallengeScene() const { return challengeScene; }
    const std::string& SharingHubScene() const { return sharingHubScene; }
    const std::string& IntroSceneName() const { return introSceneName; }

    // Scene values (set by the template).
    std::string mainMenuSceneName = "MainMenu";
    std::string albumSelectionSceneName = "AlbumSelection";
    std::string drawingSelectionSceneName = "DrawingSelection";
    std::string drawingSceneName = "DrawingScene";
    std::string projectFinderSceneName = "ProjectFinder";
    std::string playSceneName = "Play";
    std::string playDrawingSceneName = "PlayDrawing";
    std::string playMemorySceneName = "PlayMemory";
    std::string drawingMakerIntroSceneName = "DrawingMakerIntro";
    std::string drawingMakerCaptureSceneName = "DrawingMakerCapture";
    std::string drawingMakerSceneName = "DrawingMaker";
    std::string userDrawingFinderSceneName = "UserDrawingFinder";
    std::string challengeScene = "Challenge";
    std::string sharingHubScene = "SharingHub";
    std::string introSceneName = "Intro";

private:
    static inline Platform::Ref<ApplicationStatesConfig> defaultConfig;
};

using SceneCategory = ApplicationStatesConfig::SceneCategory;

}  // namespace Tivolanti::Application
