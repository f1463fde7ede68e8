/*
 * Shows a camera's pictures as a texture. Play picks a device, starts its stream and registers the
 * texture in a shared list; a hook in the engine's input phase then polls each registered texture,
 * which uploads a new frame when there is one. Stop, the destructor and a lost camera take the
 * texture off that list again.
 */
#include "platform/camera/CameraTexture.h"

#include <algorithm>
#include <vector>

#include "platform/Engine.h"
#include "platform/camera/CameraService.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace Platform {

namespace {

// The playing textures, polled by one input hook per engine.
struct Players {
    std::vector<CameraTexture*> playing;
    Engine* engine = nullptr;
    // Tracks whether the installed hook still exists; it does not keep it alive.
    std::weak_ptr<int> token;
};
Players& State() {
    static Players players;
    return players;
}

void PollAll() {
    // A copy: a texture may stop (and leave the list) while it is polled.
    const std::vector<CameraTexture*> playing = State().playing;
    const float dt = Time::unscaledDeltaTime();
    // Membership is checked in the live list before each pointer is used, since an earlier Poll
    // may have stopped or destroyed a texture that the copy still holds.
    for (CameraTexture* t : playing)
        if (std::find(State().playing.begin(), State().playing.end(), t) != State().playing.end()) t->Poll(dt);
}

void EnsureHook() {
    Engine* engine = Engine::Current();
    Players& s = State();
    // Comparing the engine's address is not enough, as a new engine may occupy the old one's
    // address. The hook's lambda holds the lasting reference to the token, so the token expires
    // when the hook is destroyed, and a fresh hook is installed.
    if (!engine || (s.engine == engine && !s.token.expired())) return;
    auto token = std::make_shared<int>(0);
    s.engine = engine;
    s.token = token;
    engine->AddHook(Engine::Phase::Input, [token] { PollAll(); });
}

void Register(CameraTexture* t) {
    auto& list = State().playing;
    if (std::find(list.begin(), list.end(), t) == list.end()) list.push_back(t);
    EnsureHook();
}
void Unregister(CameraTexture* t) { std::erase(State().playing, t); }

}  // namespace

CameraTexture::CameraTexture(std::string deviceName, int requestedWidth, int requestedHeight)
    : Texture2D(16, 16, "CameraTexture"),
      deviceName_(std::move(deviceName)),
      requestedWidth_(std::clamp(requestedWidth, 1, MaxCameraFrameDimension)),
      requestedHeight_(std::clamp(requestedHeight, 1, MaxCameraFrameDimension)) {}

CameraTexture::~CameraTexture() { Unregister(this); }

void CameraTexture::SetDeviceName(std::string name) {
    if (name == deviceName_) return;
    const bool wasPlaying = IsPlaying();
    Stop();
    deviceName_ = std::move(name);
    if (wasPlaying) Play();
}

void CameraTexture::Play() {
    if (stream_) return;
    std::optional<CameraDevice> device;
    if (deviceName_.empty()) {
        auto all = CameraService::Devices();
        if (!all.empty()) device = all.front();
    } else {
        device = CameraService::FindDevice(deviceName_);
    }
    if (!device) {
        LogWarning("[Camera] no camera " +
                   (deviceName_.empty() ? std::string("at all") : "named \"" + deviceName_ + "\""));
        return;
    }
    auto stream = CameraService::Open(device->name, requestedWidth_, requestedHeight_);
    // The members are set only after a successful start, so a failed Play leaves the texture
    // stopped and a later call can try again.
    if (!stream || !stream->Start()) return;
    device_ = *device;
    stream_ = std::move(stream);
    Register(this);
}

void CameraTexture::Stop() {
    didUpdateThisFrame_ = false;
    if (!stream_) return;
    Unregister(this);
    stream_->Stop();
    stream_.reset();
}

void CameraTexture::Poll(float unscaledSeconds) {
    didUpdateThisFrame_ = false;
    if (!stream_) return;
    if (stream_->Poll(frame_, unscaledSeconds) && frame_.width > 0 && frame_.height > 0 &&
        frame_.pixels.size() == size_t(frame_.width) * size_t(frame_.height)) {
        // Storage is rebuilt only when the size changes, as with the first frame that is not
        // 16x16; the camera may deliver another size than requested.
        if (frame_.width != width() || frame_.height != height()) Reinitialize(frame_.width, frame_.height);
        SetPixels32(frame_.pixels);
        Apply();
        didUpdateThisFrame_ = true;
        ++frameCount_;
    }
    // Checked after the upload, so a last frame delivered by a vanishing camera still reaches the
    // texture.
    if (stream_->Lost()) Stop();
}

}  // namespace Platform
