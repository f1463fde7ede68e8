/*
 * Builds one large canvas out of the fixture's boxes, runs a frame so that scaling and layout
 * settle, draws it into an off-screen target and then inspects both the text layouts and single
 * pixels. Panel and Label are the building blocks: the first makes a box with a rounded sprite,
 * the second puts text inside it. Positions are written in canvas units with y going up from the
 * bottom left; the pixel checks multiply them by 1.25 to find the same place in the 1280 x 800
 * target.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "UIFixture.h"
#include "platform/core/Assets.h"
#include "platform/graphics/RenderTexture.h"
#include "platform/graphics/Sprite.h"
#include "platform/graphics/Texture2D.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Outline.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Shadow.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

using namespace Platform;
using namespace Platform::UI;

namespace {

// A screen of widgets and text in the six languages at a canvas scale of
// 1.25, drawn the way the renderer's overlay pass draws it. With
// TIVOLANTI_UI_SNAPSHOT=path set the picture is written there as a PNG.
class CanvasRenderTest : public UITest::UIFixture {
protected:
    // Both axes give the same factor, 1280 / 1024 = 1.25 and 800 / 640 = 1.25, so the halfway
    // match between width and height cannot change it.
    CanvasRenderTest() {
        auto& scaler = canvasObject->AddComponent<CanvasScaler>();
        scaler.uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
        scaler.referenceResolution = {1024, 640};
        scaler.matchWidthOrHeight = 0.5f;
        screen = AssetRegistry::Create<RenderTexture>(1280, 800);
    }
    // A rounded-corner panel sprite made in code: 24 x 24, 8 px corners.
    Sprite* PanelSprite(Color32 fill) {
        Texture2D* t = AssetRegistry::Create<Texture2D>(24, 24);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x) {
                // Distance from the pixel's centre to the centre of the nearest corner circle, per
                // axis. It is zero in the middle strip from 8 to 15, so edges stay straight and
                // only the corners curve.
                const float cx = x < 8 ? 8.0f - (float(x) + 0.5f) : (x >= 16 ? float(x) + 0.5f - 16.0f : 0.0f);
                const float cy = y < 8 ? 8.0f - (float(y) + 0.5f) : (y >= 16 ? float(y) + 0.5f - 16.0f : 0.0f);
                const float d = std::sqrt(cx * cx + cy * cy);
                Color32 c = fill;
                // Coverage with a one-pixel soft edge, which replaces the alpha of the fill. Pixel
                // (0, 0) has d = 10.6 and becomes 0; pixel (2, 2) has d = 7.78, coverage 0.72 and
                // alpha 184; in the centre d is 0 and alpha 255.
                c.a = static_cast<uint8_t>(std::clamp(8.0f - d + 0.5f, 0.0f, 1.0f) * 255.0f);
                t->SetPixel32(x, y, c);
            }
        t->Apply();
        return Sprite::Create(t, {0, 0, 24, 24}, {0.5f, 0.5f});
    }
    // The rectangle is relative to the parent if one is given. Each call makes a texture and
    // sprite of its own, and the returned image belongs to the new scene object.
    UI::Image& Panel(const std::string& name, Rect r, Color32 fill, SceneObject* parent = nullptr) {
        auto& image = *Box(name, r, parent).GetComponent<UI::Image>();
        image.sprite = PanelSprite(fill);
        image.type = UI::Image::Type::Sliced;
        // Equal to the corner radius in PanelSprite, so slicing keeps the corners at their size
        // and stretches only the straight parts.
        image.border = {8, 8, 8, 8};
        return image;
    }
    UI::Text& Label(SceneObject& parent, const std::string& s, int size, TextAnchor align, Color color) {
        auto& o = SceneObject::CreateUI("Label", &parent);
        o.rectTransform()->StretchToParent();
        // On stretched anchors the size delta is added to the parent's size: a 600 x 48 row leaves
        // 584 x 40 for the text.
        o.rectTransform()->SetSizeDelta({-16, -8});
        auto& t = o.AddComponent<UI::Text>();
        t.text = s;
        t.fontSize = size;
        t.alignment = align;
        t.color = color;
        return t;
    }
    RenderTexture* screen = nullptr;
};

// One test for the whole screen, since a single drawn frame serves all the checks at the end.
TEST_F(CanvasRenderTest, WidgetsAndTextInTheSixLanguages) {
    struct Line {
        const char* language;
        const char* text;
    } lines[] = {
        {"English", "Pick a drawing and pour the sand!"},
        {"Italiano", "Scegli un disegno e versa la sabbia! È così"},
        {"Română", "Alege un desen și toarnă nisipul! Țânțar, ăla, îți"},
        {"Français", "Choisis un dessin et verse le sable ! Où ça, Noël"},
        {"Deutsch", "Wähle ein Bild und streue den Sand! Größe, Übung"},
        {"Español", "¿Eliges un dibujo? ¡Echa la arena! Niño, año"},
    };
    // Created first because later siblings are drawn over earlier ones.
    Panel("Background", {12, 12, 1000, 616}, Color32(255, 246, 225, 255));
    std::vector<UI::Text*> labels;
    for (int i = 0; i < 6; ++i) {
        // Rows go down from y = 560 in steps of 56 to 280 for the sixth; with a height of 48 that
        // leaves gaps of 8.
        auto& row = Panel(lines[i].language, {32, 560 - float(i) * 56, 600, 48}, Color32(255, 255, 255, 255));
        auto& t = Label(row.sceneObject(), std::string(lines[i].language) + ": " + lines[i].text, 22,
                        TextAnchor::MiddleLeft, Color(0.2f, 0.2f, 0.3f, 1));
        // Sentences differ in length, so each label may shrink from 22 to as little as 12 to stay
        // in its row. The fits check below depends on this.
        t.resizeTextForBestFit = true;
        t.resizeTextMinSize = 12;
        t.resizeTextMaxSize = 22;
        labels.push_back(&t);
    }
    // A title with an outline and a wrapped, centred paragraph with a shadow.
    auto& titleBox = Box("Title", {660, 540, 330, 70});
    // The box's own image is made invisible, leaving only the outlined text.
    titleBox.GetComponent<UI::Image>()->color = Color::Clear();
    auto& title = Label(titleBox, "Tivolanti", 44, TextAnchor::MiddleCenter, Color(1, 0.85f, 0.2f, 1));
    auto& outline = title.sceneObject().AddComponent<Outline>();
    outline.effectColor = Color(0.45f, 0.2f, 0.05f, 1);
    outline.effectDistance = {2, -2};
    auto& paraBox = Panel("Paragraph", {660, 380, 330, 150}, Color32(120, 180, 230, 255));
    auto& para =
        Label(paraBox.sceneObject(),
              "Peel one area at a time, then pour coloured sand into it. Sand sticks only inside peeled areas.", 18,
              TextAnchor::MiddleCenter, Color::White());
    para.sceneObject().AddComponent<Shadow>().effectColor = Color(0, 0, 0, 0.6f);

    // Buttons, a toggle and an input field.
    auto& play = Panel("Play", {660, 300, 150, 60}, Color32(90, 190, 90, 255));
    play.sceneObject().AddComponent<Button>();
    Label(play.sceneObject(), "Play", 26, TextAnchor::MiddleCenter, Color::White());
    auto& off = Panel("Disabled", {830, 300, 160, 60}, Color32(90, 190, 90, 255));
    off.sceneObject().AddComponent<Button>().interactable = false;
    Label(off.sceneObject(), "Locked", 26, TextAnchor::MiddleCenter, Color::White());
    auto& toggleBox = Panel("Toggle", {660, 225, 56, 56}, Color32(255, 255, 255, 255));
    // Relative to the toggle's 56 x 56 box: 12 + 32 + 12 = 56 centres the mark.
    auto& check = Box("Check", {12, 12, 32, 32}, &toggleBox.sceneObject());
    check.GetComponent<UI::Image>()->color = Color(0.9f, 0.3f, 0.4f, 1);
    auto& toggle = toggleBox.sceneObject().AddComponent<Toggle>();
    toggle.graphic = check.GetComponent<UI::Image>();
    toggle.isOn = true;
    auto& fieldBox = Panel("Field", {730, 225, 260, 56}, Color32(255, 255, 255, 255));
    auto& field = fieldBox.sceneObject().AddComponent<InputField>();
    auto& fieldText = Label(fieldBox.sceneObject(), "", 22, TextAnchor::MiddleLeft, Color(0.1f, 0.1f, 0.1f, 1));
    // The label starts without text and is connected before SetText gives the field its content.
    field.textComponent = &fieldText;
    field.SetText("Ana & Ștefan");

    // A scroll view with a grid of swatches and a clock-hand fill.
    auto& view = Panel("View", {660, 30, 250, 180}, Color32(240, 240, 240, 255));
    view.sceneObject().AddComponent<RectMask2D>();
    auto& scroll = view.sceneObject().AddComponent<ScrollRect>();
    auto& content = SceneObject::CreateUI("Content", &view.sceneObject());
    // Anchored along the view's top edge and hung from a top pivot, so the content is as wide as
    // the view and extends downwards. Its height of 400 exceeds the view's 180, which gives the
    // mask something to cut and the scroll view something to scroll.
    content.rectTransform()->SetAnchors({0, 1}, {1, 1});
    content.rectTransform()->SetPivot({0.5f, 1});
    content.rectTransform()->SetSizeDelta({0, 400});
    auto& grid = content.AddComponent<GridLayoutGroup>();
    // Four columns take 8 + 4 * 50 + 3 * 8 + 8 = 240 units, which fits the view's width of 250.
    grid.cellSize = {50, 50};
    grid.spacing = {8, 8};
    grid.padding = {8, 8, 8, 8};
    grid.constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    grid.constraintCount = 4;
    scroll.content = content.rectTransform();
    const Color32 swatches[] = {{255, 255, 255, 255}, {30, 30, 30, 255},  {255, 150, 190, 255}, {140, 90, 50, 255},
                                {60, 210, 200, 255},  {40, 90, 220, 255}, {60, 180, 70, 255},   {130, 140, 50, 255},
                                {250, 150, 30, 255},  {220, 40, 40, 255}, {250, 220, 40, 255},  {140, 60, 180, 255}};
    // The 10 x 10 rectangles are only starting values; the grid places the swatches in its 50 x 50
    // cells.
    for (int i = 0; i < 12; ++i) Panel("Swatch" + std::to_string(i), {0, 0, 10, 10}, swatches[i], &content);
    auto& timer = Box("Timer", {920, 100, 80, 80});
    auto& fill = *timer.GetComponent<UI::Image>();
    fill.color = Color(0.95f, 0.55f, 0.1f, 1);
    fill.type = UI::Image::Type::Filled;
    fill.fillMethod = UI::Image::FillMethod::Radial360;
    fill.fillOrigin = int(UI::Image::Origin360::Top);
    // 0.7 of a full turn is 252 degrees, starting from the top.
    fill.fillAmount = 0.7f;

    // Scale, layout and text have to be worked out by a frame before DrawAll, and the target has
    // to be created and cleared before it is drawn on.
    Step();
    screen->Create();
    screen->Clear(Color32(70, 70, 90, 255));
    Canvas::DrawAll(*screen);

    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 1.25f);
    // Every label drew glyphs, at the canvas' pixel size, inside its row.
    for (auto* t : labels) {
        const TextLayout& l = t->Layout();
        EXPECT_FALSE(l.quads.empty());
        // The layout's font size is the one best fit chose, not the requested one. At the full 22
        // the product is 27.5, which lround takes to 28.
        EXPECT_EQ(l.pixelSize, int(std::lround(float(l.fontSize) * 1.25f)));
        EXPECT_TRUE(l.fits) << t->text;
    }
    // The first language's row has dark text pixels over its white panel.
    auto px = [&](int x, int y) { return screen->Pixels()[size_t(y) * 1280 + size_t(x)]; };
    int dark = 0;
    // Canvas units 40 to 300 by 560 to 608 become pixels 50 to 374 by 700 to 759, inside the first
    // row. The text's red is 0.2, about 51, and the panel's is 255, so a limit of 100 separates
    // them.
    for (int y = int(560 * 1.25f); y < int(608 * 1.25f); ++y)
        for (int x = int(40 * 1.25f); x < int(300 * 1.25f); ++x) dark += px(x, y).r < 100 ? 1 : 0;
    EXPECT_GT(dark, 300);
    // The grid's fifth swatch lies inside the view; the one below the view is clipped.
    const Color32 inside = px(int((660 + 8 + 25) * 1.25f), int((30 + 180 - 8 - 58 - 25) * 1.25f));
    EXPECT_EQ(inside, Color32(60, 210, 200, 255));

    // The checks above use EXPECT, which does not end the test, so the picture is written even
    // when one of them fails.
    if (const char* path = std::getenv("TIVOLANTI_UI_SNAPSHOT")) {
        Texture2D* picture = AssetRegistry::Create<Texture2D>(1280, 800);
        picture->SetPixels32(screen->Pixels());
        std::vector<uint8_t> png = picture->EncodeToPNG();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), long(png.size()));
    }
}

}  // namespace
