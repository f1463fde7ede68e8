/*
 * Drives the shell's moving parts: the navigation bar inside the whole program, and single
 * components on objects built by hand. The bar tests start the program, go to the menu and then
 * call button handlers or press keys, stepping time so that animations and scene loads can run
 * before the result is read. The component tests set public fields first, inside a construction
 * scope where the values must be there before Awake, and then call or step the component.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "foundation/tweens/TweenAlpha.h"
#include "platform/core/Time.h"
#include "platform/input/InputSystem.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/ScrollRect.h"
#include "shell/AppController.h"
#include "shell/Foldouts.h"
#include "shell/MainMenu.h"
#include "shell/NavigationBar.h"
#include "shell/Popups.h"
#include "shell/SceneChange.h"
#include "shell/SceneLoader.h"
#include "shell/ShellTestSupport.h"

using namespace Platform;
using namespace ShellTest;
using Tivolanti::Application::AppController;
using Tivolanti::UI::NavigationBarController;
namespace Tweens = Mervanta::Utilities::Deprecated::Tweens;

namespace {

// The settings are put in place before StartProgram, so the program starts with a known sandbox
// code and content address. A constructor cannot use ASSERT, which returns from the function, so
// failing to reach the menu is only recorded and bar may then be null.
class NavigationBarTest : public ShellFixture {
protected:
    NavigationBarTest() {
        auto s = Tivolanti::Application::AppSettings::Current();
        s.sandboxCode = "q7m2tke";
        s.contentUrl = "http://127.0.0.1:9/collection.json";  // nothing listens there
        Tivolanti::Application::AppSettings::SetCurrent(s);
        StartProgram();
        EXPECT_TRUE(GoToMenu());
        StepSeconds(0.5f);
        bar = SceneObject::FindObjectOfType<NavigationBarController>();
    }
    void Menu() {
        bar->Root()->MenuButtonWasPressed();
        StepSeconds(0.2f);
    }
    bool FieldShown() { return bar->Root()->sandboxCodeInputField->sceneObject().ActiveSelf(); }
    NavigationBarController* bar = nullptr;
};

// Five presses bring the count to 5 and show nothing; 3.2 seconds of rest set it back to 0; one
// press makes 1 and five more make 6, which shows the field.
TEST_F(NavigationBarTest, SixMenuPressesRevealTheCodeFieldAndAPauseRestartsTheCount) {
    ASSERT_NE(bar, nullptr);
    for (int i = 0; i < 5; ++i) Menu();
    EXPECT_FALSE(FieldShown());
    StepSeconds(3.2f);
    EXPECT_EQ(bar->SandboxActivationProgress(), 0);
    Menu();
    EXPECT_FALSE(FieldShown()) << "the count restarted";
    for (int i = 0; i < 5; ++i) Menu();
    EXPECT_TRUE(FieldShown()) << "the sixth press within the gaps";
    Menu();
    EXPECT_FALSE(FieldShown()) << "a seventh hides it again";
}

TEST_F(NavigationBarTest, OnlyTheExactCodeTogglesTheSandboxAndItSurvivesARestart) {
    auto* root = bar->Root();
    // The first code differs in case and the second lacks its last letter. If one of them were
    // accepted, the right code would switch the sandbox off again and the check after the loop
    // would fail.
    for (const char* code : {"Q7M2TKE", "q7m2tk", "q7m2tke"}) {
        root->sandboxCodeInputField->sceneObject().SetActive(true);
        root->sandboxCodeInputField->SetTextWithoutNotify(code);
        root->SandboxCodeWasEdited();
        EXPECT_FALSE(FieldShown());
    }
    EXPECT_TRUE(AppController::SharedController()->IsSandbox());
    EXPECT_TRUE(root->sandboxIconImage->sceneObject().ActiveSelf());
    EXPECT_NE(root->sandboxLanguageText->text.find("App: English"), std::string::npos);
    Restart();
    StartProgram();
    StepSeconds(0.1f);
    EXPECT_TRUE(AppController::SharedController()->IsSandbox());
    AppController::SharedController()->ToggleSandbox();
    Restart();
    StartProgram();
    StepSeconds(0.1f);
    EXPECT_FALSE(AppController::SharedController()->IsSandbox());
}

// Escape closes an open dialog or folds an unfolded menu before it asks to quit. QuitAlert stays
// null through both presses, which shows that each was used up earlier.
TEST_F(NavigationBarTest, TheUpdateButtonWorksWithAnAddressAndTheScreenLeavesWithItsExitAnimation) {
    auto* root = bar->Root();
    ASSERT_TRUE(root->updateButton);
    EXPECT_TRUE(root->updateButton->interactable) << "a content loader with an address";
    root->UpdateButtonWasPressed();  // the server is not there: the fetch fails and says so
    StepSeconds(0.4f);
    EXPECT_EQ(ActiveScene(), "MainMenu");
    bar->ShowCollectionDownloadDialog();
    StepSeconds(0.3f);
    input->PressKey(KeyCode::Escape);  // closes the dialog, does not ask to quit
    StepSeconds(0.3f);
    EXPECT_EQ(bar->QuitAlert(), nullptr);
    Menu();
    ASSERT_TRUE(bar->Root()->menuFoldout->IsUnfolded());
    input->PressKey(KeyCode::Escape);  // folds the menu first
    StepSeconds(0.3f);
    EXPECT_FALSE(bar->Root()->menuFoldout->IsUnfolded());
    EXPECT_EQ(bar->QuitAlert(), nullptr);

    // Leaving plays the exit animation of the screen and of the bar.
    auto* content = SceneObject::Find("MainMenu")->FindChild("Content")->GetComponent<UI::CanvasGroup>();
    ASSERT_NEAR(content->alpha, 1, 1e-3);
    SceneObject::FindObjectOfType<Tivolanti::UI::MainMenuRoot>()->PlayButtonWasPressed();
    StepSeconds(0.2f);
    EXPECT_LT(content->alpha, 0.9f);
    EXPECT_TRUE(RunUntilScene("Play", 1));
}

TEST_F(NavigationBarTest, AScreenThatListensToSceneLoadingNeededDecidesItself) {
    std::vector<Tivolanti::Application::SceneCategory> asked;
    // A listener on this event takes the decision away from the bar, which then only reports the
    // wanted category: MainMenu for the home button, None for Escape. It neither loads a scene nor
    // asks to quit.
    const uint64_t token = bar->SceneLoadingNeeded.Add(
        [&](NavigationBarController*, Tivolanti::Application::SceneCategory c) { asked.push_back(c); });
    bar->Root()->HomeButtonWasPressed();
    input->PressKey(KeyCode::Escape);
    StepSeconds(0.5f);
    EXPECT_EQ(asked, (std::vector{Tivolanti::Application::SceneCategory::MainMenu,
                                  Tivolanti::Application::SceneCategory::None}));
    EXPECT_EQ(bar->QuitAlert(), nullptr) << "the screen decides, not the bar";
    EXPECT_EQ(ActiveScene(), "MainMenu");
    // The handler writes to a local vector, so it has to go before the vector does.
    bar->SceneLoadingNeeded.Remove(token);
}

struct LocaleCase {
    const char* locale;
    const char* language;
    bool known;
};

// The part before the underscore decides: de_AT gives German whatever its region and encoding. An
// unsupported language such as pt_BR also gets English, but with known set to false.
TEST(AppControllerLanguageTest, LocalesMapOntoTheSixLanguages) {
    const LocaleCase cases[] = {
        {"ro_RO.UTF-8", "Romanian", true},
        {"it_IT", "Italian", true},
        {"de_AT.UTF-8", "German", true},
        {"es_MX", "Spanish", true},
        {"fr_CA.UTF-8", "French", true},
        {"en_GB.UTF-8", "English", true},
        {"C", "English", true},
        {"", "English", true},
        {"pt_BR.UTF-8", "English", false},
        {"ja_JP.UTF-8", "English", false},
    };
    for (const auto& c : cases) {
        bool known = true;
        EXPECT_EQ(AppController::LanguageForLocale(c.locale, &known), c.language) << c.locale;
        EXPECT_EQ(known, c.known) << c.locale;
    }
}

class PartsTest : public TestSupport::EngineTest {};

// Buttons are spread evenly from startAngle over angle, counter-clockwise from the x axis. Three
// buttons over 90 degrees stand 45 apart, at 90, 135 and 180; with a length of 100 the middle one
// lies at 100 * cos 135 = -70.71 and 100 * sin 135 = 70.71.
TEST_F(PartsTest, FoldoutButtonsSitOnTheArc) {
    SceneObject& o = SceneObject::CreateUI("Foldout");
    auto& foldout = o.AddComponent<Tivolanti::UI::FoldoutController>();
    foldout.startAngle = 90;
    foldout.angle = 90;
    foldout.unfoldedLength = 100;
    for (int i = 0; i < 3; ++i)
        foldout.controlledTweeners.push_back(
            &SceneObject::CreateUI("B", &o).AddComponent<Tweens::TweenAnchoredPosition>());
    foldout.SetupUI();
    const float expected[3][2] = {{0, 100}, {-70.7107f, 70.7107f}, {-100, 0}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(foldout.controlledTweeners[size_t(i)]->to.x, expected[i][0], 1e-3);
        EXPECT_NEAR(foldout.controlledTweeners[size_t(i)]->to.y, expected[i][1], 1e-3);
    }
    // A single button leaves no gaps to divide the angle by; it stays at 90 degrees, which is (0,
    // 100).
    foldout.controlledTweeners.resize(1);
    foldout.SetupUI();
    EXPECT_NEAR(foldout.controlledTweeners[0]->to.y, 100, 1e-3) << "one button at startAngle";
}

TEST_F(PartsTest, APopupWhoseFadeEndsAtHalfCountsAsClosed) {
    SceneObject& o = SceneObject::CreateUI("Popup");
    auto& group = o.AddComponent<UI::CanvasGroup>();
    auto& popup = o.AddComponent<Tivolanti::UI::PopupController>();
    int opened = 0, closed = 0;
    popup.DidOpen.Add([&](Tivolanti::UI::PopupController*) { ++opened; });
    popup.DidClose.Add([&](Tivolanti::UI::PopupController*) { ++closed; });
    // The end of a fade is judged by the alpha alone: 0.5 still counts as closed and 0.51 as open,
    // so each call raises one event.
    group.alpha = 0.5f;
    popup.FadeTweenersFinished();
    group.alpha = 0.51f;
    popup.FadeTweenersFinished();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(opened, 1);
    // Open and Close switch the state and the raycast blocking at once: no frame is stepped before
    // the checks.
    popup.Open();
    EXPECT_TRUE(popup.IsOpen());
    EXPECT_TRUE(group.blocksRaycasts);
    popup.Close();
    EXPECT_FALSE(popup.IsOpen());
    EXPECT_FALSE(group.blocksRaycasts);
}

TEST_F(PartsTest, CentringOutsideTheChildrenDoesNothing) {
    std::optional<ConstructionScope> scope(std::in_place);  // scene values before Awake
    SceneObject& view = SceneObject::CreateUI("View");
    auto& scroll = view.AddComponent<UI::ScrollRect>();
    SceneObject& content = SceneObject::CreateUI("Content", &view);
    scroll.content = content.rectTransform();
    for (int i = 0; i < 3; ++i) SceneObject::CreateUI("Child" + std::to_string(i), &content);
    auto& centre = view.AddComponent<Tivolanti::UI::UICenterOnClosestChild>();
    // Keeps Awake from choosing a child, so that an index of -1 below means nothing was centred.
    centre.dontRecenterOnAwake = true;
    scope.reset();
    int centred = 0;
    centre.OnCenter.Add([&] { ++centred; });
    centre.CenterOn(-1, true);
    centre.CenterOn(3, true);
    EXPECT_EQ(centred, 0);
    EXPECT_EQ(centre.SelectedIndex(), -1);
    centre.CenterOn(2, true);
    EXPECT_EQ(centred, 1);
    EXPECT_EQ(centre.SelectedIndex(), 2);
}

TEST_F(PartsTest, LiftingTheDeviceFiresOnceWithinTheTimeout) {
    InputSystem::InjectAcceleration({0, 0, -1});
    SceneObject& o = SceneObject::Create("Motion");
    auto& motion = o.AddComponent<Tivolanti::UI::VerticalMotionHelper>();
    motion.firingTimeout = 1;
    int fired = 0;
    motion.onVerticalAction.push_back([&] { ++fired; });
    StepSeconds(1.2f);
    // Gravity moves from the z axis to the y axis, as when a device lying flat is held upright.
    // Each lift starts flat again, or the next one would hold no change to notice.
    auto lift = [&] {
        InputSystem::InjectAcceleration({0, 0, -1});
        StepFrames(2);
        InputSystem::InjectAcceleration({0, -1, 0});
        StepFrames(2);
    };
    lift();
    EXPECT_EQ(fired, 1);
    lift();
    EXPECT_EQ(fired, 1) << "again within the timeout";
    StepSeconds(1.2f);
    lift();
    EXPECT_EQ(fired, 2);
}

TEST_F(PartsTest, ASceneLoaderOnEnableLoadsAgainAfterBeingReenabled) {
    int builds = 0;
    SceneManager::RegisterScene("Target", [&](Scene&) { ++builds; });
    // Enabling the loader is what starts the load, so its name and trigger must be set while the
    // scope still holds that back.
    std::optional<ConstructionScope> scope(std::in_place);
    SceneObject& o = SceneObject::Create("Loader");
    auto& loader = o.AddComponent<Mervanta::Utilities::SceneManagement::SceneLoader>();
    loader.sceneName = "Target";
    loader.loadOn = Mervanta::Utilities::SceneManagement::SceneLoader::LoadOn::WhenEnabled;
    // Additive loading and DontDestroyOnLoad keep the loader alive across the load, so it can be
    // enabled a second time.
    loader.mode = LoadSceneMode::Additive;
    DontDestroyOnLoad(o);
    scope.reset();
    StepFrames(3);
    EXPECT_EQ(builds, 1);
    loader.SetEnabled(false);
    loader.SetEnabled(true);
    StepFrames(3);
    EXPECT_EQ(builds, 2);
    loader.sceneName = "Nowhere";
    EXPECT_FALSE(loader.Load());
    EXPECT_TRUE(log_.Contains("there is no scene 'Nowhere'; staying"));
}

}  // namespace

namespace {

// A change left pending when its screen (or the engine) goes away must not block the next run.
TEST_F(PartsTest, AChangeWhoseOwnerIsGoneIsNoLongerPending) {
    SceneManager::RegisterScene("Somewhere", [](Scene&) {});
    auto& owner = SceneObject::Create("Owner").AddComponent<Tivolanti::UI::CanvasRoot>();
    ASSERT_TRUE(Tivolanti::UI::SceneChange::Begin(&owner, "Somewhere"));
    EXPECT_TRUE(Tivolanti::UI::SceneChange::Pending());
    EXPECT_FALSE(Tivolanti::UI::SceneChange::Begin(&owner, "Somewhere")) << "one at a time";
    // No frame is stepped, so the change ends because its owner is gone and not because the scene
    // was loaded.
    Object::DestroyImmediate(&owner.sceneObject());
    EXPECT_FALSE(Tivolanti::UI::SceneChange::Pending());
}

}  // namespace
