// libFuzzer target for the input-script parser: any text must give none or a
// script whose every number stays inside the parser's bounds, sorted by frame
// (run with the address and undefined-behaviour sanitizers, which catch an
// overflowing frame count). Build and run: see docs/fuzzing.md.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/backend/InputScript.h"
#include "platform/core/Log.h"
#include "platform/input/InputSystem.h"

// The parser is fuzzed on its own, without the engine: Play is never called,
// so its injections into the input system are empty here.
namespace Platform {
void InputSystem::InjectMouseMove(Vector2) {}
void InputSystem::InjectMouseButton(int, bool, Vector2) {}
void InputSystem::InjectMouseScroll(Vector2) {}
void InputSystem::InjectTouch(int, TouchPhase, Vector2) {}
void InputSystem::InjectKey(KeyCode, bool) {}
void InputSystem::InjectText(const std::string&) {}
}  // namespace Platform

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using Platform::InputScript;
    std::string error;
    auto script = InputScript::Parse(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz", &error);
    if (!script) {
        if (error.rfind("fuzz", 0) != 0) std::abort();  // every refusal names the script
        return 0;
    }
    const auto& actions = script->Actions();
    if (actions.size() > InputScript::MaxActions) std::abort();
    int previous = 0;
    for (const auto& a : actions) {
        if (a.frame < previous || a.frame > InputScript::MaxFrame) std::abort();
        previous = a.frame;
        const float limit = a.kind == InputScript::Action::Kind::Scroll ? InputScript::MaxScroll
                                                                        : InputScript::MaxCoordinate;
        if (!std::isfinite(a.position.x) || !std::isfinite(a.position.y) || std::fabs(a.position.x) > limit ||
            std::fabs(a.position.y) > limit)
            std::abort();
        if (a.kind == InputScript::Action::Kind::Resize &&
            (a.size.x < InputScript::MinResizeSide || a.size.y < InputScript::MinResizeSide ||
             a.size.x > InputScript::MaxResizeSide || a.size.y > InputScript::MaxResizeSide))
            std::abort();
    }
    return 0;
}
