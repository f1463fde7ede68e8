#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/net/Http.h"
#include "platform/scene/Component.h"
#include "platform/video/VideoPlayer.h"

namespace Tivolanti::Promo {

// One promotion the rotation can show. The base is never valid.
class PromoEntry : public Platform::Component {
public:
    virtual bool IsReview() const { return false; }
    virtual bool IsNotificationsPrompt() const { return false; }
    virtual bool IsValid() const { return false; }
    // Time-sliced; the base ends at once.
    virtual Platform::Routine CheckValidity();
    virtual void Play(Platform::VideoPlayer* videoPlayer) { (void)videoPlayer; }
    virtual void Preload() {}
    void PreloadIfNeeded() { Preload(); }
};

class PromoReviewEntry : public PromoEntry {
public:
    bool IsReview() const override { return true; }
    // A review request needs a page to send the child's parent to.
    bool IsValid() const override;
};

class PromoNotificationsPromptEntry : public PromoEntry {
public:
    bool IsNotificationsPrompt() const override { return true; }
    bool IsValid() const override { return true; }
};

// A short video: a clip packaged with the game, or one named by an address
// (checked with HEAD, then fetched into the cache, since the player reads
// files), with an optional separate sound track that is preloaded.
class PromoVideoEntry : public PromoEntry {
public:
    struct VideoConfig {
        std::string language;
        std::string videoUrl;
        // Content path of a packaged clip ("video/promo").
        std::string videoClip;
        std::string audioUrl;
        // Content path of a packaged sound track, loaded when first needed.
        std::string audioClipPath;
        Platform::Ref<Platform::AudioClip> audioClip;
        // Where a downloaded video lives in the cache.
        std::string cachedVideoPath;

        const std::string& Language() const { return language; }
        const std::string& VideoUrl() const { return videoUrl; }
        const std::string& VideoClip() const { return videoClip; }
        const std::string& AudioUrl() const { return audioUrl; }
        Platform::AudioClip* AudioClip() const { return audioClip.Get(); }
    };

    static constexpr const char* DefaultLanguage = "English";
    static constexpr uint64_t MaxVideoBytes = 64u << 20;
    static constexpr uint64_t MaxSoundBytes = 8u << 20;
    // Speed of the picture against a separate sound track: never past these.
    static constexpr float MinPlaybackSpeed = 0.25f, MaxPlaybackSpeed = 4.0f;

    PromoVideoEntry() = default;
    PromoVideoEntry(const PromoVideoEntry& other);

    std::vector<VideoConfig>& Configs() { return configs; }
    VideoConfig* DefaultConfig();
    VideoConfig* SelectedConfig();

    std::string VideoClip();
    Platform::AudioClip* AudioClip();
    void SetAudioClip(Platform::AudioClip* clip);
    std::string VideoUrl();
    std::string AudioUrl();

    bool IsValid() const override { return isValid; }
    Platform::Routine CheckValidity() override;
    void Preload() override;
    void Play(Platform::VideoPlayer* videoPlayer) override;

    // Picture speed so that it ends with the sound track: 1 when either
    // length is unknown, zero or not finite; clamped otherwise.
    static float MatchingPlaybackSpeed(double videoSeconds, double soundSeconds);

    // Scene values.
    std::vector<VideoConfig> configs;
    Platform::HttpLimits limits;

protected:
    void OnDestroy() override;

private:
    void PrepareSoundTrack(Platform::VideoPlayer& player);
    void PlayerStarted(Platform::VideoPlayer* player);
    Platform::Routine LoadSound(std::string url);
    int defaultIndex_ = -2, selectedIndex_ = -2;  // -2: not computed yet, -1: none
    bool isValid = false;
    Platform::Ref<Platform::VideoPlayer> listenedPlayer_;
    std::shared_ptr<Platform::HttpRequest> soundRequest_;
};

}  // namespace Tivolanti::Promo
