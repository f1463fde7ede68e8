// The shell's screens at every common window size, landscape and upright,
// built at that size and resized while running: every control a child or a
// grown-up presses lies on the screen, the plates at the top do not overlap
// one another or the big buttons, and every popup's card shows whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "analytics/ConsentController.h"
#include "shell/LinkMinigameController.h"
#include "shell/NavigationBar.h"
#include "shell/Popups.h"
#include "shell/ShellTestSupport.h"
#include "shell/ShellText.h"
#include "support/UiLayoutChecks.h"

using namespace Platform;
using namespace ShellTest;
using Mervanta::Utilities::Privacy::ConsentController;
using Tivolanti::UI::NavigationBarController;

namespace {

// The common sizes and a tall phone.
std::vector<Vector2Int> Sizes() {
    std::vector<Vector2Int> sizes(std::begin(TestSupport::CommonScreenSizes), std::end(TestSupport::CommonScreenSizes));
    sizes.push_back({450, 900});
    return sizes;
}

std::string Name(Vector2Int size) { return std::to_string(size.x) + "x" + std::to_string(size.y); }

bool Inside(const Rect& r, Vector2Int screen, float tolerance = 0.5f) {
    return r.xMin() >= -tolerance && r.yMin() >= -tolerance && r.xMax() <= float(screen.x) + tolerance &&
           r.yMax() <= float(screen.y) + tolerance;
}

bool Overlap(const Rect& a, const Rect& b) {
    const float w = std::min(a.xMax(), b.xMax()) - std::max(a.xMin(), b.xMin());
    const float h = std::min(a.yMax(), b.yMax()) - std::max(a.yMin(), b.yMin());
    return w > 1 && h > 1;
}

class ShellLayoutTest : public ShellFixture {
protected:
    void Resize(Vector2Int size) {
        Renderer::SetScreenSize(size.x, size.y);
        StepSeconds(0.1f);
    }
    NavigationBarController* Bar() { return SceneObject::FindObjectOfType<NavigationBarController>(); }
    SceneObject* Bar(const std::string& path) { return FindPath("NavigationBar", path); }

    // The checks every shell screen passes: buttons on the screen, plates and
    // (on the menu) big buttons apart, popup cards whole.
    void CheckScreen(const std::string& what) {
        SCOPED_TRACE(what);
        const Vector2Int screen = Renderer::ScreenSize();
        EXPECT_GT(TestSupport::CountButtons(), 0);
        const auto outside = TestSupport::ButtonsOutsideScreen(screen);
        EXPECT_TRUE(outside.empty()) << TestSupport::Describe(outside);

        // The foldout's entries open over the screen: they keep off the bar's
        // plates only.
        enum Kind { Plate, Foldout, BigButton };
        struct Part {
            std::string name;
            SceneObject* object;
            Kind kind;
            Rect rect{};
        };
        std::vector<Part> parts;
        for (const char* path : {"Content/Logo", "Content/Title", "Content/Back", "Content/BackAndHome",
                                 "Content/Menu/MenuButton"})
            parts.push_back({path, Bar(path), Plate});
        for (const char* path : {"Content/Menu/Music", "Content/Menu/Help"}) parts.push_back({path, Bar(path), Foldout});
        for (const char* big : {"Draw", "Create", "Play", "Challenge"})
            parts.push_back({big, FindPath("MainMenu", std::string("Content/") + big), BigButton});
        std::vector<Part> shown;
        for (Part& p : parts) {
            if (!p.object || !p.object->ActiveInHierarchy()) continue;
            p.rect = TestSupport::ScreenRectOf(*p.object);
            if (p.rect.width < 1 || p.rect.height < 1) continue;  // a folded-in foldout entry
            EXPECT_TRUE(Inside(p.rect, screen)) << p.name << " leaves the screen";
            shown.push_back(p);
        }
        for (size_t i = 0; i < shown.size(); ++i)
            for (size_t j = i + 1; j < shown.size(); ++j) {
                const Part &a = shown[i], &b = shown[j];
                if ((a.kind == Foldout && b.kind == BigButton) || (a.kind == BigButton && b.kind == Foldout)) continue;
                EXPECT_FALSE(Overlap(a.rect, b.rect)) << a.name << " overlaps " << b.name;
            }

        if (SceneObject* popups = Bar("Popups"))
            for (int i = 0; i < int(popups->ChildCount()); ++i) {
                SceneObject* card = popups->Child(i)->FindChild("Card");
                if (!card || !popups->Child(i)->ActiveInHierarchy()) continue;
                EXPECT_TRUE(Inside(TestSupport::ScreenRectOf(*card), screen))
                    << popups->Child(i)->Name() << "'s card leaves the screen";
            }
    }

    // From the first scene to the menu with the consent question still open.
    void ReachMenuAsked() {
        StartProgram();
        // The intro is due on a first start: a tap in the middle of the screen skips it.
        ASSERT_TRUE(RunUntilScene("Intro", 3));
        StepSeconds(0.2f);
        const Vector2Int screen = Renderer::ScreenSize();
        input->Tap({screen.x / 2.0f, screen.y / 2.0f});
        ASSERT_TRUE(RunUntilScene("MainMenu", 6)) << "ended on " << ActiveScene();
        StepSeconds(0.6f);
        ASSERT_FALSE(ConsentController::IsConsentAsked());
    }
    void Press(SceneObject* o) {
        ASSERT_NE(o, nullptr);
        Tap(*o);
        StepSeconds(0.4f);
    }
};

class ShellLayoutAtSize : public ShellLayoutTest, public ::testing::WithParamInterface<Vector2Int> {};

TEST_P(ShellLayoutAtSize, MenuPopupsAndAComingScreenFit) {
    Renderer::SetScreenSize(GetParam().x, GetParam().y);
    ReachMenuAsked();
    CheckScreen("the menu asking for consent");
    Press(Bar("Popups/ConsentPopup/Card/Accept"));
    ASSERT_TRUE(ConsentController::IsConsentAsked()) << "the accept button answers";
    CheckScreen("the menu");

    input->PressKey(KeyCode::Escape);
    StepSeconds(0.4f);
    ASSERT_TRUE(Bar()->QuitAlert() && Bar()->QuitAlert()->IsOpen());
    CheckScreen("the quit question");
    Press(Bar()->QuitAlert()->sceneObject().FindChild("Card/Deny"));

    Press(FindPath("MainMenu", "Content/Links/Website"));
    auto* gate = SceneObject::FindObjectOfType<Tivolanti::UI::LinkMinigameController>();
    ASSERT_TRUE(gate && gate->IsOpen()) << "the link opens the gate";
    CheckScreen("the gate");
    Press(Bar("Popups/LinkMinigame/Card/Close"));

    Press(Bar("Content/Menu/MenuButton"));
    CheckScreen("the foldout menu");
    Press(Bar("Content/Menu/Music"));
    auto* audio = SceneObject::FindObjectOfType<Tivolanti::UI::AudioPopupController>();
    ASSERT_TRUE(audio && audio->IsOpen());
    CheckScreen("the music choice");
    audio->Close();
    StepSeconds(0.4f);

    Bar()->ShowNoUpdateInfo();
    StepSeconds(0.4f);
    CheckScreen("an information");
}

// The screens the menu leads to: every button, and what a child must see
// whole (the boxes and the hint of the card pick), lies on the screen, clear
// of the bar's title.
TEST_P(ShellLayoutAtSize, TheMenusScreensFit) {
    Renderer::SetScreenSize(GetParam().x, GetParam().y);
    struct Screen {
        const char* scene;
        std::vector<const char*> parts;
    };
    const Screen screens[] = {{"AlbumSelection", {}},
                              {"DrawingMakerIntro", {}},
                              {"Play", {"Content/Slots", "Content/Hint", "Content/Proceed", "Content/Pool"}},
                              {"Challenge", {}}};
    for (const Screen& s : screens) {
        SCOPED_TRACE(s.scene);
        SceneManager::LoadScene(s.scene);
        ASSERT_TRUE(RunUntilScene(s.scene, 3)) << "ended on " << ActiveScene();
        StepSeconds(0.6f);
        CheckScreen(s.scene);
        for (const char* path : s.parts) {
            SceneObject* o = FindPath(s.scene, path);
            ASSERT_NE(o, nullptr) << path;
            const Rect r = TestSupport::ScreenRectOf(*o);
            EXPECT_TRUE(Inside(r, Renderer::ScreenSize(), 1)) << path << " leaves the screen";
            if (SceneObject* title = Bar("Content/Title"); title && title->ActiveInHierarchy()) {
                EXPECT_FALSE(Overlap(r, TestSupport::ScreenRectOf(*title))) << path << " lies over the title";
            }
        }
    }
}

TEST_P(ShellLayoutAtSize, TheIntroFits) {
    Renderer::SetScreenSize(GetParam().x, GetParam().y);
    StartProgram();
    ASSERT_TRUE(RunUntilScene("Intro", 3));
    StepSeconds(4.0f);  // the clip and its first subtitle on show
    const Vector2Int screen = Renderer::ScreenSize();
    for (const char* path : {"Content/Video", "Content/Subtitle/Plate", "Content/Skip"}) {
        SceneObject* o = FindPath("Intro", path);
        ASSERT_NE(o, nullptr) << path;
        const Rect r = TestSupport::ScreenRectOf(*o);
        EXPECT_TRUE(Inside(r, screen, 1)) << path << " leaves the screen";
        if (std::string(path) != "Content/Skip") {
            EXPECT_GT(r.width, 0.6f * float(screen.x)) << path << " is too small to see";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ShellLayoutAtSize, ::testing::ValuesIn(Sizes()),
                         [](const auto& info) { return Name(info.param); });

// A running program follows the window through every size.
TEST_F(ShellLayoutTest, TheMenuFollowsResizes) {
    ReachMenuAsked();
    for (Vector2Int size : Sizes()) {
        Resize(size);
        CheckScreen("consent at " + Name(size));
    }
    Press(Bar("Popups/ConsentPopup/Card/Accept"));
    ASSERT_TRUE(ConsentController::IsConsentAsked());
    Press(FindPath("MainMenu", "Content/Links/Policy"));
    for (Vector2Int size : Sizes()) {
        Resize(size);
        CheckScreen("the gate at " + Name(size));
    }
    Press(Bar("Popups/LinkMinigame/Card/Close"));
    Press(Bar("Content/Menu/MenuButton"));
    for (Vector2Int size : Sizes()) {
        Resize(size);
        CheckScreen("the foldout at " + Name(size));
    }
    // And a button still answers at the last size: the big ones open their screens.
    Press(Bar("Content/Menu/MenuButton"));
    Press(FindPath("MainMenu", "Content/Draw"));
    ASSERT_TRUE(RunUntilScene("AlbumSelection", 2));
    StepSeconds(0.6f);
    for (Vector2Int size : Sizes()) {
        Resize(size);
        CheckScreen("the next screen at " + Name(size));
    }
}

TEST_F(ShellLayoutTest, TheIntroFollowsResizes) {
    StartProgram();
    ASSERT_TRUE(RunUntilScene("Intro", 3));
    StepSeconds(1.0f);
    for (Vector2Int size : Sizes()) {
        Resize(size);
        for (const char* path : {"Content/Video", "Content/Subtitle/Plate", "Content/Skip"}) {
            SceneObject* o = FindPath("Intro", path);
            ASSERT_NE(o, nullptr) << path;
            EXPECT_TRUE(Inside(TestSupport::ScreenRectOf(*o), Renderer::ScreenSize(), 1))
                << path << " leaves the screen at " << Name(size);
        }
    }
}

}  // namespace

namespace {

// The shell's own texts come from the content's table in every language, and
// from the built-in texts when a table lacks them.
TEST(ShellTextTest, TheShellTextsComeFromTheTableAndFallBackWithoutIt) {
    TestSupport::TempDir dir{"tivolanti-shelltext"};
    Platform::Engine engine;
    ASSERT_TRUE(Localization::Load((std::filesystem::path(RealContent()) / "localization" / "strings.json").string()));
    namespace Texts = Tivolanti::UI::Texts;
    const std::pair<const char*, std::string (*)()> texts[] = {
        {"Alert.QuitTitle", Texts::QuitTitle}, {"Alert.QuitText", Texts::QuitText}, {"Alert.Quit", Texts::Quit},
        {"Alert.Stay", Texts::Stay},           {"Shell.ComingSoon", Texts::ComingSoon},
    };
    std::vector<std::string> seen;
    for (const char* language : {"English", "Italian", "Romanian", "French", "German", "Spanish"}) {
        ASSERT_TRUE(Localization::SetCurrentLanguage(language));
        for (auto& [key, text] : texts) {
            SCOPED_TRACE(std::string(key) + " in " + language);
            EXPECT_TRUE(Localization::HasKey(key));
            EXPECT_FALSE(text().empty());
            EXPECT_EQ(text(), Localization::Get(key));
            if (std::string(key) == "Alert.QuitTitle") seen.push_back(text());
        }
    }
    EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()).size(), seen.size()) << "six different titles";
    Localization::SetCurrentLanguage("French");
    EXPECT_EQ(Texts::QuitTitle(), "Quitter le jeu\u00a0?") << "the table's text, with its French spacing";

    // A table without the shell's keys: the built-in texts, in the language.
    const auto path = dir.Path() / "strings.json";
    std::ofstream(path) << R"({"MainMenu.Title": {"English": "Sand Art", "German": "Sandkunst"}})";
    ASSERT_TRUE(Localization::Load(path.string()));
    ASSERT_FALSE(Localization::HasKey("Alert.Quit"));
    Localization::SetCurrentLanguage("German");
    EXPECT_EQ(Texts::Quit(), "Beenden");
    EXPECT_EQ(Texts::ComingSoon(), "Bald da!");
}

}  // namespace
