/*
 * Computes brush and grain textures pixel by pixel from hashed coordinates, with no random state,
 * so a result depends only on size and seed. Hash gives independent values per lattice point and
 * ValueNoise blends them into soft clumps. The brushes combine both with a distance from the
 * centre, while the grain texture stores them in separate channels.
 */
#include "painting/SandBrushTextures.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "painting/PixelHash.h"
#include "platform/core/Assets.h"
#include "platform/core/Math.h"
#include "platform/graphics/Texture2D.h"

using namespace Platform;

namespace {

using PixelHash::Mix;

// Uniform in [0, 1) for a lattice point and seed.
float Hash(int x, int y, uint32_t seed) {
    // The y part is mixed before it meets x, so points that swap or share coordinates do not form
    // visible patterns.
    const uint32_t h = Mix(static_cast<uint32_t>(x) * 0x9E3779B1U ^ Mix(static_cast<uint32_t>(y) * 0x85EBCA6BU + seed));
    // The upper 24 bits fit a float exactly, so the largest result is 16777215 / 16777216 and
    // rounding cannot bring it up to 1.
    return static_cast<float>(h >> 8) * (1.0f / 16777216.0f);
}

float Smooth(float t) { return t * t * (3 - 2 * t); }

// Value noise with a lattice of `cell` pixels, wrapping every `period` cells.
float ValueNoise(float x, float y, float cell, int period, uint32_t seed) {
    const float fx = x / cell, fy = y / cell;
    const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
    const float tx = Smooth(fx - static_cast<float>(ix)), ty = Smooth(fy - static_cast<float>(iy));
    auto at = [&](int i, int j) {
        // The second modulo handles negative cells: with period 4, cell -1 becomes 3.
        if (period > 0) i = ((i % period) + period) % period, j = ((j % period) + period) % period;
        return Hash(i, j, seed);
    };
    const float a = at(ix, iy), b = at(ix + 1, iy), c = at(ix, iy + 1), d = at(ix + 1, iy + 1);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

uint8_t Byte(float v) { return static_cast<uint8_t>(std::lround(Mathf::Clamp01(v) * 255.0f)); }

}  // namespace

Texture2D* SandBrushTextures::CreateBrush(int size, uint32_t seed) {
    size = std::max(8, size);
    auto* texture = AssetRegistry::Create<Texture2D>(size, size, "SandBrush" + std::to_string(seed));
    texture->filterMode = FilterMode::Bilinear;
    texture->wrapMode = TextureWrapMode::Clamp;
    // A wobbly outline: a few random harmonics around the circle.
    float amplitude[4], phase[4];
    for (int k = 0; k < 4; ++k) {
        amplitude[k] = 0.035f + 0.05f * Hash(k, 1, seed);
        phase[k] = 6.2831853f * Hash(k, 2, seed);
    }
    const float n = static_cast<float>(size);
    std::span<Color32> pixels = texture->Pixels();
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            Color32& p = pixels[static_cast<size_t>(y) * size + x];
            p = {255, 255, 255, 0};
            if (x == 0 || y == 0 || x == size - 1 || y == size - 1) continue;
            const float dx = (static_cast<float>(x) + 0.5f) / n - 0.5f, dy = (static_cast<float>(y) + 0.5f) / n - 0.5f;
            const float r = std::sqrt(dx * dx + dy * dy) * 2.0f;
            const float theta = std::atan2(dy, dx);
            float edge = 0.74f;
            // The whole-number frequencies 2 to 5 make the outline close without a step where
            // theta jumps from pi to -pi.
            for (int k = 0; k < 4; ++k) edge += amplitude[k] * std::sin(static_cast<float>(k + 2) * theta + phase[k]);
            // The four waves could together push the edge beyond 1, the middle of the texture's
            // sides; the cap holds the outline inside.
            edge = std::min(edge, 0.93f);
            const float clump = ValueNoise(static_cast<float>(x), static_cast<float>(y), n / 9.0f, 0, seed ^ 0xA5A5U);
            const float grain = Hash(x, y, seed ^ 0x5EEDU);
            // Dense core, soft edge, uneven clumps.
            float density = Mathf::Clamp01((edge - r) / (edge * 0.6f));
            // The clump factor runs from 0.7 to 1.15, so the density may exceed 1 here; Byte
            // clamps the final alpha.
            density = Smooth(density) * (0.7f + 0.45f * clump);
            float alpha = density * (0.5f + 0.5f * grain);
            // Loose grains beyond the edge.
            const float fringe = Mathf::Clamp01(1.0f - std::fabs(r - edge) / 0.22f);
            // The chance of a loose grain is 22 percent at the edge and falls to zero 0.22 away
            // from it; at a distance of 0.11 it is 11 percent. Taking the larger alpha keeps a
            // grain from thinning denser sand.
            if (r < 0.98f && grain > 1.0f - 0.22f * fringe)
                alpha = std::max(alpha, 0.55f + 0.4f * Hash(x, y, seed ^ 7));
            p.a = Byte(alpha);
        }
    texture->Apply();
    return texture;
}

std::vector<Texture2D*> SandBrushTextures::CreateBrushSet(int count, int size, uint32_t seed) {
    std::vector<Texture2D*> set;
    // Mix maps different inputs to different outputs, so neighbouring indices get distinct,
    // unrelated seeds. A count of 0 or less gives an empty set.
    for (int i = 0; i < count; ++i) set.push_back(CreateBrush(size, Mix(seed + static_cast<uint32_t>(i))));
    return set;
}

Texture2D* SandBrushTextures::CreateGrainTexture(int size, uint32_t seed) {
    size = std::max(8, size);
    auto* texture = AssetRegistry::Create<Texture2D>(size, size, "SandGrain" + std::to_string(seed));
    texture->filterMode = FilterMode::Point;
    texture->wrapMode = TextureWrapMode::Repeat;
    std::span<Color32> pixels = texture->Pixels();
    // The noise must wrap after a whole number of cells to repeat without a seam: size 10 gives 2
    // cells of 5 pixels.
    const int cells = std::max(1, size / 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Grains of one or two pixels: a pixel's own value leans on its 2 x 2 block.
            const float own = Hash(x, y, seed), block = Hash(x / 2, y / 2, seed ^ 0xB10CU);
            // The weights add up to 1, which keeps the blend in the range of the two hashes.
            const float fine = 0.55f * own + 0.45f * block;
            const float coarse = ValueNoise(static_cast<float>(x), static_cast<float>(y),
                                            static_cast<float>(size) / cells, cells, seed ^ 0xC0A5U);
            pixels[static_cast<size_t>(y) * size + x] = {Byte(fine), Byte(coarse), 0, 255};
        }
    texture->Apply();
    return texture;
}
