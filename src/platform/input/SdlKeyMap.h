#pragma once
#include <cstdint>

#include "platform/input/KeyCode.h"

namespace Platform {

// The window backend's translation of SDL key codes (SDL_Keycode values).
// The Android back key (SDLK_AC_BACK) becomes Escape; unknown keys are None.
KeyCode KeyCodeFromSdl(int32_t sdlKeycode);

}  // namespace Platform
