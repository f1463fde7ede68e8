// Wheel and drag rules every screen inherits from the engine's interface: a
// wheel notch moves a list about a row, and a press that became a drag never
// clicks, however fast it went and wherever it ended.
#include <gtest/gtest.h>

#include "UIFixture.h"
#include "platform/input/Input.h"
#include "platform/input/InputSystem.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/ScrollRect.h"

using namespace Platform;
using namespace Platform::UI;

namespace {

// A 400 x 400 list at (100, 100) over 400 x 2000 content, top at the view's
// top, holding two 400 x 150 button entries: A at the top, B under it.
class ListTest : public UITest::UIFixture {
protected:
    ListTest() {
        auto& view = Box("View", {100, 100, 400, 400});
        view.AddComponent<RectMask2D>();
        scroll = &view.AddComponent<ScrollRect>();
        scroll->horizontal = false;
        auto& c = Box("Content", {0, -1600, 400, 2000}, &view);
        content = c.rectTransform();
        scroll->content = content;
        auto entry = [&](const char* name, float y, int& clicks) {
            auto& o = Box(name, {0, y, 400, 150}, &c);
            o.AddComponent<Button>().onClick.push_back([&clicks] { ++clicks; });
        };
        entry("A", 1860, clicksA);  // screen y 360 … 510, cut at the view's top (500)
        entry("B", 1690, clicksB);  // screen y 190 … 340
        Step();
    }
    float Y() const { return content->anchoredPosition().y; }

    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    int clicksA = 0, clicksB = 0;
    static constexpr Vector2 OnA{300, 450}, OnB{300, 260};
};

TEST_F(ListTest, AWheelNotchMovesTheListAboutARow) {
    const float top = Y();
    InputSystem::InjectMouseMove(OnB);
    InputSystem::InjectMouseScroll({0, -1});  // one notch down
    Step();
    EXPECT_NEAR(Y(), top + scroll->scrollSensitivity, 1e-3f);
    EXPECT_GE(scroll->scrollSensitivity, 40.0f) << "a notch is a good part of a row, not a pixel";
    EXPECT_LE(scroll->scrollSensitivity, 400 / 4.0f) << "and not most of the view";
    // Up again, and past the top: the wheel stops at the end, without a rubber band.
    InputSystem::InjectMouseScroll({0, 3});
    Step();
    EXPECT_NEAR(Y(), top, 1e-3f);
    StepFrames(30);
    EXPECT_NEAR(Y(), top, 1e-3f);
    // A long way down stops at the bottom end (the content's bottom at the view's bottom).
    InputSystem::InjectMouseScroll({0, -100});
    Step();
    EXPECT_NEAR(Y(), 0, 1e-3f);
}

TEST_F(ListTest, ANotchIsTheSameDistanceOnAScaledCanvas) {
    // A canvas at scale 2 (a HiDPI window): the notch moves 60 units, 120 pixels.
    auto& scaler = canvasObject->AddComponent<CanvasScaler>();
    scaler.scaleFactor = 2;
    Step();
    const float top = Y();
    InputSystem::InjectMouseMove(OnB * 2.0f);
    InputSystem::InjectMouseScroll({0, -1});
    Step();
    EXPECT_NEAR(Y(), top + scroll->scrollSensitivity, 1e-3f);
}

// Press and release positions queued between frames, as a slow frame (or a
// quick hand) delivers them; none of the flicks clicks anything.
TEST_F(ListTest, AFlickThroughTheListClicksNothing) {
    const struct {
        const char* name;
        bool touch;
        bool oneFrame;  // press, moves and release all between two frames
    } cases[] = {
        {"mouse, one frame", false, true},
        {"mouse, two frames", false, false},
        {"finger, one frame", true, true},
        {"finger, two frames", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto down = [&](Vector2 p) {
            if (c.touch)
                InputSystem::InjectTouch(0, TouchPhase::Began, p);
            else
                InputSystem::InjectMouseButton(0, true, p);
        };
        auto move = [&](Vector2 p) {
            if (c.touch)
                InputSystem::InjectTouch(0, TouchPhase::Moved, p);
            else
                InputSystem::InjectMouseMove(p);
        };
        auto up = [&](Vector2 p) {
            if (c.touch)
                InputSystem::InjectTouch(0, TouchPhase::Ended, p);
            else
                InputSystem::InjectMouseButton(0, false, p);
        };
        // Down on B, up over the list and back down to end on B again.
        down(OnB);
        if (!c.oneFrame) Step();
        move(OnB + Vector2(0, 80));
        move(OnB + Vector2(0, 4));
        up(OnB);
        Step();
        // Down on A, ending on B.
        down(OnA);
        if (!c.oneFrame) Step();
        move(OnB);
        up(OnB);
        Step();
        StepFrames(40);  // whatever the list does after it
        EXPECT_EQ(clicksA, 0);
        EXPECT_EQ(clicksB, 0);
        scroll->StopMovement();
        content->SetAnchoredPosition({0, -1600});
        Step();
    }
}

TEST_F(ListTest, AQuickTapStillClicksAndAWobbleBelowTheThresholdToo) {
    // Down and up between two frames at one place.
    InputSystem::InjectMouseButton(0, true, OnB);
    InputSystem::InjectMouseButton(0, false, OnB);
    Step();
    EXPECT_EQ(clicksB, 1);
    // A finger that wobbles a few pixels.
    InputSystem::InjectTouch(3, TouchPhase::Began, OnA);
    Step();
    InputSystem::InjectTouch(3, TouchPhase::Moved, OnA + Vector2(4, -3));
    Step();
    InputSystem::InjectTouch(3, TouchPhase::Ended, OnA + Vector2(2, 0));
    Step();
    EXPECT_EQ(clicksA, 1);
    EXPECT_EQ(clicksB, 1);
}

// Outside a list, too: a button pressed, dragged off and back before the
// release does not click. The threshold is in interface units, so a dense
// display (more pixels for the same hand) needs more pixels.
class PlainButtonTest : public UITest::UIFixture {
protected:
    PlainButtonTest() {
        Box("Button", {100, 100, 300, 100}).AddComponent<Button>().onClick.push_back([this] { ++clicks; });
        Step();
    }
    ~PlainButtonTest() override { CanvasScaler::SetDisplayScale(1); }
    // Down at (150, 150), over to `dx` pixels right and back, up where it started.
    void Wobble(float dx) {
        script.Press({150, 150});
        script.MoveTo({150 + dx, 150});
        script.MoveTo({150, 150});
        script.Release({150, 150});
    }
    int clicks = 0;
};

TEST_F(PlainButtonTest, ADragAwayAndBackDoesNotClick) {
    Wobble(6);
    EXPECT_EQ(clicks, 1) << "below the threshold it is a tap";
    Wobble(40);
    EXPECT_EQ(clicks, 1) << "past it, a drag";
    CanvasScaler::SetDisplayScale(3);  // 30 pixels
    Wobble(20);
    EXPECT_EQ(clicks, 2);
    Wobble(40);
    EXPECT_EQ(clicks, 2);
}

// A release and the next press between two frames: the release ends the
// first press (a click where it was), the press starts the next one.
TEST_F(PlainButtonTest, AReleaseAndANewPressInOneFrameAreTwoGestures) {
    script.Press({150, 150});
    InputSystem::InjectMouseButton(0, false, {150, 150});
    InputSystem::InjectMouseButton(0, true, {700, 600});  // off the button
    Step();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(Input::GetMouseButton(0));
    script.Release({700, 600});
    EXPECT_EQ(clicks, 1);
    // Now the other way round: a press off the button ends, one on it starts and is released there.
    script.Press({700, 600});
    InputSystem::InjectMouseButton(0, false, {700, 600});
    InputSystem::InjectMouseButton(0, true, {200, 150});
    Step();
    EXPECT_EQ(clicks, 1);
    script.Release({200, 150});
    EXPECT_EQ(clicks, 2);
}

}  // namespace
