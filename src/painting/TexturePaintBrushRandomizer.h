#pragma once
#include <cstdint>
#include <random>
#include <vector>

#include "platform/graphics/Texture2D.h"
#include "platform/scene/Component.h"

class TexturePaintInfluenceActor;

// Every frame gives the actor one of the brush textures, chosen uniformly at
// random, so that repeated stamps never show the same grain.
class TexturePaintBrushRandomizer : public Platform::Component {
public:
    std::vector<Platform::Ref<Platform::Texture2D>> brushTextures;
    Platform::Ref<TexturePaintInfluenceActor> actor;

    void RandomizeBrush();
    // For reproducible runs (tests, demos); otherwise seeded at random.
    void SeedRandom(uint32_t seed) { random_.seed(seed); }

protected:
    void Update() override { RandomizeBrush(); }

private:
    std::mt19937 random_{std::random_device{}()};
};
