#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/graphics/Sprite.h"
#include "platform/scene/Component.h"
#include "platform/scene/SceneObject.h"
#include "platform/text/TextAnchor.h"
#include "shell/ApplicationStatesConfig.h"

namespace Platform::UI {
class Button;
class CanvasScaler;
class Image;
class Text;
}  // namespace Platform::UI

namespace Tivolanti::UI {
class NavigationBarController;
class CanvasRoot;
class PopupController;
}  // namespace Tivolanti::UI

// The look shared by the shell's screens: palette, rounded cards, labels,
// icon buttons, the navigation bar, the popups and the screen canvas.
namespace Tivolanti::Scenes::Shell {

constexpr Platform::Color Hex(uint32_t rgb, float alpha = 1.0f) {
    return {float((rgb >> 16) & 0xff) / 255.0f, float((rgb >> 8) & 0xff) / 255.0f, float(rgb & 0xff) / 255.0f, alpha};
}
inline constexpr Platform::Color Ink = Hex(0x4a3a6a);
inline constexpr Platform::Color SoftInk = Hex(0x7b6d96);
inline constexpr Platform::Color CardWhite = Hex(0xffffff, 0.96f);
inline constexpr Platform::Color Pink = Hex(0xf06292);
inline constexpr Platform::Color Blue = Hex(0x42a5f5);
inline constexpr Platform::Color Orange = Hex(0xffa12b);
inline constexpr Platform::Color Green = Hex(0x5cc15f);
inline constexpr Platform::Color Yellow = Hex(0xffd54f);
inline constexpr Platform::Color Purple = Hex(0xab6fd6);
inline constexpr Platform::Color Turquoise = Hex(0x26c6da);

inline constexpr Platform::Vector2 TopLeft{0, 1};
inline constexpr Platform::Vector2 TopCenter{0.5f, 1};
inline constexpr Platform::Vector2 TopRight{1, 1};
inline constexpr Platform::Vector2 Center{0.5f, 0.5f};
inline constexpr Platform::Vector2 BottomCenter{0.5f, 0};
inline constexpr Platform::Vector2 BottomLeft{0, 0};
inline constexpr Platform::Vector2 BottomRight{1, 0};

Platform::Sprite* RoundedSprite();
Platform::Sprite* CircleSprite();
// A sprite of a whole content texture ("ui/buttons/back"); none when missing.
Platform::Sprite* UiSprite(const std::string& path);

Platform::SceneObject& Place(Platform::SceneObject& o, Platform::Vector2 anchor, Platform::Vector2 position,
                             Platform::Vector2 size);
Platform::UI::Image& Card(Platform::SceneObject& parent, const std::string& name, Platform::Color color,
                          Platform::Vector2 anchor, Platform::Vector2 position, Platform::Vector2 size,
                          float corner = 24, bool shadow = true);
Platform::UI::Text& Label(Platform::SceneObject& parent, const std::string& name, const std::string& text, int size,
                          Platform::Color color, Platform::TextAnchor alignment, Platform::Vector2 anchor,
                          Platform::Vector2 position, Platform::Vector2 box, bool bold = false);
// A round button with a content icon (a coloured disc with a letter when the icon is missing).
Platform::UI::Button& IconButton(Platform::SceneObject& parent, const std::string& name, const std::string& icon,
                                 Platform::Color fallback, const std::string& fallbackLetter, Platform::Vector2 anchor,
                                 Platform::Vector2 position, float size, std::function<void()> onClick);
// A rounded button with a label.
Platform::UI::Button& PillButton(Platform::SceneObject& parent, const std::string& name, const std::string& label,
                                 Platform::Color color, Platform::Vector2 anchor, Platform::Vector2 position,
                                 Platform::Vector2 size, int fontSize, std::function<void()> onClick,
                                 Platform::UI::Text** labelOut = nullptr);
// A gentle breathing scale. It settles once the screen is left alone
// (InputSystem::LeftAlone: nothing is drawn and the machine sleeps) and
// starts again with the next touch, move or key.
void Breathe(Platform::SceneObject& o, float amount, float seconds);

// Landscape screens are designed for 1280 x 800; an upright screen gets a
// narrower, taller design so the big buttons can sit two by two and every
// popup keeps its width.
inline constexpr Platform::Vector2 LandscapeReference{1280, 800};
inline constexpr Platform::Vector2 PortraitReference{840, 1120};

// Lays a shell canvas out again whenever the screen changes size: the
// scaler's reference (landscape or portrait, Expand so the whole design shows)
// and each arrangement given the shape and the canvas size in its units.
class ShellLayout : public Platform::Component {
public:
    using Arrangement = std::function<void(bool portrait, Platform::Vector2 canvasSize)>;
    Platform::Ref<Platform::UI::CanvasScaler> scaler;

    void Add(Arrangement arrangement);
    void Apply();
    bool Portrait() const { return portrait_; }

protected:
    void Update() override;

private:
    std::vector<Arrangement> arrangements_;
    Platform::Vector2Int laidOut_{-1, -1};
    bool portrait_ = false;
};

// The canvas' layout component (every ScreenCanvas has one).
ShellLayout& LayoutOf(Platform::SceneObject& canvas);
// Re-places a child of a layout-arranged screen (anchor and pivot together, as Place does).
void Replace(Platform::SceneObject& o, Platform::Vector2 anchor, Platform::Vector2 position, Platform::Vector2 size);

// The screen canvas (landscape 1280 x 800 reference, portrait 840 x 1120) with its event system; sortingOrder orders canvases.
Platform::SceneObject& ScreenCanvas(const std::string& name, int sortingOrder = 0);
// The full-screen desert background behind a screen.
void Background(Platform::SceneObject& canvas, const std::string& texture = "ui/backgrounds/menu_landscape");
// A screen's content holder with its entry (and, backward, exit) animation, added to the root.
Platform::SceneObject& AnimatedContent(Platform::SceneObject& canvas, UI::CanvasRoot& root);

struct NavigationBarOptions {
    Application::SceneCategory backScene = Application::SceneCategory::None;
    bool homeButton = false;
    std::string titleKey;
    Platform::Color titleColor = Hex(0xffffff, 0.92f);
    std::string helpChapter;
};
// The navigation bar on its own canvas above the screen, with the menu
// foldout (music, help, update), the gate, the audio popup and the sandbox field.
UI::NavigationBarController& NavigationBar(const NavigationBarOptions& options);

// Template names of the shared popups.
inline constexpr const char* AlertPopupTemplate = "Shell/AlertPopup";
inline constexpr const char* InfoPopupTemplate = "Shell/InfoPopup";
void RegisterShellTemplates();

// A closed popup below parent: full-screen dim, a card of the size, fades and scales in.
// Returns the card; the popup controller is on the returned card's parent.
template <class PopupType>
PopupType& Popup(Platform::SceneObject& parent, const std::string& name, Platform::Vector2 cardSize,
                 Platform::SceneObject** cardOut);

// The privacy question as a popup over the screen (shown only until answered).
void ConsentPopup(Platform::SceneObject& parent, UI::NavigationBarController* bar);

}  // namespace Tivolanti::Scenes::Shell
