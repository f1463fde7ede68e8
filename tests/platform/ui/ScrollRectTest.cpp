#include <gtest/gtest.h>

#include "UIFixture.h"
#include "platform/ui/ScrollRect.h"

using namespace Platform;
using namespace Platform::UI;

namespace {

// A 400 x 400 view over 400 x 1200 content whose top starts at the view's top.
class ScrollRectTest : public UITest::UIFixture {
protected:
    ScrollRectTest() {
        auto& view = Box("View", {100, 100, 400, 400});
        scroll = &view.AddComponent<ScrollRect>();
        scroll->horizontal = false;
        auto& c = Box("Content", {0, -800, 400, 1200}, &view);
        content = c.rectTransform();
        scroll->content = content;
        scroll->onValueChanged.push_back([this](Vector2 v) { changes.push_back(v); });
        Step();
    }
    float Y() const { return content->anchoredPosition().y; }
    // A quick upward flick of `distance` pixels over `frames` frames, released at once.
    void Flick(float distance, int frames) { script.Drag({{300, 200}, {300, 200 + distance}}, frames); }

    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    std::vector<Vector2> changes;
};

TEST_F(ScrollRectTest, AtTheTopTheVerticalPositionIsOne) {
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1.0f, 1e-5f);
    scroll->SetVerticalNormalizedPosition(0);
    EXPECT_NEAR(Y(), 0, 1e-3f);  // bottom of the content at the view's bottom
    scroll->SetVerticalNormalizedPosition(0.5f);
    EXPECT_NEAR(Y(), -400, 1e-3f);
    EXPECT_NEAR(scroll->normalizedPosition().y, 0.5f, 1e-5f);
}

TEST_F(ScrollRectTest, InertiaKeepsTheContentMovingAndSlowsItDown) {
    Flick(200, 4);
    const float released = Y();
    StepFrames(1);
    const float v1 = scroll->velocity().y;
    EXPECT_GT(v1, 100);
    EXPECT_GT(Y(), released);
    StepFrames(30);
    const float v2 = scroll->velocity().y;
    EXPECT_LT(v2, v1);
    EXPECT_GT(v2, 0);
    StepFrames(600);
    EXPECT_EQ(scroll->velocity().y, 0);
    // Never further than the content allows once it settled.
    EXPECT_LE(Y(), 0.0f + 1e-3f);
    ASSERT_FALSE(changes.empty());
    EXPECT_LT(changes.back().y, 1.0f);
}

TEST_F(ScrollRectTest, WithoutInertiaTheContentStopsAtRelease) {
    scroll->inertia = false;
    Flick(200, 4);
    const float released = Y();
    StepFrames(20);
    EXPECT_EQ(Y(), released);
}

TEST_F(ScrollRectTest, ElasticContentStretchesPastTheEdgeAndSpringsBack) {
    // Pull down at the top: the content follows less and less than the finger.
    script.Drag({{300, 400}, {300, 100}}, 6, false);
    const float stretched = Y();
    EXPECT_LT(stretched, -800);
    EXPECT_GT(stretched, -800 - 280);  // rubber band: less than the 280 px moved after the threshold
    script.Release();
    StepFrames(90);
    EXPECT_NEAR(Y(), -800, 1.0f);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1.0f, 0.01f);
}

TEST_F(ScrollRectTest, ClampedContentNeverLeavesItsBounds) {
    scroll->movementType = ScrollRect::MovementType::Clamped;
    script.Drag({{300, 400}, {300, 100}}, 6, false);
    EXPECT_NEAR(Y(), -800, 1e-3f);
    script.Release();
    Flick(600, 3);
    for (int i = 0; i < 120; ++i) {
        Step();
        EXPECT_GE(Y(), -800 - 1e-3f);
        EXPECT_LE(Y(), 0 + 1e-3f);
    }
}

TEST_F(ScrollRectTest, ContentSmallerThanTheViewStaysPut) {
    // Small content rests where its pivot says: here at the view's top.
    content->SetSizeDelta({400, 200});
    content->SetPivot({0, 1});
    content->SetAnchoredPosition({0, 400});
    Step();
    script.Drag({{300, 300}, {300, 350}}, 3);
    StepFrames(60);
    EXPECT_NEAR(Y(), 400, 1.0f);
    content->SetPivot({0, 0});
    StepFrames(60);
    EXPECT_NEAR(Y(), 0, 1.0f);
}

TEST_F(ScrollRectTest, HorizontalOnlyIgnoresVerticalMovement) {
    scroll->horizontal = true;
    scroll->vertical = false;
    script.Drag({{300, 200}, {300, 300}}, 3);
    StepFrames(10);
    EXPECT_EQ(Y(), -800);
}

}  // namespace
