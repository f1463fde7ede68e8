#pragma once
#include <initializer_list>

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/input/Cursor.h"

namespace Platform {
class Texture2D;
}

// A pointer cursor: a picture tinted with a colour and its hot spot,
// installed only on devices with a mouse (a touch screen shows no pointer).
// The drawing screen tints one picture with every pen; the maker and the
// games use open- and closed-hand pictures untinted.
class CursorConfig {
public:
    CursorConfig() = default;
    CursorConfig(Platform::Texture2D* texture, Platform::Vector3 pixelOffset,
                 Platform::CursorMode mode = Platform::CursorMode::Auto);

    Platform::Texture2D* Texture() const { return texture.Get(); }
    // The hot spot in pixels from the picture's top-left corner (x, y).
    Platform::Vector3 PixelOffset() const { return pixelOffset; }
    void SetPixelOffset(Platform::Vector3 offset) { pixelOffset = offset; }
    Platform::Color TintColor() const { return tintColor; }
    // Drops the tinted picture; the next TintedTexture builds it again.
    void SetTintColor(Platform::Color color);
    Platform::CursorMode Mode() const { return mode; }

    // The picture with red, green and blue multiplied by the tint (alpha kept),
    // built once per tint and only where a mouse is present; none otherwise.
    Platform::Texture2D* TintedTexture() const;
    // Installs the tinted picture as the pointer (only with a mouse).
    void Apply() const;
    // Gives the system pointer back (only with a mouse).
    static void Reset();

    // The first of the named pictures listed under "cursors" in ui/ui.json,
    // scaled to `size` pixels across, with its hot spot; an empty config
    // (Apply does nothing) when none of them is there.
    static CursorConfig FromContent(std::initializer_list<const char*> names, int size = 48);
    // The drawing screen's pointers: the content's sand pen (white, for the
    // tint) and peeler, else small drawn ones.
    static CursorConfig Pouring();
    static CursorConfig Peeling();

private:
    Platform::Ref<Platform::Texture2D> texture;
    Platform::Vector3 pixelOffset{0, 0, 0};
    Platform::Color tintColor = Platform::Color::White();
    Platform::CursorMode mode = Platform::CursorMode::Auto;
    mutable Platform::Ref<Platform::Texture2D> tintedTexture;
};
