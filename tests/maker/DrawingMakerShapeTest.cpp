/*
 * Checks how a shape picks its visible texture level from its scale, holds that scale within
 * limits, filters drags, passes on hover and button events, and keeps a placed copy's interior
 * aligned. Most tests build a shape with MakeShape, giving the largest scale of each level, then
 * change the transform and run one frame, because the clamping and the choice of level happen in
 * the shape's per-frame work. The drag and hover tests call the handlers directly and need no
 * frame.
 */
#include <gtest/gtest.h>

#include "MakerTestSupport.h"
#include "platform/ui/PointerEventData.h"

using namespace Platform;

namespace {

class DrawingMakerShapeTest : public MakerTest {
protected:
    // Index of the one visible level; -1 when none or more than one is visible.
    static int VisibleLevel(Shape& shape) {
        // The index alone would hide a second visible level, so a count is kept beside it: with
        // levels 0 and 2 active the index ends as 2, but the count is 2 as well and the result is
        // -1.
        int visible = -1, count = 0;
        auto levels = shape.ShapeTextures().Components();
        for (size_t k = 0; k < levels.size(); ++k)
            if (levels[k]->sceneObject().ActiveSelf()) visible = int(k), ++count;
        return count == 1 ? visible : -1;
    }
};

TEST_F(DrawingMakerShapeTest, LevelFollowsTheScale) {
    Shape& shape = MakeShape("fish", {1.0f, 1.5f, 2.0f});
    // A level serves scales up to and including its maximum: 1.5 still takes level 1, while 1.51
    // takes level 2. Scales outside 0.75 to 2.0 are pulled to the nearest limit, so 2.5 ends at
    // 2.0 and 0.5 at 0.75.
    const struct {
        float scale;
        int level;
        float after;  // the scale after the shape's own per-frame step
    } cases[] = {
        {0.75f, 0, 0.75f}, {1.0f, 0, 1.0f}, {1.2f, 1, 1.2f}, {1.5f, 1, 1.5f},
        {1.51f, 2, 1.51f}, {2.0f, 2, 2.0f}, {2.5f, 2, 2.0f}, {0.5f, 0, 0.75f},
    };
    // The same shape runs through the cases, so each one also tests the switch from the level
    // before it, such as the jump from level 2 to level 0 at the end.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        shape.transform().SetLocalScale({c.scale, c.scale, 1});
        Step();
        EXPECT_EQ(shape.transform().localScale(), (Vector3{c.after, c.after, 1}));
        EXPECT_EQ(VisibleLevel(shape), c.level);
        EXPECT_EQ(shape.CurrentShapeTexture(), shape.ShapeTextures()[c.level]);
    }
}

TEST_F(DrawingMakerShapeTest, LevelsFollowNaturalNameOrderNotCreationOrder) {
    Shape& shape = MakeShape("fish", {});
    {
        ConstructionScope scope;
        // Created in reverse, and plain text order would put TextureLvl10 before TextureLvl2; only
        // reading the digits as a number gives 1, 2, 10.
        for (auto [name, max] : {std::pair{"TextureLvl10", 2.0f}, {"TextureLvl2", 1.5f}, {"TextureLvl1", 1.0f}}) {
            SceneObject& level = SceneObject::CreateUI(name, &shape.sceneObject());
            level.AddComponent<UI::Image>();
            level.AddComponent<DrawingMakerShapeTexture>().maxScale = max;
        }
    }
    // The levels were added after MakeShape returned, so the shape has to gather its list again
    // before it is read.
    shape.RefreshShapeTextures();
    ASSERT_EQ(shape.ShapeTextures().Count(), 3);
    EXPECT_EQ(shape.ShapeTextures()[0]->sceneObject().Name(), "TextureLvl1");
    EXPECT_EQ(shape.ShapeTextures()[2]->sceneObject().Name(), "TextureLvl10");
    shape.transform().SetLocalScale({1.7f, 1.7f, 1});
    Step();
    EXPECT_EQ(shape.CurrentShapeTexture()->sceneObject().Name(), "TextureLvl10");
}

TEST_F(DrawingMakerShapeTest, ScaleLimitsApplyFromCreationAndOnlyXIsTested) {
    // 3.0 lies above the upper limit of 2.0 and 0.2 below the lower limit of 0.75, so both maxima
    // move to the nearest limit.
    Shape& shape = MakeShape("fish", {1.0f, 3.0f, 0.2f});
    // Levels are clamped into the shape's own limits when it wakes.
    EXPECT_FLOAT_EQ(shape.ShapeTextures()[1]->MaxScale(), 2.0f);
    EXPECT_FLOAT_EQ(shape.ShapeTextures()[2]->MaxScale(), 0.75f);
    // Within the limits y and z are left as they are.
    shape.transform().SetLocalScale({1.2f, 3.0f, 5.0f});
    Step();
    EXPECT_EQ(shape.transform().localScale(), (Vector3{1.2f, 3.0f, 5.0f}));
    // Once x is out of range the whole scale is rewritten from the clamped x: y goes from 0.1 to
    // 2.0 and z from 5.0 to 1.
    shape.transform().SetLocalScale({2.5f, 0.1f, 5.0f});
    Step();
    EXPECT_EQ(shape.transform().localScale(), (Vector3{2.0f, 2.0f, 1.0f}));
}

TEST_F(DrawingMakerShapeTest, AShapeWithoutLevelsShowsNothingAndStaysQuiet) {
    Shape& shape = MakeShape("empty", {});
    shape.transform().SetLocalScale({1.3f, 1.3f, 1});
    Step();
    // Called by hand after the frame as well, so both ways into the level choice meet an empty
    // list.
    shape.SetShapeTextureByScale();
    EXPECT_EQ(shape.CurrentShapeTexture(), nullptr);
    EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(DrawingMakerShapeTest, OnlyMainlyVerticalDragsAreRaised) {
    Shape& shape = MakeShape("fish", {1.0f});
    int raised = 0;
    shape.DraggedEvent.Add([&](Shape* s, UI::PointerEventData* e) {
        EXPECT_EQ(s, &shape);
        EXPECT_NE(e, nullptr);
        ++raised;
    });
    // A drag is raised only when the size of y is strictly greater than that of x, whatever the
    // signs: (2, 3) and (-2, -3) pass, while the ties (3, 3), (3, -3) and (0, 0) do not.
    const struct {
        Vector2 delta;
        bool raised;
    } cases[] = {{{3, 3}, false}, {{2, 3}, true}, {{-2, -3}, true}, {{3, -3}, false}, {{5, 1}, false}, {{0, 0}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.delta.x << "," << c.delta.y);
        raised = 0;
        UI::PointerEventData e;
        e.delta = c.delta;
        shape.OnDrag(e);
        EXPECT_EQ(raised, c.raised ? 1 : 0);
    }
}

TEST_F(DrawingMakerShapeTest, HoverAndButtonAreRaisedWithTheShape) {
    Shape& shape = MakeShape("fish", {1.0f});
    std::vector<std::string> seen;
    shape.PointerEntered.Add([&](Shape* s) { seen.push_back("enter " + s->sceneObject().Name()); });
    shape.PointerExited.Add([&](Shape* s) { seen.push_back("exit " + s->sceneObject().Name()); });
    shape.ButtonPressedEvent.Add([&](Shape* s) { seen.push_back("press " + s->sceneObject().Name()); });
    UI::PointerEventData e;
    shape.OnPointerEnter(e);
    shape.ButtonPressed();
    shape.OnPointerExit(e);
    EXPECT_EQ(seen, (std::vector<std::string>{"enter fish", "press fish", "exit fish"}));
}

TEST_F(DrawingMakerShapeTest, InteriorFollowsPositionRotationAndScale) {
    UseTemplates(3);
    Shape& source = MakeShape("fish", {1.0f, 1.5f, 2.0f});
    Shape& placed = Place(source, {30, -20, 0}, 1.2f);
    placed.transform().SetLocalRotation(EulerDegrees(0, 0, 40));
    Step();
    Transform& interior = placed.InteriorSceneObject()->transform();
    const Vector3 d = interior.position() - placed.transform().position();
    EXPECT_LT(glm::length(d), 1e-4f);
    // The dot product of two equal unit quaternions is 1, so this compares the whole rotation
    // without going through angles.
    EXPECT_NEAR(glm::dot(interior.rotation(), placed.transform().rotation()), 1.0f, 1e-5f);
    EXPECT_EQ(interior.localScale(), placed.transform().localScale());
    // Level pictures show their own textures whole, pivot at the centre.
    DrawingMakerShapeTexture* level = placed.CurrentShapeTexture();
    ASSERT_NE(level->Image()->sprite.Get(), nullptr);
    EXPECT_EQ(level->Image()->sprite->texture(), level->Texture());
    EXPECT_EQ(level->Image()->sprite->normalizedPivot(), (Vector2{0.5f, 0.5f}));
    // A list shape (no interior) runs its frame steps without touching anything else.
    const Vector3 before = interior.localPosition();
    source.transform().SetLocalPosition({500, 500, 0});
    Step();
    EXPECT_EQ(interior.localPosition(), before);
}

}  // namespace
