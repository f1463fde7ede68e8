/*
 * Drives sliders built in a UI scene, both through their setters and through injected touches, and
 * checks the value, the reported changes and where the handle ends up. A shared helper builds each
 * rail, hooks its change callback to one list in the fixture and runs a frame. Setter results are
 * read straight away, while handle positions and touches are checked only after a further frame.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "UIFixture.h"
#include "platform/input/InputSystem.h"
#include "platform/ui/Slider.h"

using namespace Platform;
using namespace Platform::UI;

namespace {

class SliderTest : public UITest::UIFixture {
protected:
    // A rail of 400 px along the direction's axis, with a handle inside it.
    Slider& Rail(Slider::Direction direction, Rect r) {
        SceneObject& o = Box("Rail", r);
        auto& s = o.AddComponent<Slider>();
        s.direction = direction;
        SceneObject& area = SceneObject::CreateUI("Area", &o);
        // The area fills the rail, so the handle's centre can travel the full 400 px.
        area.rectTransform()->StretchToParent();
        SceneObject& handle = SceneObject::CreateUI("Handle", &area);
        handle.rectTransform()->SetSizeDelta({20, 20});
        handle.AddComponent<Image>();
        s.handleRect = handle.rectTransform();
        s.onValueChanged.push_back([this](float v) { changes.push_back(v); });
        Step();
        return s;
    }
    static Vector2 HandleCenter(const Slider& s) {
        // Corners 0 and 2 are diagonal opposites, so their midpoint is the centre whatever the
        // handle's pivot.
        Vector3 c[4];
        s.handleRect->GetWorldCorners(c);
        return {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
    }
    std::vector<float> changes;
};

TEST_F(SliderTest, ValuesAreClampedRoundedAndReportedOnlyWhenTheyChange) {
    auto& s = Rail(Slider::Direction::LeftToRight, {100, 100, 400, 40});
    s.minValue = 2;
    s.maxValue = 6;
    // No frame runs between these calls, so each report has to come from inside SetValue.
    s.SetValue(4);
    s.SetValue(4);
    s.SetValue(100);
    s.SetValue(std::nanf(""));
    EXPECT_EQ(changes, (std::vector<float>{4, 6, 2})) << "repeats are not reported; NaN is the minimum";
    s.wholeNumbers = true;
    s.SetValue(3.4f);
    EXPECT_EQ(s.value(), 3);
    s.SetValueWithoutNotify(5);
    EXPECT_EQ(changes.back(), 3);
    // The silent 5 did take effect: (5 - 2) / (6 - 2) = 0.75.
    EXPECT_FLOAT_EQ(s.normalizedValue(), 0.75f);
}

TEST_F(SliderTest, TheHandleFollowsTheValueAlongEveryDirection) {
    struct Case {
        Slider::Direction direction;
        Rect rail;
        Vector2 atQuarter;  // handle centre at value 0.25
    } cases[] = {
        {Slider::Direction::LeftToRight, {100, 100, 400, 40}, {200, 120}},
        {Slider::Direction::RightToLeft, {100, 100, 400, 40}, {400, 120}},
        {Slider::Direction::BottomToTop, {100, 100, 40, 400}, {120, 200}},
        {Slider::Direction::TopToBottom, {100, 100, 40, 400}, {120, 400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.direction));
        auto& s = Rail(c.direction, c.rail);
        s.SetValue(0.25f);
        Step();
        Vector2 h = HandleCenter(s);
        EXPECT_NEAR(h.x, c.atQuarter.x, 0.5f);
        EXPECT_NEAR(h.y, c.atQuarter.y, 0.5f);
        // The next case may use the same rectangle, so the finished rail is switched off first.
        s.sceneObject().SetActive(false);
    }
}

TEST_F(SliderTest, PressAndDragMoveTheValueToTheFingerAndTwoFingersWorkTwoSliders) {
    auto& a = Rail(Slider::Direction::BottomToTop, {100, 100, 40, 400});
    auto& b = Rail(Slider::Direction::BottomToTop, {900, 100, 40, 400});
    // The rails span y 100 to 500, so a press at 200 means (200 - 100) / 400 = 0.25, and one at
    // 400 means 0.75.
    InputSystem::InjectTouch(0, TouchPhase::Began, {120, 200});
    InputSystem::InjectTouch(1, TouchPhase::Began, {920, 400});
    Step();
    EXPECT_NEAR(a.value(), 0.25f, 1e-4f);
    EXPECT_NEAR(b.value(), 0.75f, 1e-4f);
    for (int i = 1; i <= 10; ++i) {
        // Ends at y 400, which is 0.75; the other finger ends at 600, 100 px beyond its rail.
        InputSystem::InjectTouch(0, TouchPhase::Moved, {120, 200 + 20.0f * float(i)});
        InputSystem::InjectTouch(1, TouchPhase::Moved, {920, 400 + 20.0f * float(i)});  // past the end
        Step();
    }
    EXPECT_NEAR(a.value(), 0.75f, 1e-4f);
    EXPECT_EQ(b.value(), 1.0f) << "clamped at the rail's end";
    InputSystem::InjectTouch(0, TouchPhase::Ended, {120, 400});
    InputSystem::InjectTouch(1, TouchPhase::Ended, {920, 600});
    Step();
    a.interactable = false;
    script.SetPointer(ScriptedInput::Pointer::Touch);
    // On an interactable slider this spot would mean 0.05, so an unchanged 0.75 shows the tap was
    // ignored.
    script.Tap({120, 120});
    EXPECT_NEAR(a.value(), 0.75f, 1e-4f) << "a slider that is not interactable stays";
}

}  // namespace
