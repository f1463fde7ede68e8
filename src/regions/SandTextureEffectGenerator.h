#pragma once
#include <cstdint>
#include <random>

#include "platform/core/Math.h"
#include "platform/graphics/Texture2D.h"
#include "platform/scene/Component.h"

// Fills the sand material's glitter maps once: a specular map that is dark
// except for scattered bright grains, and a normal map giving each grain a
// random tilt (x in alpha, y in green).
class SandTextureEffectGenerator : public Platform::Component {
public:
    static constexpr Platform::Color SpecularMapClearColor{0, 0, 0, 1};
    static constexpr Platform::Color SpecularMapFilledColor{0.8f, 0.8f, 0.8f, 0.2f};
    static constexpr Platform::Color NormalMapClearColor{0, 0, 0, 0};

    Platform::Texture2D* SpecularMap() const { return specularMap.Get(); }
    Platform::Texture2D* NormalMap() const { return normalMap.Get(); }
    int NumberOfGrains() const { return numberOfGrains; }

    void SetupTextureMaps();
    void SetupGrain(int grainX, int grainY);
    // For reproducible maps (tests, tools); otherwise seeded at random.
    void SeedRandom(uint32_t seed) { random_.seed(seed); }

    // Scene values.
    Platform::Ref<Platform::Texture2D> specularMap;
    Platform::Ref<Platform::Texture2D> normalMap;
    int numberOfGrains = 0;

protected:
    void Awake() override { SetupTextureMaps(); }

private:
    static void ClearTextureMap(Platform::Texture2D* map, Platform::Color color);
    void GenerateGrains();
    void ApplyTextureChanges();
    // Uniform in [-1, 1], both ends included.
    float RandomSigned();

    std::mt19937 random_{std::random_device{}()};
};
