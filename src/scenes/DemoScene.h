#pragma once
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/ParticleSystem.h"
#include "platform/scene/Component.h"

namespace Platform {
class Scene;
namespace UI {
class Image;
class Text;
class Button;
class Toggle;
}  // namespace UI
}  // namespace Platform

namespace Mervanta::Utilities::Deprecated::Tweens {
class UITweener;
}

namespace Tivolanti::Scenes {

inline constexpr const char* DemoSceneName = "Demo";

// A tour of the engine: widgets, a scroll view of drawings, a greeting in the
// six languages, tweens, sand particles, a drawing on a card under a
// perspective camera and a button that plays a sound.
void BuildDemoScene(Platform::Scene& scene);
void RegisterDemoScene();

// Runs the demo's controls. Escape (the back key) ends the program.
class DemoController : public Platform::Component {
public:
    // Scene values.
    Platform::Ref<Platform::AudioSource> audioSource;
    Platform::Ref<Platform::AudioClip> sound;
    std::vector<Platform::Ref<Platform::ParticleSystem>> bursts;
    std::vector<Platform::Ref<Platform::ParticleSystem>> sandRain;
    Platform::Ref<Mervanta::Utilities::Deprecated::Tweens::UITweener> bounce;
    Platform::Ref<Platform::UI::Image> timer;
    Platform::Ref<Platform::UI::Text> status;
    Platform::Ref<Platform::Material> cardMaterial;
    float timerSeconds = 6.0f;

    void PlaySoundButtonWasPressed();
    void BounceButtonWasPressed();
    void SandButtonWasPressed();
    void SandRainToggleChanged(bool on);
    // Shows the drawing of that texture-name prefix ("animals_owl") on the card.
    void DrawingEntryWasPressed(const std::string& prefix);

    int SoundsPlayed() const { return soundsPlayed_; }

protected:
    void Update() override;

private:
    void SetStatus(const std::string& text);
    double statusShownAt_ = 0;
    int soundsPlayed_ = 0;
};

// The short sound the demo plays when content/audio/sfx has none: a bright
// rising "bloop" made in code.
Platform::AudioClip* MakeBloopClip();

}  // namespace Tivolanti::Scenes
