/*
 * Tests a generator that scatters grains over two textures, writing a bright pixel to the specular
 * map and a random tilt to the same pixel of the normal map. Make fills in the component's values
 * and seed, and the tests read the maps once it returns. The maps usually start with a marker
 * colour, so a pixel that was not cleared is noticed.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/scene/SceneObject.h"
#include "regions/RegionTestSupport.h"
#include "regions/SandTextureEffectGenerator.h"
#include "support/EngineFixture.h"

using Platform::Color32;
using Platform::Texture2D;

namespace {

class SandTextureEffectGeneratorTest : public TestSupport::EngineTest {
protected:
    // Scene values in place before creation, as a scene builder sets them.
    SandTextureEffectGenerator& Make(Texture2D* specular, Texture2D* normal, int grains, uint32_t seed = 1) {
        // Stays alive until the return, so the maps, grain count and seed are all set before the
        // scope ends.
        Platform::ConstructionScope scope;
        auto& g = Platform::SceneObject::Create("Sand").AddComponent<SandTextureEffectGenerator>();
        g.specularMap = specular;
        g.normalMap = normal;
        g.numberOfGrains = grains;
        g.SeedRandom(seed);
        return g;
    }
    static Texture2D* Dirty(int w, int h) {
        Texture2D* t = RegionTest::MakeMask(w, h);
        // Differs from black, clear and the grain colour, so a leftover pixel matches none of the
        // expected values.
        for (Color32& c : t->Pixels()) c = Color32(1, 2, 3, 4);
        return t;
    }
    static constexpr Color32 kBlack{0, 0, 0, 255};
    static constexpr Color32 kGrain{204, 204, 204, 51};
    static constexpr Color32 kClear{0, 0, 0, 0};
};

TEST_F(SandTextureEffectGeneratorTest, NoGrainsLeavesBothMapsCleared) {
    Texture2D* specular = Dirty(8, 4);
    Texture2D* normal = Dirty(8, 4);
    // Read before the generator runs; both must grow even without grains, because clearing already
    // changes the textures.
    const uint64_t versions[] = {specular->Version(), normal->Version()};
    Make(specular, normal, 0);
    for (Color32 c : specular->GetPixels32()) EXPECT_EQ(c, kBlack);
    for (Color32 c : normal->GetPixels32()) EXPECT_EQ(c, kClear);
    EXPECT_GT(specular->Version(), versions[0]);
    EXPECT_GT(normal->Version(), versions[1]);
}

TEST_F(SandTextureEffectGeneratorTest, WithoutSpecularMapNoGrainsAtAll) {
    Texture2D* normal = Dirty(8, 8);
    Make(nullptr, normal, 500);
    for (Color32 c : normal->GetPixels32()) EXPECT_EQ(c, kClear);
    Make(nullptr, nullptr, 5);  // nothing to do, nothing breaks
}

TEST_F(SandTextureEffectGeneratorTest, GrainsAreBrightAndTiltedTogether) {
    Texture2D* specular = Dirty(32, 16);
    Texture2D* normal = Dirty(32, 16);
    const int grains = 120;
    Make(specular, normal, grains);
    int bright = 0;
    for (size_t i = 0; i < specular->GetPixels32().size(); ++i) {
        const Color32 s = specular->GetPixels32()[i], n = normal->GetPixels32()[i];
        if (s == kBlack) {
            EXPECT_EQ(n, kClear) << i;
            continue;
        }
        ASSERT_EQ(s, kGrain) << i;
        ++bright;
        // Red and blue stay 0; green and alpha carry y and x of a unit normal
        // with z = -1 before normalising: each within 1/sqrt(2).
        EXPECT_EQ(n.r, 0);
        EXPECT_EQ(n.b, 0);
        // Maps a byte from 0..255 back to -1..1. Half a byte step becomes 1/255 after the
        // doubling, hence the slack. The longest tilt is (1, 1, -1) before normalising, so x * x +
        // y * y reaches at most 2/3.
        const float x = float(n.a) / 255.0f * 2 - 1, y = float(n.g) / 255.0f * 2 - 1;
        EXPECT_LE(std::fabs(x), 0.7072f + 1.0f / 255);
        EXPECT_LE(std::fabs(y), 0.7072f + 1.0f / 255);
        EXPECT_LE(x * x + y * y, 2.0f / 3.0f + 0.01f);
    }
    EXPECT_GT(bright, grains / 2) << "grains land all over the map";
    // Two grains may land on the same pixel, so the count can fall short of 120 but not exceed it.
    EXPECT_LE(bright, grains);
}

TEST_F(SandTextureEffectGeneratorTest, TiltsSpreadOverTheirWholeRange) {
    Texture2D* specular = RegionTest::MakeMask(64, 64);
    Texture2D* normal = RegionTest::MakeMask(64, 64);
    Make(specular, normal, 3000, 9);
    // Started at the opposite ends, so a map without grains would fail the range checks. Alpha 0
    // marks a pixel without a grain, as a tilt gives at least 37.
    int lowest = 255, highest = 0;
    for (Color32 n : normal->GetPixels32())
        if (n.a != 0) lowest = std::min<int>(lowest, n.a), highest = std::max<int>(highest, n.a);
    // 0.5 -/+ 0.5 / sqrt(2): bytes 37 and 218 at the extremes.
    EXPECT_LE(lowest, 45);
    EXPECT_GE(highest, 210);
    EXPECT_GE(lowest, 37);
    EXPECT_LE(highest, 218);
}

TEST_F(SandTextureEffectGeneratorTest, SetupGrainMarksBothMapsAtOnePixel) {
    Texture2D* specular = RegionTest::MakeMask(4, 4);
    Texture2D* normal = RegionTest::MakeMask(4, 4);
    auto& g = Make(specular, normal, 0);
    g.SetupGrain(3, 1);
    EXPECT_EQ(specular->GetPixel32(3, 1), kGrain);
    EXPECT_NE(normal->GetPixel32(3, 1), kClear);
    // The mirrored position must stay black, which would catch x and y being swapped.
    EXPECT_EQ(specular->GetPixel32(1, 3), kBlack);
    EXPECT_EQ(g.SpecularMap(), specular);
    EXPECT_EQ(g.NormalMap(), normal);
    EXPECT_EQ(g.NumberOfGrains(), 0);
}

}  // namespace
