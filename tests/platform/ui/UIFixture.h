/*
 * Gives UI tests a ready scene: a fixed-size screen, a canvas, an event system and scripted input.
 * A test places boxes, attaches recorders to them, drives the script and then compares the shared
 * event list with the order it expects. The constructor runs one frame, but objects a test adds
 * later may need a Step() of their own before they are checked.
 */
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/graphics/RenderTexture.h"
#include "platform/graphics/Renderer.h"
#include "platform/input/InputSystem.h"
#include "platform/input/ScriptedInput.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventHandlers.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "support/EngineFixture.h"

namespace UITest {

// Writes every event it receives as "Event:Object" into a shared log.
class Recorder : public Platform::Component,
                 public Platform::UI::IPointerEnterHandler,
                 public Platform::UI::IPointerExitHandler,
                 public Platform::UI::IPointerDownHandler,
                 public Platform::UI::IPointerUpHandler,
                 public Platform::UI::IPointerClickHandler,
                 public Platform::UI::IBeginDragHandler,
                 public Platform::UI::IDragHandler,
                 public Platform::UI::IEndDragHandler {
public:
    // Not owned. While it is null, events are received and dropped.
    std::vector<std::string>* log = nullptr;
    bool drags = true;  // when false it does not take part in drags
    void OnPointerEnter(Platform::UI::PointerEventData&) override { Add("Enter"); }
    void OnPointerExit(Platform::UI::PointerEventData&) override { Add("Exit"); }
    void OnPointerDown(Platform::UI::PointerEventData&) override { Add("Down"); }
    void OnPointerUp(Platform::UI::PointerEventData&) override { Add("Up"); }
    void OnPointerClick(Platform::UI::PointerEventData& e) override { Add("Click" + Finger(e)); }
    void OnBeginDrag(Platform::UI::PointerEventData&) override { Add("BeginDrag"); }
    void OnDrag(Platform::UI::PointerEventData&) override { Add("Drag"); }
    void OnEndDrag(Platform::UI::PointerEventData&) override { Add("EndDrag"); }

private:
    // Tells fingers apart in click entries: pointer 0 on Button logs "Click#0:Button", while a
    // negative id logs "Click:Button".
    static std::string Finger(const Platform::UI::PointerEventData& e) {
        return e.pointerId >= 0 ? "#" + std::to_string(e.pointerId) : "";
    }
    void Add(const std::string& what) {
        if (log) log->push_back(what + ":" + sceneObject().Name());
    }
};

// A 1280 x 800 screen with a canvas at scale 1 and an event system.
class UIFixture : public TestSupport::EngineTest {
protected:
    // The base class is built before the members, so engine() can be used for the script here. The
    // screen size is set before the canvas exists, so the first frame already runs at 1280 x 800.
    UIFixture() : script(engine()) {
        Platform::Renderer::SetScreenSize(1280, 800);
        canvasObject = &Platform::SceneObject::CreateUI("Canvas");
        canvas = &canvasObject->AddComponent<Platform::UI::Canvas>();
        auto& es = Platform::SceneObject::Create("EventSystem");
        eventSystem = &es.AddComponent<Platform::UI::EventSystem>();
        Step();
    }

    // An image placed by its lower-left corner, relative to the parent's lower-left corner.
    Platform::SceneObject& Box(const std::string& name, Platform::Rect r, Platform::SceneObject* parent = nullptr) {
        auto& o = Platform::SceneObject::CreateUI(name, parent ? parent : canvasObject);
        auto* rt = o.rectTransform();
        // With both anchors on one point the size delta is the real size, and the zero pivot makes
        // the position the lower-left corner. A rect of {10, 20, 30, 40} covers x 10 to 40 and y
        // 20 to 60.
        rt->SetAnchors({0, 0}, {0, 0});
        rt->SetPivot({0, 0});
        rt->SetAnchoredPosition({r.x, r.y});
        rt->SetSizeDelta({r.width, r.height});
        // The image gives the box something to draw and something for pointers to hit.
        o.AddComponent<Platform::UI::Image>();
        return o;
    }
    // The frame just drawn (only what changed) has the bytes of a whole redraw.
    void ExpectSameAsWholeRedraw(const std::string& what) {
        Platform::RenderTexture& screen = Platform::Renderer::ScreenTarget();
        // A copy is needed because the redraw below writes into this same target.
        const std::vector<Platform::Color32> drawn(screen.Pixels().begin(), screen.Pixels().end());
        Platform::Renderer::SetFullRedraw(true);
        Platform::Renderer::RenderFrame();
        // Must be switched off again, or later frames of the test would be whole redraws too and a
        // further comparison would prove nothing.
        Platform::Renderer::SetFullRedraw(false);
        int differ = 0;
        // Counts all differing pixels, so a failure shows how large the stale area is.
        for (size_t i = 0; i < drawn.size(); ++i) differ += std::memcmp(&drawn[i], &screen.Pixels()[i], 4) != 0;
        EXPECT_EQ(differ, 0) << what;
    }
    // Recorders made here write to one list, so the order of events between different objects can
    // be checked as well.
    Recorder& Record(Platform::SceneObject& o) {
        auto& r = o.AddComponent<Recorder>();
        r.log = &events;
        return r;
    }

    // The fixture does not delete these three; they point at objects that live in the scene.
    Platform::SceneObject* canvasObject = nullptr;
    Platform::UI::Canvas* canvas = nullptr;
    Platform::UI::EventSystem* eventSystem = nullptr;
    Platform::ScriptedInput script;
    std::vector<std::string> events;
};

}  // namespace UITest
