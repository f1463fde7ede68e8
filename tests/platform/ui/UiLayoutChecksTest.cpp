// The layout check the scene tests use: it names every control a player
// could not reach whole, and leaves alone what is hidden on purpose.
#include <gtest/gtest.h>

#include <set>

#include "UIFixture.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/Toggle.h"
#include "support/UiLayoutChecks.h"

using namespace Platform;
using namespace Platform::UI;

namespace {

class UiLayoutChecksTest : public UITest::UIFixture {
protected:
    SceneObject& ButtonBox(const std::string& name, Rect r, SceneObject* parent = nullptr) {
        SceneObject& o = Box(name, r, parent);
        o.AddComponent<Button>();
        return o;
    }
    static std::set<std::string> Offenders() {
        std::set<std::string> names;
        for (auto& o : TestSupport::ButtonsOutsideScreen()) names.insert(o.path);
        return names;
    }
};

TEST_F(UiLayoutChecksTest, NamesTheControlsThatLeaveTheScreen) {
    ButtonBox("Inside", {10, 10, 100, 50});
    ButtonBox("Corner", {1180, 750, 100, 50});  // touches the top-right corner exactly
    ButtonBox("HalfOut", {1250, 10, 100, 50});
    Box("Below", {10, -20, 100, 50}).AddComponent<Toggle>();
    ButtonBox("Gone", {2000, 10, 100, 50}).SetActive(false);
    ButtonBox("Off", {2000, 100, 100, 50}).GetComponent<Button>()->SetEnabled(false);

    // A list inside the screen: entries scrolled out of it do not count.
    SceneObject& list = Box("List", {100, 100, 200, 200});
    list.AddComponent<RectMask2D>();
    ButtonBox("Shown", {0, 0, 200, 50}, &list);
    ButtonBox("Peeking", {0, 180, 200, 50}, &list);
    ButtonBox("Scrolled", {0, 900, 200, 50}, &list);
    // A list that sticks out of the screen: what shows of it outside counts.
    SceneObject& wide = Box("Wide", {1200, 300, 200, 200});
    wide.AddComponent<RectMask2D>();
    ButtonBox("Entry", {0, 0, 200, 50}, &wide);
    ButtonBox("Hidden", {0, 900, 200, 50}, &wide);
    Step();

    EXPECT_EQ(Offenders(), (std::set<std::string>{"Canvas/HalfOut", "Canvas/Below", "Canvas/Wide/Entry"}));
    EXPECT_EQ(TestSupport::CountButtons(), 9);
    const auto described = TestSupport::Describe(TestSupport::ButtonsOutsideScreen());
    EXPECT_NE(described.find("Canvas/HalfOut at x 1250.0..1350.0"), std::string::npos) << described;

    // On a larger screen the canvas grows with it and only the one below stays out.
    Renderer::SetScreenSize(1600, 900);
    Step();
    EXPECT_EQ(Offenders(), (std::set<std::string>{"Canvas/Below"}));
}

TEST_F(UiLayoutChecksTest, FindsObjectsByTheEndOfTheirPath) {
    SceneObject& panel = Box("Panel", {0, 0, 400, 400});
    Box("Red", {10, 20, 30, 40}, &panel);
    Step();
    SceneObject* red = TestSupport::FindUI("Red");
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(TestSupport::FindUI("Panel/Red"), red);
    EXPECT_EQ(TestSupport::FindUI("Canvas/Panel/Red"), red);
    EXPECT_EQ(TestSupport::FindUI("ed"), nullptr) << "whole names only";
    EXPECT_EQ(TestSupport::ScreenCentreOf(*red), Vector2(25, 40));
    panel.SetActive(false);
    EXPECT_EQ(TestSupport::FindUI("Red"), nullptr);
}

}  // namespace
