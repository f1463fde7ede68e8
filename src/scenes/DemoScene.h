#pragma once
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/graphics/Material.h"
#include "platform/graphics/ParticleSystem.h"
#include "platform/scene/Component.h"
#include "platform/scene/Transform.h"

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
// perspective camera and a button that plays a sound. A drawing picked for
// the card opens in "PaintDemo" with the paint button or a tap on the card.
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
    Platform::Ref<Platform::Transform> cardDrawing;  // the drawing's quad, fitted to each drawing
    Platform::Ref<Platform::Transform> cardPaper;
    Platform::Ref<Platform::UI::Button> paintButton;  // shown once a drawing was picked
    float timerSeconds = 6.0f;

    void PlaySoundButtonWasPressed();
    void BounceButtonWasPressed();
    void SandButtonWasPressed();
    void SandRainToggleChanged(bool on);
    // Shows the drawing of that texture-name prefix ("animals_owl") on the card.
    void DrawingEntryWasPressed(const std::string& prefix);
    // Both open the picked drawing in "PaintDemo"; before a pick the card only asks for one.
    void PaintButtonWasPressed();
    void CardWasTapped();

    int SoundsPlayed() const { return soundsPlayed_; }
    // The prefix of the drawing picked for the card, empty before a pick.
    const std::string& PickedDrawing() const { return picked_; }

protected:
    void Update() override;

private:
    void SetStatus(const std::string& text);
    void FitCard(const Platform::Texture2D& texture);
    std::string picked_;
    bool leaving_ = false;
    double statusShownAt_ = 0;
    int soundsPlayed_ = 0;
};

// The short sound the demo plays when content/audio/sfx has none: a bright
// rising "bloop" made in code.
Platform::AudioClip* MakeBloopClip();

}  // namespace Tivolanti::Scenes
