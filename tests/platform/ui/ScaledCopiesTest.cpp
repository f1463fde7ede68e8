// A large stretched picture that stays put is drawn from a copy at its
// screen size: every frame still has the bytes of a whole redraw (which
// samples it), also where a clip cuts it, after its texture changed and when
// the budget allows no copy.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "UIFixture.h"
#include "platform/core/Assets.h"
#include "platform/graphics/RenderTexture.h"
#include "platform/graphics/Sprite.h"
#include "platform/graphics/Texture2D.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/ScaledCopies.h"

using namespace Platform;
using namespace Platform::UI;

namespace {

class ScaledCopiesTest : public UITest::UIFixture {
protected:
    ScaledCopiesTest() {
        ScaledCopies::Clear();
        ScaledCopies::SetBudgetPixels(0);
        Renderer::Install(engine());
        Renderer::SetFullRedraw(false);
        // An odd-sized picture with every texel different, stretched past the screen's edges at odd fractions.
        picture = AssetRegistry::Create<Texture2D>(333, 211, "Picture");
        std::mt19937 rng(5);
        for (auto& p : picture->Pixels()) {
            const uint32_t v = rng();
            p = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), 255};
        }
        picture->Apply();
        picture->wrapMode = TextureWrapMode::Clamp;
        background = &Box("Background", {-13.3f, -7.6f, 1311.7f, 821.1f});
        background->GetComponent<UI::Image>()->sprite = Sprite::Create(picture, {0, 0, 333, 211}, {0.5f, 0.5f});
        // A translucent card that moves over it, so that every frame redraws parts of the picture.
        card = &Box("Card", {200, 150, 301, 203});
        card->GetComponent<UI::Image>()->color = {1, 1, 1, 0.6f};
        Step();
    }
    ~ScaledCopiesTest() override {
        Renderer::SetFullRedraw(false);
        ScaledCopies::SetBudgetPixels(0);
        ScaledCopies::Clear();
    }

    // A frame with the card moved by a fraction of a pixel more than `dx`.
    void MoveCard(float dx) {
        auto* rt = card->rectTransform();
        rt->SetAnchoredPosition(rt->anchoredPosition() + Vector2(dx + 0.37f, 0.5f));
        Step();
    }

    Texture2D* picture = nullptr;
    SceneObject* background = nullptr;
    SceneObject* card = nullptr;
};

TEST_F(ScaledCopiesTest, AStillPictureIsCopiedWithTheBytesOfSamplingIt) {
    const auto before = ScaledCopies::CurrentStats();
    for (int i = 0; i < 12; ++i) {
        MoveCard(23);
        ExpectSameAsWholeRedraw("frame " + std::to_string(i));
    }
    const auto after = ScaledCopies::CurrentStats();
    EXPECT_EQ(after.copies, 1u) << "one copy: the picture";
    EXPECT_EQ(after.keptPixels, 1280 * 800) << "only the part inside the screen is kept";
    EXPECT_GE(after.drawsFromCopies - before.drawsFromCopies, 10u) << "drawn from the copy from the second frame on";
    // Filled only where the card went, not the whole screen.
    EXPECT_LT(after.builtPixels - before.builtPixels, uint64_t(1280 * 800) / 2);
}

TEST_F(ScaledCopiesTest, AChangedTextureIsSampledAgainAndCopiedAnew) {
    for (int i = 0; i < 4; ++i) MoveCard(-31);
    // New texels under the card's path, told as a rectangle.
    for (int y = 40; y < 90; ++y)
        for (int x = 30; x < 140; ++x) picture->SetPixel32(x, y, {uint8_t(x), 255, uint8_t(y), 255});
    picture->Apply(RectInt{30, 40, 110, 50});
    Step();
    ExpectSameAsWholeRedraw("the frame of the change");
    const uint64_t built = ScaledCopies::CurrentStats().builtPixels;
    for (int i = 0; i < 6; ++i) {
        MoveCard(29);
        ExpectSameAsWholeRedraw("after the change, frame " + std::to_string(i));
    }
    EXPECT_GT(ScaledCopies::CurrentStats().builtPixels, built) << "the copy was filled again from the new texels";
    EXPECT_EQ(ScaledCopies::CurrentStats().copies, 1u);
}

TEST_F(ScaledCopiesTest, MasksCutTheCopyLikeTheSampledPicture) {
    // A second stretched picture inside an odd mask, the card going over its edge.
    SceneObject& panel = Box("Panel", {401.5f, 97.25f, 517, 389});
    panel.GetComponent<UI::Image>()->color = Color::Clear();
    panel.AddComponent<RectMask2D>();
    SceneObject& inside = SceneObject::CreateUI("Inside", &panel);
    inside.rectTransform()->SetAnchors({0, 0}, {0, 0});
    inside.rectTransform()->SetPivot({0, 0});
    inside.rectTransform()->SetAnchoredPosition({-60.3f, -41.9f});
    inside.rectTransform()->SetSizeDelta({707.7f, 503.3f});
    auto& raw = inside.AddComponent<RawImage>();
    raw.texture = picture;
    raw.uvRect = Rect(0.9f, 0.05f, -0.75f, 0.9f);  // mirrored, part of the picture
    Step();
    for (int i = 0; i < 14; ++i) {
        MoveCard(37);
        ExpectSameAsWholeRedraw("frame " + std::to_string(i));
    }
    EXPECT_EQ(ScaledCopies::CurrentStats().copies, 2u);
}

TEST_F(ScaledCopiesTest, APictureThatMovesEveryFrameGetsNoCopy) {
    for (int i = 0; i < 8; ++i) {
        auto* rt = background->rectTransform();
        rt->SetAnchoredPosition(rt->anchoredPosition() + Vector2(0.5f, 0));
        MoveCard(11);
        ExpectSameAsWholeRedraw("frame " + std::to_string(i));
    }
    EXPECT_EQ(ScaledCopies::CurrentStats().copies, 0u);
}

TEST_F(ScaledCopiesTest, ABudgetTooSmallForThePictureKeepsNoCopy) {
    ScaledCopies::SetBudgetPixels(1280 * 800 - 1);
    for (int i = 0; i < 6; ++i) {
        MoveCard(17);
        ExpectSameAsWholeRedraw("frame " + std::to_string(i));
    }
    EXPECT_EQ(ScaledCopies::CurrentStats().copies, 0u);
    EXPECT_EQ(ScaledCopies::CurrentStats().keptPixels, 0);
}

}  // namespace
