// The user interface redraws only what changed, with the pixels of a whole redraw.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "UIFixture.h"
#include "platform/core/Assets.h"
#include "platform/graphics/RenderTexture.h"
#include "platform/graphics/Sprite.h"
#include "platform/graphics/Texture2D.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/Shadow.h"
#include "platform/ui/Text.h"

using namespace Platform;
using namespace Platform::UI;

namespace {

// Adds up the areas of the last frame's damage rectangles, widened to 64 bits before multiplying.
// Overlapping rectangles would count twice.
int64_t DrawnPixels() {
    int64_t n = 0;
    for (const RectInt& r : Renderer::ScreenDamage()) n += int64_t(r.width) * r.height;
    return n;
}

// Sets up a masked, grouped panel with a translucent button and a label, plus a raw image apart
// from it, so that a change can come from a graphic, a parent or a texture. Tests alter one thing,
// step a frame and look at the damage reported by Renderer.
class DamageTrackingTest : public UITest::UIFixture {
protected:
    DamageTrackingTest() {
        Renderer::Install(engine());
        // The setting is shared by the whole Renderer, so it is set here and again in the
        // destructor. With full redraws on, the area limits in these tests would mean nothing.
        Renderer::SetFullRedraw(false);
        panel = &Box("Panel", {100, 100, 400, 300});
        panel->GetComponent<UI::Image>()->color = {0.9f, 0.9f, 0.8f, 1};
        group = &panel->AddComponent<CanvasGroup>();
        panel->AddComponent<RectMask2D>();
        button = &Box("Button", {50, 50, 200, 80}, panel);
        button->GetComponent<UI::Image>()->color = {0.2f, 0.5f, 0.9f, 0.8f};
        label = &SceneObject::CreateUI("Label", button);
        auto* lrt = label->rectTransform();
        lrt->SetAnchors({0, 0}, {1, 1});
        lrt->SetSizeDelta({0, 0});
        text = &label->AddComponent<Text>();
        text->text = "Sand";
        text->fontSize = 28;
        text->alignment = TextAnchor::MiddleCenter;
        picture = AssetRegistry::Create<Texture2D>(64, 64, "Picture");
        // The pixels are written directly, so Apply has to follow to make the texture's new
        // content count.
        for (auto& p : picture->Pixels()) p = {250, 120, 30, 255};
        picture->Apply();
        SceneObject& raw = Box("Raw", {700, 300, 256, 256});
        // Box comes with an Image; it is destroyed at once so that the RawImage is the object's
        // only graphic.
        Object::DestroyImmediate(raw.GetComponent<UI::Image>());
        rawImage = &raw.AddComponent<RawImage>();
        rawImage->texture = picture;
        // The first frames draw the new scene. Running them here leaves a settled screen, so later
        // damage comes from the test's own change.
        Step();
        Step();
    }
    ~DamageTrackingTest() override { Renderer::SetFullRedraw(false); }


    SceneObject *panel = nullptr, *button = nullptr, *label = nullptr;
    CanvasGroup* group = nullptr;
    Text* text = nullptr;
    Texture2D* picture = nullptr;
    RawImage* rawImage = nullptr;
};

TEST_F(DamageTrackingTest, AnUnchangedScreenDrawsNothing) {
    Step();
    EXPECT_FALSE(Renderer::ScreenChanged());
    EXPECT_EQ(DrawnPixels(), 0);
}

TEST_F(DamageTrackingTest, AColourChangeRedrawsOnlyThatGraphic) {
    button->GetComponent<UI::Image>()->color = {0.9f, 0.2f, 0.2f, 1};
    Step();
    EXPECT_TRUE(Renderer::ScreenChanged());
    EXPECT_GE(DrawnPixels(), 200 * 80);
    // The button covers 200 x 80 = 16,000 pixels. The upper limit allows two extra pixels on each
    // side, 17,136 in all, far less than the 400 x 300 panel behind it.
    EXPECT_LE(DrawnPixels(), 204 * 84);
    ExpectSameAsWholeRedraw("colour");
}

TEST_F(DamageTrackingTest, AWrittenTextureRectangleRedrawsWhereItShows) {
    // 64 texels on 256 pixels: 4 texels show as 16 pixels (and the filter's neighbours).
    for (int y = 10; y < 14; ++y)
        for (int x = 20; x < 24; ++x) picture->SetPixel32(x, y, {0, 0, 255, 255});
    // Names only the written rectangle as x, y, width and height, matching the loops above; this
    // is what lets the damage stay smaller than the whole image.
    picture->Apply({20, 10, 4, 4});
    Step();
    EXPECT_GE(DrawnPixels(), 16 * 16);
    // Six pixels of margin on each side of the 16 x 16 patch, or one and a half texels at four
    // pixels a texel.
    EXPECT_LE(DrawnPixels(), 28 * 28);
    ExpectSameAsWholeRedraw("texture rectangle");
}

// The changes are cumulative: each starts from the screen the previous one left, so their order is
// part of the test.
TEST_F(DamageTrackingTest, EveryKindOfChangeMatchesAWholeRedraw) {
    Texture2D* spriteTexture = AssetRegistry::Create<Texture2D>(16, 16, "Icon");
    // An alpha of 200 lets the background show through, so redrawing the icon without what lies
    // beneath would give different pixels.
    for (int i = 0; i < 256; ++i) spriteTexture->Pixels()[size_t(i)] = {uint8_t(i), 200, uint8_t(255 - i), 200};
    spriteTexture->Apply();
    struct Change {
        const char* what;
        std::function<void()> apply;
        // Number of frames to run and compare after the change; more than one only for changes
        // that play out over time.
        int frames = 1;
    };
    const std::vector<Change> changes = {
        {"text", [&] { text->text = "Sand art"; }},
        {"text colour",
         [&] {
             text->color = {0.1f, 0.1f, 0.1f, 1};
         }},
        {"shadow", [&] { label->AddComponent<Shadow>(); }},
        {"sprite",
         [&] {
             button->GetComponent<UI::Image>()->sprite = Sprite::Create(spriteTexture, {0, 0, 16, 16}, {0.5f, 0.5f});
         }},
        {"moved",
         [&] {
             // A move must repair both places: the one the button left and the one it now covers.
             button->rectTransform()->SetAnchoredPosition({120, 90});
         }},
        {"moved half out of the mask",
         [&] {
             // The 200 x 80 button now spans x 300 to 500 and y 250 to 330 in a panel of 400 x
             // 300, so the mask cuts it on two sides.
             button->rectTransform()->SetAnchoredPosition({300, 250});
         }},
        {"mask shrinks",
         [&] {
             // The button itself does not change here; only the edge that clips it moves.
             panel->rectTransform()->SetSizeDelta({350, 280});
         }},
        {"turned", [&] { button->transform().SetLocalRotation(EulerDegrees(0, 0, 20)); }},
        {"group alpha", [&] { group->alpha = 0.4f; }},
        {"group hidden", [&] { group->alpha = 0; }},
        {"group shown", [&] { group->alpha = 1; }},
        {"fading tint",
         [&] {
             button->GetComponent<UI::Image>()->CrossFadeColor({1, 0.3f, 0.3f, 1}, 0.2f, true, true);
         },
         20},
        {"new on top",
         [&] {
             Box("Cover", {150, 150, 500, 100}).GetComponent<UI::Image>()->color = {0, 0, 0, 0.3f};
         }},
        {"reordered", [&] { panel->SetAsLastSibling(); }},
        {"deactivated", [&] { button->SetActive(false); }},
        {"activated", [&] { button->SetActive(true); }},
        {"raw image swapped", [&] { rawImage->texture = spriteTexture; }},
        {"raw image uv", [&] { rawImage->uvRect = Rect(0.25f, 0.25f, 0.5f, 0.5f); }},
        {"raw image texture written",
         [&] {
             // By now the button's sprite and the raw image both use this texture, so one written
             // texel shows in two places.
             spriteTexture->SetPixel32(8, 8, {0, 0, 0, 255});
             spriteTexture->Apply({8, 8, 1, 1});
         }},
        {"destroyed", [&] { Object::DestroyImmediate(panel); }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        c.apply();
        for (int i = 0; i < c.frames; ++i) {
            Step();
            ExpectSameAsWholeRedraw(c.what);
        }
    }
    // One more frame without a change must report no damage, which also shows that the finished
    // fade no longer causes redraws.
    Step();
    EXPECT_FALSE(Renderer::ScreenChanged()) << "everything settled";
}

}  // namespace
