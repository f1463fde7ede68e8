/*
 * Feeds pointer input to the UI and compares the exact order of the events that come out. Record
 * attaches a listener that adds entries such as "Click:Panel" to the shared events list, which
 * tests clear between phases. The script calls play mouse input and run the frames it needs, while
 * touches injected straight into InputSystem wait for an explicit Step. A mouse stays where it was
 * after a tap, so its Enter and Exit carry over into the next phase; a touch exits as soon as it
 * ends.
 */
#include <gtest/gtest.h>

#include "UIFixture.h"
#include "platform/graphics/Camera.h"
#include "platform/physics/BoxCollider.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/PhysicsRaycaster.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/ScrollRect.h"

using namespace Platform;
using namespace Platform::UI;
using EventLog = std::vector<std::string>;

namespace {

class EventSystemTest : public UITest::UIFixture {};

TEST_F(EventSystemTest, AClickBubblesToTheFirstParentWithAHandler) {
    auto& panel = Box("Panel", {100, 100, 400, 300});
    Record(panel);
    // Offsets are relative to the panel, so the icon covers 150 to 250 on the screen and the tap
    // at (200, 200) lands on it.
    Box("Icon", {50, 50, 100, 100}, &panel);  // no handler of its own
    // Parks the mouse outside the panel so that the tap's own Enter is part of the recorded list.
    script.Hover({10, 10});
    events.clear();
    script.Tap({200, 200});  // on the icon
    EXPECT_EQ(events, (EventLog{"Enter:Panel", "Down:Panel", "Up:Panel", "Click:Panel"}));
}

TEST_F(EventSystemTest, EnterAndExitFollowTheMouse) {
    auto& a = Box("A", {0, 0, 100, 100});
    auto& b = Box("B", {200, 0, 100, 100});
    Record(a);
    Record(b);
    script.Hover({50, 50});
    script.Hover({60, 50});  // still inside: nothing new
    script.Hover({250, 50});
    script.Hover({700, 700});
    // Going straight from one box to the other reports the exit before the enter.
    EXPECT_EQ(events, (EventLog{"Enter:A", "Exit:A", "Enter:B", "Exit:B"}));
    // The mouse goes by the pointer id -1; touches use their finger number.
    EXPECT_FALSE(eventSystem->IsPointerOverSceneObject(-1));
}

TEST_F(EventSystemTest, EnterGoesToEveryNewlyEnteredParentAndExitOnlyToTheOnesLeft) {
    auto& panel = Box("Panel", {0, 0, 600, 600});
    auto& child = Box("Child", {100, 100, 100, 100}, &panel);
    Record(panel);
    Record(child);
    script.Hover({150, 150});
    script.Hover({400, 400});  // left the child, still on the panel
    // Enter runs from the innermost object outwards. The panel gets no Exit because it still
    // contains the pointer at (400, 400).
    EXPECT_EQ(events, (EventLog{"Enter:Child", "Enter:Panel", "Exit:Child"}));
}

TEST_F(EventSystemTest, TheTopmostGraphicGetsThePointer) {
    auto& back = Box("Back", {0, 0, 300, 300});
    auto& front = Box("Front", {100, 100, 300, 300});  // later sibling: drawn over
    Record(back);
    Record(front);
    script.Tap({150, 150});
    // Stops the test here if nothing arrived, since back() on an empty vector is undefined.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "Click:Front");
    // A canvas with a higher sorting order covers both.
    auto& overlay = SceneObject::CreateUI("Overlay");
    // Sorting order decides between canvases before sibling order matters, so the cover wins
    // although it belongs to another root.
    overlay.AddComponent<Canvas>().sortingOrder = 5;
    auto& cover = Box("Cover", {0, 0, 500, 500}, &overlay);
    Record(cover);
    events.clear();
    script.Tap({150, 150});
    EXPECT_EQ(events.back(), "Click:Cover");
}

TEST_F(EventSystemTest, GraphicsThatDoNotCatchRaysLetThemThrough) {
    auto& back = Box("Back", {0, 0, 300, 300});
    Record(back);
    // A later sibling of the same size: it would take the tap if it caught rays.
    auto& glass = Box("Glass", {0, 0, 300, 300});
    Record(glass);
    glass.GetComponent<Image>()->raycastTarget = false;
    script.Tap({50, 50});
    EXPECT_EQ(events.back(), "Click:Back");
    // A group that does not block: same.
    glass.GetComponent<Image>()->raycastTarget = true;
    glass.AddComponent<CanvasGroup>().blocksRaycasts = false;
    events.clear();
    script.Tap({50, 50});
    EXPECT_EQ(events.back(), "Click:Back");
}

TEST_F(EventSystemTest, ClippedPartsOfAScrollViewCatchNothing) {
    auto& view = Box("View", {0, 0, 200, 200});
    view.AddComponent<RectMask2D>();
    // The view's own background must not catch rays, or the second tap could not show that the
    // item's hidden part is ignored.
    view.GetComponent<Image>()->raycastTarget = false;
    auto& item = Box("Item", {0, 0, 200, 600}, &view);  // sticks out above the view
    Record(item);
    script.Tap({100, 100});
    EXPECT_EQ(events.back(), "Click:Item");
    events.clear();
    script.Tap({100, 400});
    // (100, 400) lies within the item's 600 units of height but outside the view's 200. The mouse
    // was still on the item after the first tap, so leaving it is the only event.
    EXPECT_EQ(events, (EventLog{"Exit:Item"}));
}

TEST_F(EventSystemTest, ASmallMoveIsStillAClickAndALongOneADrag) {
    auto& view = Box("View", {0, 0, 400, 400});
    Record(view);
    eventSystem->pixelDragThreshold = 10;
    script.Drag({{100, 100}, {106, 100}}, 3);  // 6 px: below the threshold
    EXPECT_EQ(events, (EventLog{"Enter:View", "Down:View", "Up:View", "Click:View"}));
    events.clear();
    // 60 px in three moves of 20. The first move already exceeds the threshold of 10 and gives
    // both BeginDrag and Drag; the other two give one Drag each. There is no Enter because the
    // mouse never left the view.
    script.Drag({{100, 100}, {100, 160}}, 3);
    // Down, then the drag starts at 20 px and follows; a press that became a
    // drag does not click, not even on the object that was pressed.
    EventLog expected = {"Down:View", "BeginDrag:View", "Drag:View",   "Drag:View",
                         "Drag:View", "Up:View",        "EndDrag:View"};
    EXPECT_EQ(events, expected);
}

TEST_F(EventSystemTest, DraggingAScrollViewCancelsTheClickOfTheButtonUnderTheFinger) {
    auto& view = Box("View", {0, 0, 400, 400});
    auto& scroll = view.AddComponent<ScrollRect>();
    // From -800 with a height of 1200 the top is at 400, level with the view. The item at 800
    // inside it therefore appears at screen y = 0 to 200, under the tap.
    auto& content = Box("Content", {0, -800, 400, 1200}, &view);  // top at the view's top
    scroll.content = content.rectTransform();
    auto& item = Box("Item", {0, 800, 200, 200}, &content);
    int clicks = 0;
    item.AddComponent<Button>().onClick.push_back([&] { ++clicks; });
    script.Tap({100, 100});
    EXPECT_EQ(clicks, 1);
    // The last argument keeps the button pressed, so the content can be measured before the
    // release.
    script.Drag({{100, 100}, {100, 180}}, 4, false);
    // The content follows the finger from where the drag began (20 px up).
    EXPECT_NEAR(content.rectTransform()->anchoredPosition().y, -800 + 60, 0.5f);
    script.Release();
    // Still the one click of the earlier tap: the release after a drag adds none.
    EXPECT_EQ(clicks, 1);
}

TEST_F(EventSystemTest, TwoFingersWorkTwoControlsAtOnce) {
    auto& left = Box("Left", {0, 0, 300, 300});
    auto& right = Box("Right", {600, 0, 300, 300});
    Record(left);
    Record(right);
    // Both fingers go down in the same frame but are tracked by id. Finger 1 lifts first, and its
    // Up, Click and Exit must leave finger 0's press on the other box untouched.
    InputSystem::InjectTouch(0, TouchPhase::Began, {100, 100});
    InputSystem::InjectTouch(1, TouchPhase::Began, {700, 100});
    Step();
    InputSystem::InjectTouch(1, TouchPhase::Ended, {700, 100});
    Step();
    InputSystem::InjectTouch(0, TouchPhase::Ended, {100, 100});
    Step();
    EventLog expected = {"Enter:Left",    "Down:Left",  "Enter:Right", "Down:Right",   "Up:Right",
                         "Click#1:Right", "Exit:Right", "Up:Left",     "Click#0:Left", "Exit:Left"};
    EXPECT_EQ(events, expected);
}

TEST_F(EventSystemTest, ATouchThatBeganAndEndedBetweenFramesIsATap) {
    auto& b = Box("B", {0, 0, 300, 300});
    Record(b);
    // Both phases are queued before a single Step, so the whole sequence from Enter to Exit has to
    // come out of one frame. The id 4 shows that finger numbers need not start at 0.
    InputSystem::InjectTouch(4, TouchPhase::Began, {100, 100});
    InputSystem::InjectTouch(4, TouchPhase::Ended, {100, 100});
    Step();
    EXPECT_EQ(events, (EventLog{"Enter:B", "Down:B", "Up:B", "Click#4:B", "Exit:B"}));
}

TEST_F(EventSystemTest, ReleasingOutsideDoesNotClick) {
    auto& b = Box("B", {0, 0, 100, 100});
    int clicks = 0;
    b.AddComponent<Button>().onClick.push_back([&] { ++clicks; });
    script.Press({50, 50});
    // The press belongs to the button, but the pointer is no longer over it at release, and a
    // click needs both on the same object.
    script.MoveTo({500, 500});
    script.Release({500, 500});
    EXPECT_EQ(clicks, 0);
}

TEST_F(EventSystemTest, NothingIsDeliveredWithoutAnEventSystem) {
    auto& b = Box("B", {0, 0, 100, 100});
    Record(b);
    // Only the event system is switched off. The script still produces the same input, so the
    // empty list shows that nothing else delivers events.
    eventSystem->SetEnabled(false);
    script.Tap({50, 50});
    EXPECT_TRUE(events.empty());
}

TEST_F(EventSystemTest, SceneCollidersGetEventsThroughTheCameraAndUIStaysInFront) {
    auto& camObject = SceneObject::Create("Camera");
    auto& cam = camObject.AddComponent<Camera>();
    cam.orthographic = true;
    // Half the visible height in world units: 8 units over 800 px is 100 px a unit, so the cube of
    // 2 units covers 540 to 740 by 300 to 500 on the screen.
    cam.orthographicSize = 4;
    camObject.transform().SetPosition({0, 0, -10});
    // Sits on the camera's object and makes colliders seen by that camera reachable for pointer
    // events.
    camObject.AddComponent<PhysicsRaycaster>();
    auto& cube = SceneObject::Create("Cube");
    cube.AddComponent<BoxCollider>().size = {2, 2, 2};
    Record(cube);
    script.Tap({640, 400});  // the screen's centre: the cube
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "Click:Cube");
    ASSERT_NE(eventSystem->PointerData(-1), nullptr);
    events.clear();
    script.Tap({50, 50});  // beside the cube
    // An Exit from the cube may be recorded here, so the check rules out only a click. At (50, 50)
    // the ray passes the world point (-5.9, -3.5), well outside the cube's range of -1 to 1.
    EXPECT_TRUE(events.empty() || events.back() != "Click:Cube");
    // Covers exactly the cube's area on the screen, so the same tap now has two candidates and the
    // UI must win.
    auto& panel = Box("Panel", {540, 300, 200, 200});
    Record(panel);
    events.clear();
    script.Tap({640, 400});
    EXPECT_EQ(events.back(), "Click:Panel");
}

}  // namespace
