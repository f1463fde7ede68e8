/*
 * Draws interface images into an offscreen 1280 x 800 target and judges them by the pixels that
 * come out. A test sets up its objects, calls Render, which clears the target and draws the
 * canvases, and then reads single pixels with At or counts red ones with RedIn. A changed property
 * shows up in the pixels after the next Render, so tests that try several values render again for
 * each. Row 0 is the bottom of the screen, as in the interface's own coordinates.
 */
#include <gtest/gtest.h>

#include "UIFixture.h"
#include "platform/core/Assets.h"
#include "platform/graphics/RenderTexture.h"
#include "platform/graphics/Sprite.h"
#include "platform/graphics/Texture2D.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectMask2D.h"

using namespace Platform;
using namespace Platform::UI;

namespace {

class ImageTest : public UITest::UIFixture {
protected:
    ImageTest() { screen = AssetRegistry::Create<RenderTexture>(1280, 800); }
    void Render() {
        screen->Create();
        // Without the clear, red from an earlier Render would remain and a fill or alpha of 0
        // would still count as drawn. Black also gives the half-transparent test a known
        // background.
        screen->Clear(Color32(0, 0, 0, 255));
        Canvas::DrawAll(*screen);
    }
    Color32 At(int x, int y) const { return screen->Pixels()[size_t(y) * 1280 + size_t(x)]; }
    // Red pixels inside a rectangle.
    int RedIn(RectInt r) const {
        // Half-transparent red over black lies right at the threshold of 128, so fading is checked
        // with At instead. The right and top edges of the rectangle are exclusive.
        int n = 0;
        for (int y = r.y; y < r.yMax(); ++y)
            for (int x = r.x; x < r.xMax(); ++x) n += At(x, y).r > 128 ? 1 : 0;
        return n;
    }
    UI::Image& RedImage(Rect r) {
        auto& image = *Box("Image", r).GetComponent<UI::Image>();
        image.color = Color::Red();
        return image;
    }
    RenderTexture* screen = nullptr;
};

TEST_F(ImageTest, FillAmountsCoverTheirShare) {
    using FM = UI::Image::FillMethod;
    struct Case {
        const char* name;
        FM method;
        // The meaning depends on the method: 1 is the right for horizontal but the top for
        // vertical, and for radial fills 0 is the bottom and 2 the top.
        int origin;
        bool clockwise;
        float amount;
        // The radial cases stay 5 pixels clear of the dividing lines through the centre at 200,
        // where edge pixels may fall on either side.
        RectInt fullPart;   // all red
        RectInt emptyPart;  // no red
        float share;        // of the 200 x 200 image
    } cases[] = {
        {"horizontal from the left", FM::Horizontal, 0, true, 0.25f, {100, 100, 50, 200}, {150, 100, 150, 200}, 0.25f},
        {"horizontal from the right", FM::Horizontal, 1, true, 0.5f, {200, 100, 100, 200}, {100, 100, 100, 200}, 0.5f},
        {"vertical from the top", FM::Vertical, 1, true, 0.25f, {100, 250, 200, 50}, {100, 100, 200, 150}, 0.25f},
        // Clock hand from the top, clockwise: a quarter is the upper-right quadrant.
        {"radial quarter", FM::Radial360, 2, true, 0.25f, {205, 205, 90, 90}, {100, 100, 95, 200}, 0.25f},
        {"radial half anticlockwise", FM::Radial360, 2, false, 0.5f, {100, 100, 95, 200}, {205, 100, 95, 200}, 0.5f},
        {"radial three quarters", FM::Radial360, 0, true, 0.75f, {100, 100, 95, 200}, {205, 100, 90, 95}, 0.75f},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        UI::Image& image = RedImage({100, 100, 200, 200});
        image.type = UI::Image::Type::Filled;
        image.fillMethod = c.method;
        image.fillOrigin = c.origin;
        image.fillClockwise = c.clockwise;
        image.fillAmount = c.amount;
        Render();
        EXPECT_EQ(RedIn(c.fullPart), c.fullPart.width * c.fullPart.height);
        EXPECT_EQ(RedIn(c.emptyPart), 0);
        EXPECT_NEAR(float(RedIn({100, 100, 200, 200})) / 40000.0f, c.share, 0.01f);
        EXPECT_EQ(RedIn({0, 0, 100, 800}), 0);  // nothing outside
        // The next case draws in the same place, so a leftover image would put red into its empty
        // part.
        Object::DestroyImmediate(&image.sceneObject());
    }
}

TEST_F(ImageTest, EmptyAndFullFills) {
    UI::Image& image = RedImage({100, 100, 200, 200});
    image.type = UI::Image::Type::Filled;
    image.fillAmount = 0;
    Render();
    EXPECT_EQ(RedIn({100, 100, 200, 200}), 0);
    image.fillAmount = 1;
    Render();
    EXPECT_EQ(RedIn({100, 100, 200, 200}), 40000);
}

TEST_F(ImageTest, SlicedKeepsTheCornersAndStretchesTheMiddle) {
    // A 30 x 30 sprite: a 10-pixel green frame around a blue centre.
    Texture2D* tex = AssetRegistry::Create<Texture2D>(30, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            const bool frame = x < 10 || y < 10 || x >= 20 || y >= 20;
            tex->SetPixel32(x, y, frame ? Color32(0, 255, 0, 255) : Color32(0, 0, 255, 255));
        }
    tex->Apply();
    // Filtering between texels would blend green and blue along the frame and blur the edges
    // tested below.
    tex->filterMode = FilterMode::Point;
    Sprite* sprite = Sprite::Create(tex, {0, 0, 30, 30}, {0.5f, 0.5f});
    auto& image = *Box("Panel", {100, 100, 300, 200}).GetComponent<UI::Image>();
    image.sprite = sprite;
    image.type = UI::Image::Type::Sliced;
    image.border = {10, 10, 10, 10};
    Render();
    auto green = [&](int x, int y) { return At(x, y).g > 200 && At(x, y).b < 50; };
    auto blue = [&](int x, int y) { return At(x, y).b > 200 && At(x, y).g < 50; };
    EXPECT_TRUE(green(101, 101));
    EXPECT_TRUE(green(108, 150));  // the left edge stays 10 px wide
    // This tells slicing from plain stretching: stretched tenfold, x 111 would show texel 1, which
    // is still green.
    EXPECT_TRUE(blue(111, 150));
    EXPECT_TRUE(blue(388, 288));
    EXPECT_TRUE(green(391, 291));
    EXPECT_TRUE(green(250, 295));
    EXPECT_TRUE(blue(250, 200));
    image.fillCenter = false;
    Render();
    EXPECT_EQ(At(250, 200), Color32(0, 0, 0, 255));
}

TEST_F(ImageTest, PreserveAspectFitsTheSpriteInside) {
    Texture2D* tex = AssetRegistry::Create<Texture2D>(20, 10);
    for (auto& p : tex->Pixels()) p = Color32(255, 0, 0, 255);
    tex->Apply();
    auto& image = *Box("Wide", {100, 100, 100, 100}).GetComponent<UI::Image>();
    image.sprite = Sprite::Create(tex, {0, 0, 20, 10}, {0.5f, 0.5f});
    image.preserveAspect = true;
    Render();
    // A 2:1 sprite in a 100 x 100 box becomes 100 x 50. The second count finds all of it in rows
    // 125 to 174, so it is centred.
    EXPECT_EQ(RedIn({100, 100, 100, 100}), 100 * 50);
    EXPECT_EQ(RedIn({100, 125, 100, 50}), 100 * 50);
}

TEST_F(ImageTest, GroupsFadeAndMasksClip) {
    auto& panel = Box("Panel", {100, 100, 100, 100});
    panel.GetComponent<UI::Image>()->color = Color::Clear();
    panel.AddComponent<RectMask2D>();
    // The child covers 50 to 350 on screen both ways, and the mask leaves the panel's 100 to 200.
    // The panel's own image is clear, so the red counted is the child's.
    auto& child = Box("Child", {-50, -50, 300, 300}, &panel);
    child.GetComponent<UI::Image>()->color = Color::Red();
    Render();
    EXPECT_EQ(RedIn({0, 0, 400, 400}), 100 * 100);
    auto& group = panel.AddComponent<CanvasGroup>();
    group.alpha = 0.5f;
    Render();
    // The group sits on the panel but fades the child too: 255 * 0.5 over black is about 128.
    EXPECT_NEAR(At(150, 150).r, 128, 2);
    group.alpha = 0;
    Render();
    EXPECT_EQ(RedIn({0, 0, 400, 400}), 0);
}

TEST_F(ImageTest, RawImageShowsItsUvRect) {
    Texture2D* tex = AssetRegistry::Create<Texture2D>(2, 1);
    tex->SetPixel32(0, 0, Color32(255, 0, 0, 255));
    tex->SetPixel32(1, 0, Color32(0, 0, 255, 255));
    tex->filterMode = FilterMode::Point;
    tex->Apply();
    auto& o = SceneObject::CreateUI("Raw", canvasObject);
    o.rectTransform()->Place({0, 0}, {100, 100}, {100, 100});
    auto& raw = o.AddComponent<RawImage>();
    raw.texture = tex;
    raw.uvRect = {0.5f, 0, 0.5f, 1};  // the right (blue) half only
    Render();
    EXPECT_EQ(RedIn({100, 100, 100, 100}), 0);
    EXPECT_GT(At(150, 150).b, 200);
}

TEST_F(ImageTest, ARotatedImageIsDrawnTurned) {
    auto& image = RedImage({500, 300, 200, 40});
    image.rectTransform()->SetPivot({0.5f, 0.5f});
    // With the pivot in the middle, this keeps the centre at (600, 320). A quarter turn then
    // covers x 580 to 620 and y 220 to 420, so (690, 320), inside the unturned image, must be
    // black.
    image.rectTransform()->SetAnchoredPosition({600, 320});
    image.transform().SetLocalEulerAngles({0, 0, 90});
    Render();
    EXPECT_GT(At(600, 400).r, 128);  // now tall
    EXPECT_EQ(At(690, 320).r, 0);
}

}  // namespace
