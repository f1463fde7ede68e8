/*
 * Exercises the undo history of placed shapes: what a step records, how undo and redo rebuild the
 * panel from it, and how old steps are dropped. Placing a shape records the state before it. Undo
 * saves the present state for redo, destroys the live shapes and builds new ones from the recorded
 * step; StepApplied then hands over the last shape, or null for an empty panel. Destruction is
 * deferred to the end of the frame, so what counts as live before and after Step matters
 * throughout.
 */
#include <gtest/gtest.h>

#include "MakerTestSupport.h"

using namespace Platform;

namespace {

class DrawingMakerUndoControllerTest : public MakerTest {
protected:
    void SetUp() override {
        // Applying a step needs a shape template, so one with three levels is in place before each
        // test.
        UseTemplates(3);
        undo->StepApplied.Add([this](Undo*, Shape* shape) {
            ++applied;
            current = shape;
        });
    }
    int applied = 0;
    Ref<Shape> current;
};

TEST_F(DrawingMakerUndoControllerTest, UndoAfterThreePlacementsRebuildsTheFirstTwoAndRedoBringsBackAll) {
    Shape& fish = MakeShape("fish", {1.0f, 1.5f, 2.0f});
    Shape& cat = MakeShape("cat", {1.0f, 2.0f});
    Place(fish, {10, 20, 0}, 1.0f);
    Shape& second = Place(cat, {-40, 5, 0}, 1.3f);
    // Turned after it was placed, so the state recorded when the third shape arrives must carry
    // the 30 degrees.
    second.transform().SetLocalRotation(EulerDegrees(0, 0, 30));
    Step();
    Place(fish, {0, -60, 0}, 1.8f);
    Step();
    // Placed shapes carry the source's name and their index. Rebuilt ones are called Shape and the
    // index, which shows below that they are new objects.
    EXPECT_EQ(PanelNames(), (std::vector<std::string>{"fish0", "cat1", "fish2"}));
    ASSERT_TRUE(undo->CanUndo());
    EXPECT_EQ(undo->Steps().size(), 3u);

    undo->UndoStep();
    // The old shapes are out of the layers at once, gone at the end of the frame.
    EXPECT_EQ(PanelNames(), (std::vector<std::string>{"Shape0", "Shape1"}));
    EXPECT_EQ(outlines->ChildCount(), 2u);
    EXPECT_EQ(interiors->ChildCount(), 2u);
    EXPECT_EQ(interiors->Child(1)->Name(), "ShapeInterior1");
    Step();
    auto shapes = Undo::LiveShapes(outlines);
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(current.Get(), shapes[1]);
    // As the second shape was when the third was placed: the cat, turned and scaled.
    Shape& cat1 = *shapes[1];
    EXPECT_EQ(cat1.transform().localPosition(), (Vector3{-40, 5, 0}));
    EXPECT_NEAR(cat1.transform().localEulerAngles().z, 30.0f, 1e-3f);
    EXPECT_EQ(cat1.transform().localScale(), (Vector3{1.3f, 1.3f, 1}));
    EXPECT_EQ(cat1.InteriorTexture(), cat.InteriorTexture());
    ASSERT_EQ(cat1.ShapeTextures().Count(), 2);
    EXPECT_EQ(cat1.ShapeTextures()[1]->Texture(), cat.ShapeTextures()[1]->Texture());
    EXPECT_EQ(cat1.CurrentShapeTexture(), cat1.ShapeTextures()[1]);  // 1.3 is the second level's
    EXPECT_EQ(cat1.CurrentShapeTexture()->Image()->sprite->texture(), cat.ShapeTextures()[1]->Texture());
    EXPECT_EQ(cat1.InteriorSceneObject()->sceneObject().Name(), "ShapeInterior1");
    EXPECT_EQ(cat1.InteriorSceneObject()->sprite->texture(), cat.InteriorTexture());
    EXPECT_TRUE(undo->CanRedo());

    undo->RedoStep();
    Step();
    // Redo rebuilds the whole panel rather than adding the third shape to it, so that one has the
    // general name too.
    EXPECT_EQ(PanelNames(), (std::vector<std::string>{"Shape0", "Shape1", "Shape2"}));
    EXPECT_EQ(Undo::LiveShapes(outlines)[2]->transform().localScale(), (Vector3{1.8f, 1.8f, 1}));
    EXPECT_EQ(current.Get(), Undo::LiveShapes(outlines)[2]);
    EXPECT_FALSE(undo->CanRedo());
    // Redo puts the state it leaves back on the undo history, which brings the count to 3 again.
    EXPECT_EQ(undo->Steps().size(), 3u);
}

TEST_F(DrawingMakerUndoControllerTest, UndoingEverythingInOneFrameCountsNoShapeTwice) {
    Shape& fish = MakeShape("fish", {1.0f});
    for (int i = 0; i < 3; ++i) Place(fish, {float(10 * i), 0, 0});
    Step();
    // No frame between the steps: the shapes each undo destroys are still there, pending.
    undo->UndoStep();
    undo->UndoStep();
    undo->UndoStep();
    EXPECT_FALSE(undo->CanUndo());
    EXPECT_TRUE(PanelNames().empty());
    EXPECT_EQ(drawing->NumberOfPlacedShapes(), 0);
    EXPECT_EQ(applied, 3);
    EXPECT_EQ(current.Get(), nullptr);
    // The redo history holds 1, 2 and 3 shapes, not the pending ones as well.
    ASSERT_EQ(undo->RedoSteps().size(), 3u);
    // Each undo saves the state it leaves, so the entries hold 3, 2 and then 1 shapes, the most
    // recent one last.
    EXPECT_EQ(undo->RedoSteps()[0].UndoStepComponents.size(), 3u);
    EXPECT_EQ(undo->RedoSteps()[1].UndoStepComponents.size(), 2u);
    EXPECT_EQ(undo->RedoSteps()[2].UndoStepComponents.size(), 1u);
    Step();
    EXPECT_EQ(outlines->ChildCount(), 0u);
    EXPECT_EQ(interiors->ChildCount(), 0u);
    undo->UndoStep();  // empty history: nothing
    EXPECT_EQ(applied, 3);
}

TEST_F(DrawingMakerUndoControllerTest, SnapshotsLeaveOutShapesBeingDestroyed) {
    Shape& fish = MakeShape("fish", {1.0f});
    Place(fish, {0, 0, 0});
    Shape& doomed = Place(fish, {5, 0, 0});
    Object::Destroy(&doomed.sceneObject());  // deferred: still in the layer this frame
    // The layer still counts both objects, while the placed count and the snapshot skip the one
    // marked for destruction. A step that included it would bring a deleted shape back on undo.
    EXPECT_EQ(outlines->ChildCount(), 2u);
    EXPECT_EQ(drawing->NumberOfPlacedShapes(), 1);
    auto step = undo->GetStep();
    ASSERT_TRUE(step);
    EXPECT_EQ(step->UndoStepComponents.size(), 1u);
}

TEST_F(DrawingMakerUndoControllerTest, HistoryKeepsTheNewestStepsOnly) {
    undo->maxNumberOfSteps = 2;
    Shape& fish = MakeShape("fish", {1.0f});
    // The four placements record states of 0, 1, 2 and 3 shapes; with room for two steps, the
    // states of 0 and 1 are dropped.
    for (int i = 0; i < 4; ++i) Place(fish, {float(i), 0, 0});
    ASSERT_EQ(undo->Steps().size(), 2u);
    // The kept steps are the states before the third and the fourth shape.
    EXPECT_EQ(undo->Steps()[0].UndoStepComponents.size(), 2u);
    EXPECT_EQ(undo->Steps()[1].UndoStepComponents.size(), 3u);
    StepFrames(3);
    EXPECT_FALSE(undo->UnloadingUnusedAssets());
    // The pictures the history points at survive the unload.
    EXPECT_NE(undo->Steps()[0].UndoStepComponents[0].InteriorTexture.Get(), nullptr);
}

TEST_F(DrawingMakerUndoControllerTest, RebuiltShapesHaveExactlyTheRecordedLevels) {
    // Template and record disagree in each case: 5 against 3 leaves two levels too many, 2 against
    // 4 two too few, 0 against 2 has no template level to fill, and 3 against 0 must end with
    // none.
    const struct {
        int templateLevels;
        std::vector<float> recorded;
    } cases[] = {{5, {1.0f, 1.5f, 2.0f}}, {2, {0.9f, 1.2f, 1.6f, 2.0f}}, {0, {1.0f, 2.0f}}, {3, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.templateLevels << " template levels, " << c.recorded.size()
                                        << " recorded");
        UseTemplates(c.templateLevels);
        Shape& source = MakeShape("src", c.recorded);
        Place(source, {0, 0, 0}, 1.1f);
        // Place recorded only the state before the shape. This adds the state with it, so the undo
        // rebuilds that one shape instead of emptying the panel.
        undo->AddCurrentStep();
        undo->UndoStep();
        Step();
        auto shapes = Undo::LiveShapes(outlines);
        ASSERT_EQ(shapes.size(), 1u);
        Shape& rebuilt = *shapes[0];
        ASSERT_EQ(rebuilt.ShapeTextures().Count(), int(c.recorded.size()));
        for (size_t k = 0; k < c.recorded.size(); ++k) {
            DrawingMakerShapeTexture* level = rebuilt.ShapeTextures()[int(k)];
            EXPECT_EQ(level->Texture(), source.ShapeTextures()[int(k)]->Texture()) << k;
            EXPECT_FLOAT_EQ(level->MaxScale(), source.ShapeTextures()[int(k)]->MaxScale()) << k;
            EXPECT_EQ(level->Image()->sprite->texture(), level->Texture()) << k;
        }
        // With no recorded levels none can be visible, so exactly one active level is expected
        // only when the record has some.
        if (!c.recorded.empty()) {
            int visible = 0;
            for (auto* level : rebuilt.ShapeTextures().Components()) visible += level->sceneObject().ActiveSelf();
            EXPECT_EQ(visible, 1);
        }
        EXPECT_TRUE(log_.Lines().empty());
        // Clean panel for the next case.
        undo->Apply(Tivolanti::Drawings::DrawingMakerUndoStep{});
        // Lets the destroyed shapes leave the layers before the next case places its own.
        Step();
    }
}

TEST_F(DrawingMakerUndoControllerTest, WithoutLayersOrTemplatesNothingHappens) {
    undo->shapesOutlinesContainer = nullptr;
    // No value differs from an empty step: an empty step describes a panel without shapes, and
    // applying it clears the panel, while no value leaves everything as it is.
    EXPECT_FALSE(undo->GetStep().has_value());
    undo->Apply(std::nullopt);
    EXPECT_EQ(applied, 0);
    undo->shapesOutlinesContainer = outlines;
    undo->shapeTemplate = nullptr;
    // With a template this same empty step would clear the panel and raise StepApplied; here the
    // missing template stops it first and leaves a line in the log.
    undo->Apply(Tivolanti::Drawings::DrawingMakerUndoStep{});
    EXPECT_EQ(applied, 0);
    EXPECT_TRUE(log_.Contains("no shape template"));
}

}  // namespace
