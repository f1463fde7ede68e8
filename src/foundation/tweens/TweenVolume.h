#pragma once
#include "foundation/tweens/UITweener.h"

namespace Platform {
class AudioSource;
}

namespace Mervanta::Utilities::Deprecated::Tweens {

// Fades its audio source; the source is enabled exactly while the volume is above 0.01.
class TweenVolume : public UITweener {
public:
    float from = 0;
    float to = 1;

    float value();
    void SetValue(float volume);
    void SetStartToCurrentValue() override { from = value(); }
    void SetEndToCurrentValue() override { to = value(); }

protected:
    void OnUpdate(float factor, bool isFinished) override;

private:
    Platform::AudioSource* Source();
    Platform::Ref<Platform::AudioSource> source_;
};

}  // namespace Mervanta::Utilities::Deprecated::Tweens
