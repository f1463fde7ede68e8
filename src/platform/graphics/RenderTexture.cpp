/*
 * Moves render targets between described and created, and bumps the version whenever their pixels
 * are allocated, dropped or overwritten here. The constructor enters each target in a shared list
 * and the destructor takes it out, so a simulated device loss can reach them all.
 */
#include "platform/graphics/RenderTexture.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/graphics/ImageCodec.h"

namespace Platform {
namespace {

// Built on first use, so a target constructed during static initialisation already finds the list.
std::vector<RenderTexture*>& LiveTargets() {
    static std::vector<RenderTexture*> targets;
    return targets;
}

Ref<RenderTexture>& ActiveTarget() {
    static Ref<RenderTexture> active;
    return active;
}

bool& CreateFails() {
    static bool fails = false;
    return fails;
}

// A bad side is logged and clamped, not refused: 0 becomes 1.
int CheckedSide(int side) {
    if (side >= 1 && side <= MaxImageDimension) return side;
    LogError("RenderTexture: side " + std::to_string(side) + " is out of range");
    return std::clamp(side, 1, MaxImageDimension);
}

}  // namespace

RenderTexture::RenderTexture(int width, int height, std::string name)
    : Texture(CheckedSide(width), CheckedSide(height), std::move(name)) {
    LiveTargets().push_back(this);
}

RenderTexture::~RenderTexture() {
    auto& live = LiveTargets();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

bool RenderTexture::Create() {
    // A created target keeps its pixels and succeeds even with the failure switch on.
    if (created_) return true;
    if (CreateFails()) {
        LogWarning("RenderTexture: cannot create a " + std::to_string(width_) + " x " + std::to_string(height_) +
                   " target");
        return false;
    }
    pixels_.assign(size_t(width_) * size_t(height_), Color32{});
    created_ = true;
    BumpVersion();
    return true;
}

void RenderTexture::Release() {
    if (!created_) return;
    pixels_ = {};
    created_ = false;
    BumpVersion();
}

void RenderTexture::DiscardContents() {
    if (!created_) return;
    std::fill(pixels_.begin(), pixels_.end(), Color32{});
    BumpVersion();
}

void RenderTexture::Clear(Color32 color) {
    if (!created_) return;
    std::fill(pixels_.begin(), pixels_.end(), color);
    BumpVersion();
}

RenderTexture* RenderTexture::Active() { return ActiveTarget().Get(); }

void RenderTexture::SetActive(RenderTexture* target) {
    // If Create fails, the target still becomes active, with an empty pixel span.
    if (target) target->Create();
    ActiveTarget() = target;
}

void RenderTexture::SimulateDeviceLoss() {
    // Release leaves the list unchanged, so this loop's iterators stay valid.
    for (RenderTexture* target : LiveTargets()) target->Release();
}

void RenderTexture::SetCreateFailsForTesting(bool fail) { CreateFails() = fail; }

}  // namespace Platform
