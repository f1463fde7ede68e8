/*
 * Drives the whole shell through a real engine: scenes load, taps land on widgets found by path,
 * and frames are stepped until the expected scene or popup state is there. Most tests begin with
 * ReachMenu, which starts the program, gets past the intro and can answer the consent question,
 * and then check one behaviour of the menu, navigation bar, gate, music or quit alert. Restart
 * from ShellFixture simulates a second run on the same stored data, so object pointers taken
 * before it must be looked up again. Addresses are checked through the recording opener, which
 * keeps them in a list.
 */
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "analytics/ConsentController.h"
#include "foundation/PrefsSerializer.h"
#include "platform/core/Time.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Text.h"
#include "platform/graphics/Renderer.h"
#include "platform/input/InputSystem.h"
#include "shell/AppController.h"
#include "shell/Consent.h"
#include "shell/LinkMinigameController.h"
#include "shell/MainMenu.h"
#include "shell/MusicController.h"
#include "shell/NavigationBar.h"
#include "shell/SceneChange.h"
#include "shell/ShellTestSupport.h"

using namespace Platform;
using namespace ShellTest;
using Mervanta::Utilities::Privacy::ConsentController;
using Tivolanti::Application::AppController;
using Tivolanti::Audio::MusicController;
using Tivolanti::UI::LinkMinigameController;
using Tivolanti::UI::NavigationBarController;

namespace {

// Adds what the scene tests share on top of ShellFixture: the way to the menu, shortcuts to two
// controllers, and a record of the scenes loaded since tracking began.
class ShellScenesTest : public ShellFixture {
protected:
    // From the first scene to the menu, answering the consent question when asked.
    void ReachMenu(bool answerConsent = true) {
        // The ASSERT macros return from the function they stand in, so this helper has to return
        // void, and a failure here ends the helper but not the calling test. Tests therefore check
        // the objects they need again.
        StartProgram();
        // The intro is due on a first start: a tap skips it.
        ASSERT_TRUE(GoToMenu()) << "ended on " << ActiveScene();
        StepSeconds(0.6f);
        // The stored answer decides whether the popup is expected. After a restart on the same
        // data the question has been asked already, and looking for the Accept button would fail.
        if (answerConsent && !ConsentController::IsConsentAsked()) {
            SceneObject* accept = FindPath("NavigationBar", "Popups/ConsentPopup/Card/Accept");
            ASSERT_NE(accept, nullptr);
            Tap(*accept);
            StepSeconds(0.4f);
        }
    }
    NavigationBarController* Bar() { return SceneObject::FindObjectOfType<NavigationBarController>(); }
    LinkMinigameController* Gate() { return SceneObject::FindObjectOfType<LinkMinigameController>(); }
    ~ShellScenesTest() override {
        // The handler captures this fixture, so it must be gone before `loaded` is destroyed. This
        // destructor runs ahead of ShellFixture's, which means scene events during the engine's
        // shutdown no longer reach it. A token of 0 stands for no subscription.
        if (token) SceneManager::sceneLoaded.Remove(token);
    }
    // The long long factor keeps the product out of int range trouble: 86400 * 6 is 518400
    // seconds, and much larger day counts still fit.
    void AdvanceDays(int days) { Clock::Advance(std::chrono::seconds(86400LL * days)); }
    void TrackLoads() {
        // Dropping the earlier subscription first lets a test call this again after Restart
        // without leaving a second handler behind. The set itself is not cleared, so a test that
        // wants a fresh record clears it.
        if (token) SceneManager::sceneLoaded.Remove(token);
        token = SceneManager::sceneLoaded.Add([this](Scene* s, LoadSceneMode) { loaded.insert(s->Name()); });
    }
    std::set<std::string> loaded;
    uint64_t token = 0;
};

// Three runs share one data directory and one clock. The first plays the intro on day 0, the
// second starts on day 6 and skips it, the third on day 7 and plays it, because the fixture sets a
// cooldown of 7 days. The skipped run must not renew the stored date, or the third would count
// only one day.
TEST_F(ShellScenesTest, FirstStartPlaysTheIntroThenTheMenuAndASecondStartWithinTheCooldownSkipsIt) {
    TrackLoads();
    ReachMenu();
    EXPECT_TRUE(loaded.count("Intro")) << "first start goes through the intro";
    PrefsSerializer intro;
    // The key picks the stored record, so it has to be set before Deserialize reads it.
    intro.SetKey("IntroVideoPlay");
    ASSERT_TRUE(intro.Deserialize());
    std::string last;
    ASSERT_TRUE(intro.GetValue("LastPlayed", last));
    // The clock is frozen and has not been advanced yet, so today is still the day on which the
    // intro ran.
    EXPECT_EQ(last, Clock::ShortDate(Clock::Today()));

    Restart();
    // Without this the "Intro" entry from the first run would still be in the set and the check
    // below would fail.
    loaded.clear();
    TrackLoads();
    AdvanceDays(6);
    ReachMenu();
    EXPECT_FALSE(loaded.count("Intro")) << "six days later the intro is not due";
    EXPECT_TRUE(AppController::SharedController()->ReturningUser());

    Restart();
    loaded.clear();
    TrackLoads();
    AdvanceDays(1);
    ReachMenu();
    EXPECT_TRUE(loaded.count("Intro")) << "on the seventh day it plays again";
}

TEST_F(ShellScenesTest, ATapSkipsTheIntro) {
    StartProgram();
    ASSERT_TRUE(RunUntilScene("Intro", 3));
    // This is the middle of the 1280 by 800 screen. The limit that follows is 0.5 * 60 = 30
    // frames, so the tap has to bring the menu promptly.
    input->Tap({640, 400});
    EXPECT_TRUE(RunUntilScene("MainMenu", 0.5f));
}

// One menu button and the scene it should open. The button name is both the object's name under
// Content and the suffix of the generated test name, so it has to be unique and made of characters
// that are valid there.
struct MenuCase {
    const char* button;
    const char* scene;
};

class MenuButtonTest : public ShellScenesTest, public ::testing::WithParamInterface<MenuCase> {};

// Makes the round trip twice for each case, once with the on-screen back button and once with the
// Escape key, so the second trip also proves that the menu works after being loaded again.
TEST_P(MenuButtonTest, LoadsItsSceneAndBackReturnsToTheMenu) {
    ReachMenu();
    SceneObject* button = FindPath("MainMenu", std::string("Content/") + GetParam().button);
    ASSERT_NE(button, nullptr);
    Tap(*button);
    ASSERT_TRUE(RunUntilScene(GetParam().scene, 2)) << "ended on " << ActiveScene();
    StepSeconds(0.5f);
    SceneObject* back = FindPath("NavigationBar", "Content/Back/BackButton");
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(back->ActiveInHierarchy());
    Tap(*back);
    ASSERT_TRUE(RunUntilScene("MainMenu", 2));
    // And the device back key does the same.
    StepSeconds(0.5f);
    // The button is looked up anew because `button` was found in the earlier load of the menu.
    Tap(*FindPath("MainMenu", std::string("Content/") + GetParam().button));
    ASSERT_TRUE(RunUntilScene(GetParam().scene, 2));
    StepSeconds(0.5f);
    input->PressKey(KeyCode::Escape);
    EXPECT_TRUE(RunUntilScene("MainMenu", 2));
}

INSTANTIATE_TEST_SUITE_P(Menu, MenuButtonTest,
                         ::testing::Values(MenuCase{"Draw", "AlbumSelection"}, MenuCase{"Create", "DrawingMakerIntro"},
                                           MenuCase{"Play", "Play"}, MenuCase{"Challenge", "Challenge"}),
                         [](const auto& info) { return std::string(info.param.button); });

// The menu's buttons breathe while a child is there; a menu left alone must
// come to rest (no frame drawn, so the window sleeps) and breathe again at
// the next touch.
TEST_F(ShellScenesTest, TheMenuComesToRestWhenLeftAloneAndBreathesAgainAtTheNextTouch) {
    ReachMenu();
    if (!Renderer::IsInstalled(*engine)) Renderer::Install(*engine);
    SceneObject* draw = FindPath("MainMenu", "Content/Draw");
    ASSERT_NE(draw, nullptr);
    // Scale range of the button and frames that changed the screen over two seconds.
    auto watch = [&] {
        // The limits start outside the expected scales so that the first sample replaces both: at
        // scale 1 they become min(10, 1) = 1 and max(0, 1) = 1. A button that stays still
        // therefore gives a range of exactly 0.
        float low = 10, high = 0;
        int changed = 0;
        for (int i = 0; i < 120; ++i) {
            engine->Step(1.0f / 60);
            const float scale = draw->transform().localScale().x;
            low = std::min(low, scale), high = std::max(high, scale);
            changed += Renderer::ScreenChanged() ? 1 : 0;
        }
        return std::tuple{low, high, changed};
    };
    auto [low, high, changed] = watch();
    EXPECT_GT(high - low, 0.01f) << "breathes";
    // Out of 120 watched frames more than half must have changed the screen, which leaves room for
    // steps too small to alter a pixel.
    EXPECT_GT(changed, 60);

    // Left alone, in long frames (the rest does not depend on the frame rate).
    for (float t = 0; t < float(InputSystem::LeftAloneSeconds) + 2; t += 0.25f) engine->Step(0.25f);
    // The loop before this ran two seconds past the limit for being left alone, so the buttons
    // have time to settle before sampling starts.
    std::tie(low, high, changed) = watch();
    EXPECT_FLOAT_EQ(low, 1.0f) << "rests at its own size";
    EXPECT_FLOAT_EQ(high, 1.0f);
    EXPECT_EQ(changed, 0) << "nothing is drawn on a menu at rest";

    // Moving the pointer without pressing is enough to wake the menu, and it cannot set off a
    // button by accident.
    input->Hover({640, 700});
    std::tie(low, high, changed) = watch();
    EXPECT_GT(high - low, 0.01f) << "breathes again";
    EXPECT_GT(changed, 60);
}

TEST_F(ShellScenesTest, ADoubleTapLoadsOnceAndAnUnmappedCategoryStays) {
    ReachMenu();
    // Tracking starts once the menu is there, so the set holds just the loads this test causes.
    TrackLoads();
    auto* menu = SceneObject::FindObjectOfType<Tivolanti::UI::MainMenuController>();
    ASSERT_NE(menu, nullptr);
    // A refused category returns false, logs the reason and leaves the scene alone. The frames
    // stepped afterwards would reveal a load that was merely delayed.
    EXPECT_FALSE(menu->LoadScene(Tivolanti::Application::SceneCategory::DrawingsCategory, 0));
    EXPECT_FALSE(menu->LoadScene(Tivolanti::Application::SceneCategory::None, 0));
    StepSeconds(0.3f);
    EXPECT_EQ(ActiveScene(), "MainMenu");
    EXPECT_FALSE(engine->QuitRequested());
    EXPECT_TRUE(log.Contains("has no scene to go to; staying"));

    Time::SetTimeScale(0);  // a frozen game must not stall the change
    EXPECT_TRUE(menu->LoadScene(Tivolanti::Application::SceneCategory::Play, 0.3f));
    // The first request is still waiting out its 0.3 seconds. This one has no delay, so if it were
    // accepted Challenge would turn up in `loaded`.
    EXPECT_FALSE(menu->LoadScene(Tivolanti::Application::SceneCategory::Challenge, 0));
    ASSERT_TRUE(RunUntilScene("Play", 1));
    StepSeconds(0.5f);
    EXPECT_EQ(loaded.count("Challenge"), 0u);
    // The change of scene must also put the time scale back to 1, or Play would start frozen.
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

// The wrong answer goes first, so the empty list after that round proves that it opened nothing.
// Exactly one address after both rounds then belongs to the right answer.
TEST_F(ShellScenesTest, AWrongGateAnswerOpensNothingAndARightOneOpensTheAddress) {
    ReachMenu();
    SceneObject* website = FindPath("MainMenu", "Content/Links/Website");
    ASSERT_NE(website, nullptr);
    ASSERT_TRUE(website->ActiveInHierarchy());
    for (bool right : {false, true}) {
        Tap(*website);
        StepSeconds(0.4f);
        LinkMinigameController* gate = Gate();
        ASSERT_TRUE(gate->IsOpen());
        // Label 0 belongs to the right answer's button; the others are wrong.
        SceneObject* answer = gate->answerTexts[right ? 0 : 1]->sceneObject().Parent();
        Tap(*answer);
        StepSeconds(0.4f);
        EXPECT_FALSE(gate->IsOpen());
        if (!right) {
            EXPECT_TRUE(opener->opened.empty());
        }
    }
    ASSERT_EQ(opener->opened.size(), 1u);
    EXPECT_EQ(opener->opened[0], "https://tivolanti.example/home");
}

TEST_F(ShellScenesTest, HelpAndPrivacyPolicyAreBehindTheGateToo) {
    // The consent question is left unanswered so that its popup, which holds the policy link,
    // stays on screen.
    ReachMenu(false);
    // The consent popup's policy link asks the gate first.
    SceneObject* policy = FindPath("NavigationBar", "Popups/ConsentPopup/Card/Policy");
    ASSERT_NE(policy, nullptr);
    Tap(*policy);
    StepSeconds(0.4f);
    EXPECT_TRUE(opener->opened.empty());
    ASSERT_TRUE(Gate()->IsOpen());
    Tap(*Gate()->answerTexts[0]->sceneObject().Parent());
    StepSeconds(0.4f);
    ASSERT_EQ(opener->opened.size(), 1u);
    EXPECT_EQ(opener->opened[0], "https://tivolanti.example/privacy");

    // From here the button handlers are called directly, so this half does not depend on where the
    // widgets lie. The list already holds the policy address and must stay at one entry until the
    // gate is answered.
    Bar()->Root()->InfoButtonWasPressed();
    StepSeconds(0.3f);
    EXPECT_EQ(opener->opened.size(), 1u) << "nothing before the answer";
    ASSERT_TRUE(Gate()->IsOpen());
    Gate()->CorrectAnswerButtonWasPressed();
    ASSERT_EQ(opener->opened.size(), 2u);
    // The address comes from the fixture's help template: {language} becomes "en" and {chapter}
    // becomes "main-menu".
    EXPECT_EQ(opener->opened[1], "https://tivolanti.example/help/en/main-menu");
}

TEST_F(ShellScenesTest, ConsentIsAskedOnceAndRemembered) {
    ReachMenu(false);
    auto* popup = SceneObject::FindObjectOfType<Mervanta::Utilities::Privacy::AnalyticsConsentPopupController>();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->IsOpen());
    // Declining counts as an answer: asked becomes true while given stays false. Were the two not
    // kept apart, a refusal would bring the question back at the next start.
    Tap(*FindPath("NavigationBar", "Popups/ConsentPopup/Card/Decline"));
    StepSeconds(0.5f);
    EXPECT_FALSE(popup->IsOpen());
    EXPECT_TRUE(ConsentController::IsConsentAsked());
    EXPECT_FALSE(ConsentController::IsConsentGiven());
    EXPECT_EQ(PlayerPrefs::GetString("PrivacyConsent"), "False");

    Restart();
    ReachMenu(false);
    // In the second run the popup's controller must not exist at all, which is stricter than being
    // closed.
    EXPECT_EQ(SceneObject::FindObjectOfType<Mervanta::Utilities::Privacy::AnalyticsConsentPopupController>(), nullptr)
        << "not asked again";
}

TEST_F(ShellScenesTest, TheMusicChoiceSurvivesARestart) {
    ReachMenu();
    auto* music = MusicController::DefaultController();
    ASSERT_NE(music, nullptr);
    // The test picks the second track, so the content has to supply at least two.
    ASSERT_GE(music->TrackCount(), 2);
    EXPECT_EQ(music->Mode(), MusicController::PlayMode::Random) << "first launch: random";
    Bar()->Root()->AudioButtonWasPressed();
    StepSeconds(0.4f);
    SceneObject* second = FindPath("NavigationBar", "Popups/AudioPopup/Card/Audio.Track2");
    ASSERT_NE(second, nullptr);
    Tap(*second);
    StepSeconds(0.5f);
    EXPECT_EQ(music->Mode(), MusicController::PlayMode::Explicit);
    // Object names count tracks from 1 and the controller counts from 0, so Audio.Track2 is index
    // 1.
    EXPECT_EQ(music->TrackToPlayIndex(), 1);
    EXPECT_TRUE(second->FindChild("Chosen")->ActiveSelf()) << "the popup marks the choice";

    Restart();
    ReachMenu();
    // The old pointer belonged to the engine that Restart destroyed.
    music = MusicController::DefaultController();
    StepSeconds(0.2f);
    EXPECT_EQ(music->Mode(), MusicController::PlayMode::Explicit);
    EXPECT_EQ(music->TrackToPlayIndex(), 1);
    EXPECT_TRUE(music->AudioSource()->isPlaying());
}

// Goes through both answers in one run: Deny closes the alert and leaves the engine running, then
// a second Escape brings up the same alert and Confirm requests the quit.
TEST_F(ShellScenesTest, EscapeOnTheMenuAsksAndStayKeepsTheGameGoing) {
    ReachMenu();
    input->PressKey(KeyCode::Escape);
    StepSeconds(0.4f);
    auto* alert = Bar()->QuitAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->IsOpen());
    EXPECT_FALSE(engine->QuitRequested()) << "a stray Escape does not close the game";
    EXPECT_EQ(alert->TitleText()->text, "Leave the game?");
    Tap(*alert->sceneObject().FindChild("Card/Deny"));
    StepSeconds(0.4f);
    EXPECT_FALSE(alert->IsOpen());
    EXPECT_FALSE(engine->QuitRequested());

    input->PressKey(KeyCode::Escape);
    StepSeconds(0.4f);
    Tap(*alert->sceneObject().FindChild("Card/Confirm"));
    EXPECT_TRUE(engine->QuitRequested());
}

TEST_F(ShellScenesTest, TheQuitQuestionSpeaksTheInterfaceLanguage) {
    ReachMenu();
    // The language changes while the menu is already running, so the alert must follow the current
    // language and not the one at load time. Boot sets English again for the next test.
    Localization::SetCurrentLanguage("Italian");
    input->PressKey(KeyCode::Escape);
    StepSeconds(0.3f);
    ASSERT_NE(Bar()->QuitAlert(), nullptr);
    EXPECT_EQ(Bar()->QuitAlert()->TitleText()->text, "Vuoi uscire dal gioco?");
    EXPECT_EQ(Bar()->QuitAlert()->confirmButtonText->text, "Esci");
}

}  // namespace
