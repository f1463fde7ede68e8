#pragma once
#include <cstdint>

#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace Platform {

class Texture2D;

enum class CursorMode { Auto, ForceSoftware };
enum class CursorLockMode { None, Locked, Confined };

// The pointer's picture. The window backend shows what is stored here and
// notices changes through Version().
class Cursor {
public:
    // A null texture restores the system arrow; the hot spot is in pixels
    // from the picture's top-left corner.
    static void SetCursor(Texture2D* texture, Vector2 hotspot, CursorMode mode = CursorMode::Auto);
    static Texture2D* texture();
    static Vector2 hotspot();
    static CursorMode mode();
    static bool visible();
    static void SetVisible(bool visible);
    static CursorLockMode lockState();
    static void SetLockState(CursorLockMode mode);
    static uint64_t Version();
};

}  // namespace Platform
