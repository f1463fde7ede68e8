/*
 * Looks up the canvas on first use and then reuses it, and runs the presentation tweens forward at
 * start or in either direction on request.
 */
#include "shell/CanvasRoot.h"

#include "platform/ui/Canvas.h"

using namespace Platform;

namespace Tivolanti::UI {

Platform::UI::Canvas* CanvasRoot::Canvas() {
    if (!canvas_) canvas_ = GetComponent<Platform::UI::Canvas>();
    return canvas_.Get();
}

void CanvasRoot::PlayPresentationTweeners(bool forward) {
    Mervanta::Utilities::Deprecated::Tweens::UITweener::Play(presentationTweeners, forward, false);
}

void CanvasRoot::Start() { PlayPresentationTweeners(true); }

}  // namespace Tivolanti::UI
