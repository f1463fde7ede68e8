#pragma once
#include <string>

#include "platform/text/Font.h"
#include "platform/text/TextAnchor.h"
#include "platform/text/TextLayout.h"
#include "platform/ui/Graphic.h"

namespace Platform::UI {

// A label: UTF-8 text in a font, laid out in its rectangle (alignment,
// wrapping, line spacing, best fit between two sizes) and drawn from the
// font's glyph cache at the canvas' pixel size, so it stays crisp at any
// canvas scale. The layout is kept until the text, a setting or the
// rectangle changes. A Shadow or Outline on the same object draws behind it.
class Text : public Graphic {
public:
    Text();

    std::string text;
    Ref<Font> font;  // the default font when empty
    int fontSize = 14;
    FontStyle fontStyle = FontStyle::Normal;
    float lineSpacing = 1.0f;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    bool resizeTextForBestFit = false;
    int resizeTextMinSize = 10;
    int resizeTextMaxSize = 40;

    const std::string& GetText() const { return text; }
    void SetText(std::string value) { text = std::move(value); }

    Font* EffectiveFont() const;
    // The layout for the present values (computed when they changed).
    const TextLayout& Layout();
    // The same at a known canvas scale (drawing knows it; no walk up the tree).
    const TextLayout& Layout(float pixelsPerUnit);
    // The size in force after best fit.
    int ResolvedFontSize() { return Layout().fontSize; }
    float preferredWidth();
    float preferredHeight();
    Vector2 PreferredSize() const override;

    void Draw(const UIDrawContext& context, const Matrix4x4& localToScreen) override;

private:
    TextSettings CurrentSettings() const;
    TextSettings CurrentSettings(float pixelsPerUnit) const;
    void DrawQuads(const UIDrawContext& ctx, const Matrix4x4& m, Vector2 offsetUnits, Color c);

    std::string layoutText_;
    std::u32string codepoints_;
    TextSettings layoutSettings_;
    Ref<Font> layoutFont_;
    TextLayout layout_;
    bool layoutValid_ = false;
};

}  // namespace Platform::UI
