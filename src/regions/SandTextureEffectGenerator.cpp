/*
 * Clears two textures, then draws random positions and writes a grain at the same spot in both,
 * applying the changes once at the end. Either map may be missing, but without the specular one no
 * grains are drawn, because its size sets the range of positions.
 */
#include "regions/SandTextureEffectGenerator.h"

#include <algorithm>

void SandTextureEffectGenerator::SetupTextureMaps() {
    ClearTextureMap(specularMap.Get(), SpecularMapClearColor);
    ClearTextureMap(normalMap.Get(), NormalMapClearColor);
    GenerateGrains();
    ApplyTextureChanges();
}

void SandTextureEffectGenerator::ClearTextureMap(Platform::Texture2D* map, Platform::Color color) {
    if (!map) return;
    std::span<Platform::Color32> pixels = map->Pixels();
    std::fill(pixels.begin(), pixels.end(), color.ToColor32());
}

void SandTextureEffectGenerator::GenerateGrains() {
    const Platform::Texture2D* specular = specularMap.Get();
    if (!specular) return;
    std::uniform_int_distribution<int> x(0, specular->width() - 1), y(0, specular->height() - 1);
    for (int i = 0; i < numberOfGrains; ++i) {
        const int grainX = x(random_);
        const int grainY = y(random_);
        SetupGrain(grainX, grainY);
    }
}

void SandTextureEffectGenerator::SetupGrain(int grainX, int grainY) {
    if (Platform::Texture2D* specular = specularMap.Get()) specular->SetPixel(grainX, grainY, SpecularMapFilledColor);
    if (Platform::Texture2D* normal = normalMap.Get()) {
        const float a = RandomSigned();
        const float b = RandomSigned();
        // The fixed z of -1 rules out a zero-length vector. Components are moved from [-1, 1] to
        // [0, 1]: a = 1, b = 0 gives alpha of about 0.854 and green 0.5.
        const Platform::Vector3 n = glm::normalize(Platform::Vector3(a, b, -1.0f));
        normal->SetPixel(grainX, grainY, Platform::Color(0, n.y * 0.5f + 0.5f, 0, n.x * 0.5f + 0.5f));
    }
}

void SandTextureEffectGenerator::ApplyTextureChanges() {
    if (Platform::Texture2D* specular = specularMap.Get()) specular->Apply();
    if (Platform::Texture2D* normal = normalMap.Get()) normal->Apply();
}

float SandTextureEffectGenerator::RandomSigned() {
    // A float holds every integer up to 2^24 exactly, so k = 0 gives -1, k = 2^23 gives 0 and k =
    // steps gives 1.
    constexpr uint32_t steps = 1u << 24;
    const uint32_t k = std::uniform_int_distribution<uint32_t>(0, steps)(random_);
    return -1.0f + 2.0f * float(k) / float(steps);
}
