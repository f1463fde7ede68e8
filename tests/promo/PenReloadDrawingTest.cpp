// A pen running dry on the drawing screen, from the real start-up through
// injected input: the reload popup plays the packaged clip with its sound
// while the pen refills, the drawing waits under it, the child paints on with
// a full pen, and the next drain brings the review request. Also: every
// popup that has nothing to show still gives the drawing back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "catalogue/AlbumCoordinator.h"
#include "catalogue/DrawingEntriesPage.h"
#include "catalogue/DrawingEntryComponent.h"
#include "catalogue/DrawingSelectionController.h"
#include "painting/DrawingPenParts.h"
#include "painting/TexturePaintScript.h"
#include "platform/audio/AudioSettings.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/HeadlessAudioOutput.h"
#include "platform/graphics/Camera.h"
#include "platform/input/InputSystem.h"
#include "platform/scene/Transform.h"
#include "projects/SandFillLevelsSerializer.h"
#include "promo/PromoController.h"
#include "scenes/DrawingCanvasController.h"
#include "scenes/DrawingCanvasRoot.h"
#include "scenes/DrawingRootController.h"
#include "scenes/DrawingScene.h"
#include "scenes/PenSandReloadController.h"
#include "shell/LinkMinigameController.h"
#include "shell/MusicController.h"
#include "shell/NavigationBar.h"
#include "shell/ShellTestSupport.h"

using namespace Platform;
using Category = SandPenController::ColorCategory;
using Tivolanti::Drawings::PenSandReloadController;
using Tivolanti::Drawings::SandFillLevelsSerializer;
using Tivolanti::Promo::PromoController;
using Tivolanti::Scenes::DrawingCanvasRoot;
using Tivolanti::Scenes::DrawingRootController;

namespace {

class PenReloadDrawingTest : public ShellTest::ShellFixture {
protected:
    PenReloadDrawingTest() {
        // The review request needs a store page.
        auto settings = Tivolanti::Application::AppSettings::Current();
        settings.storeReviewUrl = "https://store.tivolanti.example/review";
        Tivolanti::Application::AppSettings::SetCurrent(settings);
        Tivolanti::Scenes::RegisterDrawingScene();
    }

    // A point given as in a screenshot (from the top-left) at 1280 x 800.
    static Vector2 At(float x, float y) { return {x, 800 - y}; }
    DrawingRootController* Painter() { return SceneObject::FindObjectOfType<DrawingRootController>(); }
    DrawingCanvasRoot* Canvas() { return SceneObject::FindObjectOfType<DrawingCanvasRoot>(); }
    PenSandReloadController* Popup() { return Canvas() ? Canvas()->PenReloadPopup() : nullptr; }
    bool PopupOpen() { return Canvas() && Canvas()->PenReloadPopupOpen(); }
    static float Level(Category c) { return SandFillLevelsSerializer::SharedSerializer()->FillLevel(c); }
    // Where a point of the drawing (0..1 across it) or a pen's button is on screen.
    Vector2 ScreenOf(Vector2 uv) {
        TexturePaintScript* surface = Painter()->texturePaint.Get();
        const Vector3 size = surface->myBoundsSize / surface->transform().lossyScale();
        const Vector3 s = Camera::main()->WorldToScreenPoint(
            surface->transform().TransformPoint({(0.5f - uv.x) * size.x, 0, (0.5f - uv.y) * size.z}));
        return {s.x, s.y};
    }
    void PressPen(const char* name) {
        SceneObject* o = SceneObject::Find(name);
        ASSERT_NE(o, nullptr) << name;
        const Vector3 s = Camera::main()->WorldToScreenPoint(o->transform().position());
        input->Tap({s.x, s.y});
    }
    // A pour across the drawing at height v (0..1).
    void Pour(int frames, float v = 0.5f) { input->Drag({ScreenOf({0.15f, v}), ScreenOf({0.85f, v})}, frames); }
    bool BarButtonsOn() {
        auto* controller = SceneObject::FindObjectOfType<Tivolanti::Scenes::DrawingCanvasController>();
        auto* bar = controller ? controller->navigationBarController.Get() : nullptr;
        EXPECT_TRUE(bar && bar->Root() && !bar->Root()->deactivableButtons.empty());
        if (!bar || !bar->Root()) return false;
        for (auto& b : bar->Root()->deactivableButtons)
            if (b && !b->IsInteractable()) return false;
        return true;
    }
    static float Peak(const std::vector<float>& samples) {
        float peak = 0;
        for (float s : samples) peak = std::max(peak, std::abs(s));
        return peak;
    }
    static bool Active(const Ref<SceneObject>& o) { return o && o->ActiveInHierarchy(); }
};

TEST_F(PenReloadDrawingTest, FromTheStartADrainedPenPlaysTheClipRefillsAndTheNextDrainAsksForAReview) {
    // The last run left the red pen nearly empty, in the game's own record.
    SandFillLevelsSerializer::SharedSerializer()->SetFillLevel(Category::Red, 0.08f);
    SandFillLevelsSerializer::SharedSerializer()->Serializer().Serialize();
    Restart();
    Tivolanti::Scenes::RegisterDrawingScene();

    // The program's start, the privacy question, Colour, the fruit album, the apple.
    StartProgram();
    ASSERT_TRUE(GoToMenu());
    StepSeconds(0.6f);
    input->Tap(At(490, 503));
    StepSeconds(1);
    input->Tap(At(178, 355));
    ASSERT_TRUE(RunUntilScene("AlbumSelection", 3)) << "ended on " << ActiveScene();
    StepSeconds(2);
    input->Tap(At(640, 440));
    ASSERT_TRUE(RunUntilScene("DrawingSelection", 3)) << "ended on " << ActiveScene();
    // The page is built and its pictures are in: the apple comes first.
    auto* pages = SceneObject::FindObjectOfType<Tivolanti::UI::DrawingSelectionController>();
    ASSERT_NE(pages, nullptr);
    Tivolanti::UI::DrawingEntryComponent* apple = nullptr;
    ASSERT_TRUE(engine->RunUntil(
        [&] {
            if (pages->SettingUp()) return false;
            for (auto* page : pages->Root()->Pages().Components())
                for (auto* e : page->DrawingEntries())
                    if (e->sceneObject().ActiveInHierarchy() && e->PreviewReady()) {
                        apple = e;
                        return true;
                    }
            return false;
        },
        600, 1.0f / 60));
    StepSeconds(0.5f);
    Tap(apple->sceneObject());
    ASSERT_TRUE(RunUntilScene(Tivolanti::Scenes::DrawingSceneName, 3)) << "ended on " << ActiveScene();
    StepSeconds(0.5f);
    DrawingRootController* painter = Painter();
    ASSERT_TRUE(painter && painter->Restored());
    PromoController* promo = PromoController::SharedController();
    ASSERT_NE(promo, nullptr);
    EXPECT_EQ(promo->CurrentEntryCounter(), 0);

    // The wheels open; the red pen, as stored; pouring drains it.
    StepSeconds(1.5f);
    PressPen("Red");
    ASSERT_NE(painter->CurrentSandPen(), nullptr);
    ASSERT_EQ(painter->CurrentSandPen()->Category(), Category::Red);
    EXPECT_NEAR(Level(Category::Red), 0.08f, 1e-5f) << "the stored level is read";
    AudioSource* music = Tivolanti::Audio::MusicController::DefaultController()->AudioSource();
    ASSERT_NE(music, nullptr);
    ASSERT_FALSE(music->mute());
    Pour(90);
    ASSERT_TRUE(PopupOpen()) << "the drained pen opened the popup";
    EXPECT_FALSE(BarButtonsOn());
    ASSERT_NE(Popup(), nullptr);
    EXPECT_TRUE(Popup()->IsOpen());
    EXPECT_TRUE(painter->filler->Refilling());
    const int strokes = painter->StrokeCount();

    // The packaged clip plays, with its own sound track, the music silent meanwhile.
    AudioSettings::Silent()->SetCapture(true);
    StepSeconds(1.5f);
    EXPECT_TRUE(Popup()->IsVideoPlaying());
    EXPECT_FALSE(Active(Popup()->reviewContainer));
    ASSERT_NE(Popup()->IntroVideoPlayer(), nullptr);
    EXPECT_GT(Popup()->IntroVideoPlayer()->Time(), 1.0);
    AudioSource* track = Popup()->IntroVideoPlayer()->audioSource.Get();
    ASSERT_NE(track, nullptr);
    EXPECT_TRUE(track->isPlaying());
    EXPECT_TRUE(music->mute());
    EXPECT_GT(Peak(AudioSettings::Silent()->Captured()), 0.01f) << "the clip is heard";
    AudioSettings::Silent()->SetCapture(false);

    // Under the popup the drawing takes nothing.
    Pour(30, 0.6f);
    EXPECT_EQ(painter->StrokeCount(), strokes);

    // The clip ends; a second later the popup closes and the drawing is back, the pen full.
    float contentOver = -1, closed = -1;
    for (float t = 0; t < 30 && PopupOpen(); t += 1.0f / 60) {
        engine->Step(1.0f / 60);
        if (contentOver < 0 && Popup()->IsContentFinished()) contentOver = t;
        closed = t;
    }
    ASSERT_FALSE(PopupOpen());
    ASSERT_GT(contentOver, 0);
    EXPECT_NEAR(closed - contentOver, PenSandReloadController::CloseDelaySeconds, 0.1f);
    EXPECT_FALSE(music->mute());
    EXPECT_TRUE(BarButtonsOn());
    StepSeconds(0.5f);
    EXPECT_FALSE(painter->filler->Refilling());
    EXPECT_FLOAT_EQ(Level(Category::Red), 1.0f) << "refilled while the clip played";
    Pour(20);
    EXPECT_EQ(painter->StrokeCount(), strokes + 1) << "painting again";
    EXPECT_LT(Level(Category::Red), 1.0f);
    EXPECT_EQ(promo->CurrentEntryCounter(), 1);

    // Much later the pen is nearly empty again: now the review request.
    SandFillLevelsSerializer::SharedSerializer()->SetFillLevel(Category::Red, 0.07f);
    Pour(60);
    ASSERT_TRUE(PopupOpen());
    StepSeconds(0.5f);
    ASSERT_TRUE(Active(Popup()->reviewContainer));
    EXPECT_FALSE(Popup()->IsVideoPlaying());
    EXPECT_FALSE(music->mute()) << "no clip: the music plays on";
    SceneObject* notNow = Popup()->reviewContainer->FindChild("NotNow");
    ASSERT_NE(notNow, nullptr);
    Tap(*notNow);
    EXPECT_TRUE(Popup()->IsContentFinished()) << "refused: over at once";
    EXPECT_TRUE(promo->WasReviewDeniedToday());
    StepSeconds(1.2f);
    EXPECT_FALSE(PopupOpen());
    EXPECT_EQ(promo->CurrentEntryCounter(), 2);
    EXPECT_TRUE(opener->opened.empty()) << "no store page without a grown-up";
}

// "Rate" asks the parental gate, which must open above the review request
// (it was built with the bar, before the popup, and opened under its card).
TEST_F(PenReloadDrawingTest, RatingAsksTheGateAboveTheReviewRequestAndOnlyARightAnswerOpensTheStore) {
    SceneManager::LoadScene(Tivolanti::Scenes::DrawingSceneName);
    StepSeconds(1.6f);
    PromoController* promo = PromoController::SharedController();
    ASSERT_NE(promo, nullptr);
    promo->SetActiveEntries({promo->Entries()["Review"]});
    ASSERT_NE(promo->ActiveEntries().front(), nullptr);
    PressPen("Red");
    SandFillLevelsSerializer::SharedSerializer()->SetFillLevel(Category::Red, 0.06f);
    Pour(40);
    ASSERT_TRUE(PopupOpen());
    StepSeconds(0.5f);
    ASSERT_TRUE(Active(Popup()->reviewContainer));
    auto* gate = SceneObject::FindObjectOfType<Tivolanti::UI::LinkMinigameController>();
    ASSERT_NE(gate, nullptr);
    for (bool right : {false, true}) {
        SCOPED_TRACE(right ? "right answer" : "wrong answer");
        Tap(*Popup()->reviewContainer->FindChild("Rate"));
        StepSeconds(0.5f);
        ASSERT_TRUE(gate->IsOpen());
        // Answered by a tap where the child sees the answer: it reaches the gate only when on top.
        Tap(*gate->AnswerTexts()[right ? 0 : 1]->sceneObject().Parent());
        StepSeconds(0.5f);
        EXPECT_FALSE(gate->IsOpen());
        EXPECT_EQ(opener->opened.size(), right ? 1u : 0u);
        EXPECT_EQ(promo->IsReviewGiven(), right);
    }
    EXPECT_EQ(opener->opened, std::vector<std::string>{"https://store.tivolanti.example/review"});
    EXPECT_TRUE(PopupOpen()) << "the request stays until its time is up";
}

// Popups that have nothing to show or cannot show it: the drawing comes back
// a second after each ends, the refill goes on, and a finger held through the
// popup pours only after it is lifted and put down again.
TEST_F(PenReloadDrawingTest, APopupWithNothingToShowStillGivesTheDrawingBack) {
    struct Case {
        const char* name;
        const char* clip;  // none: an empty rotation
        float within;      // seconds until the drawing is back
    } cases[] = {
        {"no entry", nullptr, 1.2f},
        {"a missing clip", "video/no-such-clip", 1.5f},
    };
    SceneManager::LoadScene(Tivolanti::Scenes::DrawingSceneName);
    StepSeconds(0.5f);
    DrawingRootController* painter = Painter();
    ASSERT_TRUE(painter && painter->Restored());
    PromoController* promo = PromoController::SharedController();
    ASSERT_NE(promo, nullptr);
    SceneObject& entries = *promo->EntriesContainer();
    StepSeconds(1.5f);
    PressPen("Red");
    ASSERT_NE(painter->CurrentSandPen(), nullptr);
    int opened = 0, closedEvents = 0;
    Canvas()->PenReloadPopupOpened.Add([&](DrawingCanvasRoot*) { ++opened; });
    Canvas()->PenReloadPopupClosed.Add([&](DrawingCanvasRoot*) { ++closedEvents; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.clip) {
            auto& entry = SceneObject::Create("BrokenClip", &entries).AddComponent<Tivolanti::Promo::PromoVideoEntry>();
            Tivolanti::Promo::PromoVideoEntry::VideoConfig english;
            english.language = "English";
            english.videoClip = c.clip;
            entry.configs.push_back(english);
            promo->SetActiveEntries({&entry});
            promo->CheckValidity();
            StepSeconds(0.1f);
            ASSERT_TRUE(entry.IsValid()) << "a packaged clip counts as valid until it is played";
        } else {
            promo->SetActiveEntries({});
        }
        const int before = opened;
        SandFillLevelsSerializer::SharedSerializer()->SetFillLevel(Category::Red, 0.06f);
        // Hold the finger down through the whole popup.
        input->Press(ScreenOf({0.2f, 0.5f}));
        for (int f = 0; f < 60 && !PopupOpen(); ++f) input->MoveTo(ScreenOf({0.2f + 0.01f * float(f), 0.5f}));
        ASSERT_TRUE(PopupOpen());
        EXPECT_EQ(opened, before + 1);
        float t = 0;
        for (; t < 10 && PopupOpen(); t += 1.0f / 60)
            input->MoveTo(ScreenOf({0.7f, 0.5f + 0.002f * std::fmod(t * 60, 2.0f)}));
        EXPECT_FALSE(PopupOpen());
        EXPECT_LT(t, c.within);
        EXPECT_EQ(closedEvents, opened);
        EXPECT_TRUE(painter->filler->Refilling()) << "the refill goes on after the popup";
        const int strokes = painter->StrokeCount();
        for (int f = 0; f < 20; ++f) input->MoveTo(ScreenOf({0.7f - 0.01f * float(f), 0.55f}));
        EXPECT_EQ(painter->StrokeCount(), strokes) << "the held finger pours nothing";
        input->Release(ScreenOf({0.5f, 0.55f}));
        Pour(10, 0.6f);
        EXPECT_EQ(painter->StrokeCount(), strokes + 1) << "a new press pours";
        StepSeconds(15);
        EXPECT_FLOAT_EQ(Level(Category::Red), 1.0f);
    }
}

}  // namespace
