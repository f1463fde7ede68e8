/*
 * Fades the volume of the audio source on the tween's object and switches the source on or off
 * with it.
 */
#include "foundation/tweens/TweenVolume.h"

#include "platform/audio/AudioSource.h"
#include "platform/scene/SceneObject.h"

namespace Mervanta::Utilities::Deprecated::Tweens {

Platform::AudioSource* TweenVolume::Source() {
    // The lookup is cached and repeated while nothing is held.
    if (!source_) source_ = GetComponent<Platform::AudioSource>();
    return source_.Get();
}

float TweenVolume::value() {
    auto* s = Source();
    return s ? s->volume() : 0.0f;
}

void TweenVolume::SetValue(float volume) {
    if (auto* s = Source()) {
        s->SetVolume(volume);
        // The test uses the volume read back from the source, not the requested one.
        s->SetEnabled(s->volume() > 0.01f);
    }
}

void TweenVolume::OnUpdate(float f, bool) { SetValue(from * (1.0f - f) + to * f); }

}  // namespace Mervanta::Utilities::Deprecated::Tweens
