// Undo and redo against the rule they must follow: full copies of every
// surface and the mask, taken before each stroke and each fill. The
// controller keeps compressed tiles instead; what it shows must be the same
// pixels, step for step.
#include <gtest/gtest.h>

#include <deque>

#include "ProjectTestSupport.h"

using namespace ProjectTest;

namespace {

// The full-copy rule, as plain data.
struct FullCopyModel {
    size_t max = 50;
    State live, mostRecent;
    std::deque<State> steps;
    std::vector<State> redo;

    void Add() {
        steps.push_back(live);
        redo.clear();
        while (steps.size() > max) steps.pop_front();
    }
    void Undo() {
        if (steps.empty()) return;
        State taken = steps.back();
        steps.pop_back();
        redo.push_back(live);
        live = mostRecent = taken;
    }
    void Redo() {
        if (redo.empty()) return;
        State taken = redo.back();
        redo.pop_back();
        steps.push_back(live);
        live = mostRecent = taken;
    }
};

class ProjectUndoControllerTest : public ProjectFixture {
protected:
    void SetUp() override {
        Build(96, "vehicles_car", 10);
        Settle();
        ASSERT_NE(Target(0), nullptr);
        model.max = 10;
        model.live = model.mostRecent = Live();
    }
    void ExpectMatches(const char* what) {
        ASSERT_EQ(undo->Steps().size(), model.steps.size()) << what;
        ASSERT_EQ(undo->RedoSteps().size(), model.redo.size()) << what;
        ASSERT_TRUE(Live() == model.live) << what << ": the pixels differ from the full-copy rule";
    }
    void RunRandomOperations(uint32_t seed);
    FullCopyModel model;
};

void ProjectUndoControllerTest::RunRandomOperations(uint32_t seed) {
    std::mt19937 rng(seed);
    int undos = 0, redos = 0, losses = 0;
    for (int op = 0; op < 120; ++op) {
        const uint32_t pick = rng() % 10u;
        const uint32_t seed = rng();
        if (pick < 3) {
            model.Add();
            Stroke(int(seed % 2u), seed);
            model.live = model.mostRecent = Live();
            ExpectMatches("stroke");
        } else if (pick < 5) {
            model.Add();
            Fill(seed);
            model.live = model.mostRecent = Live();
            ExpectMatches("fill");
        } else if (pick < 7) {
            undo->UndoStep();
            model.Undo();
            ++undos;
            ExpectMatches("undo");
        } else if (pick < 9) {
            undo->RedoStep();
            model.Redo();
            ++redos;
            ExpectMatches("redo");
        } else {
            RenderTexture::SimulateDeviceLoss();
            Step();
            model.live.surfaces = model.mostRecent.surfaces;
            ++losses;
            ExpectMatches("device loss");
        }
        // Every snapshot on the stacks restores exactly.
        if (op % 17 == 0)
            for (size_t i = 0; i < model.steps.size(); ++i) {
                const auto& step = *undo->Steps()[i];
                for (int s = 0; s < 2; ++s)
                    ASSERT_EQ(step.ProjectTargetTextures()[size_t(s)].Pixels(), model.steps[i].surfaces[size_t(s)]);
                ASSERT_EQ(step.PeeledRegionsColors(), model.steps[i].mask);
            }
    }
    EXPECT_GT(undos, 10);
    EXPECT_GT(redos, 10);
    EXPECT_GT(losses, 3);
}

TEST_F(ProjectUndoControllerTest, RandomStrokesFillsUndosRedosAndLossesMatchFullCopies) { RunRandomOperations(7); }

// With a tiny memory budget the blocks of older steps live in the scratch
// file; every step still comes back exactly.
TEST_F(ProjectUndoControllerTest, StepsMovedOutOfMemoryComeBackExactly) {
    undo->snapshotMemoryBudget = 64 * 1024;
    RunRandomOperations(8);
    EXPECT_GT(undo->SpilledBytes(), 0u);
}

TEST_F(ProjectUndoControllerTest, TheEleventhStrokeWithAMaximumOfTenDropsTheOldest) {
    std::vector<State> before;
    for (int i = 0; i < 11; ++i) {
        before.push_back(Live());
        Stroke(i % 2, uint32_t(100 + i));
    }
    ASSERT_EQ(undo->Steps().size(), 10u);
    // The oldest kept step is the state before the second stroke.
    const auto& oldest = *undo->Steps().front();
    EXPECT_EQ(oldest.ProjectTargetTextures()[0].Pixels(), before[1].surfaces[0]);
    EXPECT_EQ(oldest.ProjectTargetTextures()[1].Pixels(), before[1].surfaces[1]);
    for (int i = 0; i < 10; ++i) undo->UndoStep();
    EXPECT_FALSE(undo->CanUndo());
    EXPECT_TRUE(Live() == before[1]);
}

TEST_F(ProjectUndoControllerTest, UndoUndoRedoAfterTwoStrokesLeavesOneStepOnEachStackAndRaisesTheEvents) {
    int added = 0, undone = 0, redone = 0;
    undo->AddedStep.Add([&](ProjectUndoController*) { ++added; });
    undo->UndidStep.Add([&](ProjectUndoController*) { ++undone; });
    undo->RedidStep.Add([&](ProjectUndoController*) { ++redone; });
    const State blank = Live();
    Stroke(0, 1, 25);  // many paint updates, one step
    EXPECT_EQ(undo->Steps().size(), 1u);
    const State afterFirst = Live();
    Stroke(1, 2);
    undo->UndoStep();
    undo->UndoStep();
    EXPECT_TRUE(Live() == blank);
    undo->RedoStep();
    EXPECT_TRUE(Live() == afterFirst);
    EXPECT_EQ(undo->Steps().size(), 1u);
    EXPECT_EQ(undo->RedoSteps().size(), 1u);
    EXPECT_TRUE(undo->CanUndo());
    EXPECT_TRUE(undo->CanRedo());
    EXPECT_EQ(added, 2);
    EXPECT_EQ(undone, 2);
    EXPECT_EQ(redone, 1);
    // A new stroke empties the redo stack.
    Stroke(0, 3);
    EXPECT_FALSE(undo->CanRedo());
}

// A fill changes the screen; a lost surface must come back with it (and with
// the sand), not with the state before the fill.
TEST_F(ProjectUndoControllerTest, ALostSurfaceIsRestoredTheNextFrameWithTheLastFillAndStroke) {
    Stroke(0, 11);
    Fill(12);
    const State shown = Live();
    RenderTexture::SimulateDeviceLoss();
    EXPECT_FALSE(Target(0)->IsCreated());
    Step();
    EXPECT_TRUE(Target(0)->IsCreated());
    EXPECT_TRUE(Live() == shown);
}

TEST_F(ProjectUndoControllerTest, AMaximumBelowOneKeepsOneStep) {
    for (int max : {0, -3}) {
        undo->maxNumberOfSteps = max;
        Stroke(0, uint32_t(20 + max));
        Stroke(1, uint32_t(30 + max));
        EXPECT_EQ(undo->Steps().size(), 1u) << max;
        undo->UndoStep();
        EXPECT_FALSE(undo->CanUndo());
    }
}

TEST_F(ProjectUndoControllerTest, WithoutSurfacesOrMaskNothingIsTakenOrUndone) {
    Stroke(0, 5);
    undo->peeledRegionsTexture = nullptr;
    EXPECT_EQ(undo->GetStep(), nullptr);
    const State before = Live();
    undo->UndoStep();
    EXPECT_TRUE(Live() == before);
    EXPECT_EQ(undo->Steps().size(), 1u);
}


}  // namespace

class ProjectUndoMemoryTest : public ProjectFixture {};

TEST_F(ProjectUndoMemoryTest, FiftyStrokesOfALargeTwoSurfaceProjectStayFarBelowFullCopies) {
    Build(1024, "vehicles_car", 50);
    Settle();
    for (int i = 0; i < 50; ++i) Stroke(i % 2, uint32_t(900 + i), 1);
    ASSERT_EQ(undo->Steps().size(), 50u);
    const size_t fullCopies = 50 * (2 * 1024 * 1024 * 4 + size_t(mask->width()) * size_t(mask->height()) * 4);
    EXPECT_LT(undo->SnapshotMemoryBytes(), 100u * 1024 * 1024);
    EXPECT_LT(undo->SnapshotMemoryBytes() * 5, fullCopies);
    // Undoing all of it still gives back the blank drawing.
    for (int i = 0; i < 50; ++i) undo->UndoStep();
    for (int s = 0; s < 2; ++s)
        for (Color32 c : Target(s)->Pixels()) ASSERT_EQ(c.a, 0);
}
