/*
 * Checks four parts of the shell: the question gate, the analytics that wait for consent, the
 * settings parser and the music player. The gate and music tests build a scene object by hand,
 * fill in the component's public fields and step the engine before they drive it. Analytics is
 * observed through a recording sink, and settings through the parsed values, the list of rejected
 * names and the log. The sink, settings and time scale are reached by static calls, so tests that
 * change them put them back.
 */
#include <gtest/gtest.h>

#include <map>

#include "analytics/AnalyticsController.h"
#include "analytics/ConsentController.h"
#include "foundation/AppSettings.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Time.h"
#include "platform/localization/Localization.h"
#include "platform/scene/SceneObject.h"
#include "platform/storage/File.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Text.h"
#include "shell/LinkMinigameController.h"
#include "shell/MusicController.h"
#include "shell/ShellRandom.h"
#include "support/EngineFixture.h"

using namespace Platform;
using Tivolanti::Analytics::AnalyticsController;
using Tivolanti::Analytics::RecordingAnalyticsSink;
using Tivolanti::Application::AppSettings;
using Tivolanti::Audio::MusicController;
using Tivolanti::UI::LinkMinigameController;

namespace {

// Each answer button is a child of Answers with its label one level below. The gate is given only
// the labels, so a button is reached as its label's parent. The closing Step runs the engine once
// after the fields are filled in.
class GateTest : public TestSupport::EngineTest {
protected:
    GateTest() {
        UseRealContent();
        Localization::Load(Localization::DefaultPath());
        SceneObject& o = SceneObject::CreateUI("Gate");
        o.AddComponent<UI::CanvasGroup>().interactable = false;  // closed, as the scenes build it
        gate = &o.AddComponent<LinkMinigameController>();
        SceneObject& answers = SceneObject::CreateUI("Answers", &o);
        for (int i = 0; i < 4; ++i) {
            SceneObject& b = SceneObject::CreateUI("Answer" + std::to_string(i), &answers);
            gate->answerTexts.push_back(&SceneObject::CreateUI("Label", &b).AddComponent<UI::Text>());
        }
        gate->questionText = &o.AddComponent<UI::Text>();
        gate->questions = LinkMinigameController::QuestionsFromTable();
        Step();
    }
    // Label 0 carries the correct answer whatever the order, because opening moves the buttons
    // among their siblings and not the texts between labels. Its button's sibling index is
    // therefore the place shown, 0 to 3.
    int CorrectPosition() const { return gate->answerTexts[0]->sceneObject().Parent()->SiblingIndex(); }
    LinkMinigameController* gate = nullptr;
};

TEST_F(GateTest, TheTableGivesEveryQuestionWithItsAnswers) {
    ASSERT_EQ(gate->questions.size(), 8u);
    EXPECT_EQ(gate->questions[0].textKey, "Gate.Q1");
    EXPECT_EQ(gate->questions[0].correctAnswerKey, "Gate.Q1.Correct");
    EXPECT_EQ(gate->questions[0].otherAnswerKeys.size(), 3u);
}

// The right answer must land on every place equally often, and not keep the place of the last opening.
TEST_F(GateTest, TheRightAnswersPlaceIsUniformAndNewAtEveryOpening) {
    Tivolanti::UI::SeedShellRandom(1234);
    constexpr int Openings = 4000;
    int counts[4] = {};
    int sameAsLast = 0, last = -1;
    for (int i = 0; i < Openings; ++i) {
        ASSERT_TRUE(gate->TryOpen(false));
        const int at = CorrectPosition();
        ++counts[at];
        sameAsLast += at == last;
        last = at;
        gate->Close();
    }
    double chi = 0;
    for (int c : counts) chi += (c - Openings / 4.0) * (c - Openings / 4.0) / (Openings / 4.0);
    // With 1000 openings expected per place, counts of 1030, 970, 1000 and 1000 would give 0.9 +
    // 0.9 = 1.8. The bound belongs to three degrees of freedom, so another number of places needs
    // another bound.
    EXPECT_LT(chi, 16.27) << counts[0] << " " << counts[1] << " " << counts[2] << " " << counts[3];  // p = 0.001
    // Independent draws repeat the last place one time in four: about 1000 repeats, with 600 to
    // 1400 accepted. A place that never changed would give 3999, one that always changed 0.
    EXPECT_NEAR(sameAsLast, Openings / 4, Openings / 10);
}

TEST_F(GateTest, UnusedAnswerButtonsAreHiddenAndShownAgain) {
    // One wrong answer makes two answers in all, so buttons 0 and 1 are used and 2 and 3 must be
    // hidden.
    gate->questions = {{"Gate.Q1", "Gate.Q1.Correct", {"Gate.Q1.Wrong1"}}};
    ASSERT_TRUE(gate->TryOpen(false));
    EXPECT_EQ(gate->answerTexts[0]->text, "56");
    EXPECT_EQ(gate->answerTexts[1]->text, "54");
    EXPECT_TRUE(gate->answerTexts[1]->sceneObject().Parent()->ActiveSelf());
    EXPECT_FALSE(gate->answerTexts[2]->sceneObject().Parent()->ActiveSelf());
    EXPECT_FALSE(gate->answerTexts[3]->sceneObject().Parent()->ActiveSelf());
    gate->Close();
    gate->questions = LinkMinigameController::QuestionsFromTable();
    ASSERT_TRUE(gate->TryOpen(false));
    EXPECT_TRUE(gate->answerTexts[3]->sceneObject().Parent()->ActiveSelf());
}

TEST_F(GateTest, AnEmptyPoolFailsClosed) {
    gate->questions.clear();
    int answers = 0;
    gate->CorrectAnswerButtonPressed.Add([&](LinkMinigameController*) { ++answers; });
    EXPECT_FALSE(gate->TryOpen(false));
    EXPECT_FALSE(gate->IsOpen());
    EXPECT_TRUE(log_.Contains("the gate stays closed"));
    EXPECT_EQ(answers, 0);
}

class AnalyticsTest : public TestSupport::EngineTest {
protected:
    // The sink member is built before this body runs, and the destructor takes it out of the
    // controller before it is released, so no later test writes into these entries.
    AnalyticsTest() { AnalyticsController::SetSink(sink); }
    ~AnalyticsTest() override { AnalyticsController::SetSink(nullptr); }
    std::shared_ptr<RecordingAnalyticsSink> sink = std::make_shared<RecordingAnalyticsSink>();
};

TEST_F(AnalyticsTest, NothingIsRecordedUnlessConsentIsTrue) {
    auto* analytics = AnalyticsController::SharedController();
    ASSERT_NE(analytics, nullptr);
    for (const char* stored : {"", "False", "true", "yes"}) {
        // Lower-case true is refused like any other text: consent depends on the exact stored
        // form, not on something that merely reads as yes.
        if (*stored) PlayerPrefs::SetString("PrivacyConsent", stored);
        analytics->SendExternalLinkAttemptedEvent("https://a.example/");
        analytics->SendPenRechargedEvent("Red");
        EXPECT_TRUE(sink->entries.empty()) << "consent '" << stored << "'";
    }
    Mervanta::Utilities::Privacy::ConsentController::SetConsentGiven(true);
    analytics->SendExternalLinkVisitedEvent("https://a.example/");
    analytics->externalLinkAttemptedEventName.clear();
    analytics->SendExternalLinkAttemptedEvent("https://a.example/");
    analytics->SendDrawingSelectionEvent("animals_owl", true, "Animals");
    ASSERT_EQ(sink->entries.size(), 1u) << "disabled names and the user's own drawings send nothing";
    EXPECT_EQ(sink->entries[0].eventName, "external_link_visited");
    EXPECT_EQ(sink->entries[0].argument, "https://a.example/");
}

struct SettingsCase {
    const char* json;
    bool parses;
    const char* website;
    const char* sandbox;
    const char* problems;
};

// A bad field is dropped on its own and named in problems, while good ones in the same text are
// kept. Names follow the parser's order and not the text's: mainMenuLoadDelay comes first in its
// row, yet is listed after websiteUrl.
TEST(AppSettingsTest, BadValuesFallBackOneByOne) {
    const SettingsCase cases[] = {
        {"", false, "", "", ""},
        {"[1,2]", false, "", "", ""},
        {"{\"websiteUrl\": \"https://x.example/\"}", true, "https://x.example/", "", ""},
        {"{\"websiteUrl\": \"file:///etc/passwd\", \"sandboxCode\": \"q7m2tke\"}", true, "", "q7m2tke", "websiteUrl"},
        {"{\"websiteUrl\": \"https://x.example/ ; rm -rf\"}", true, "", "", "websiteUrl"},
        {"{\"sandboxCode\": \"Q7M2TKE\", \"buildCode\": -3}", true, "", "", "sandboxCode, buildCode"},
        {"{\"mainMenuLoadDelay\": 1e9, \"websiteUrl\": 5}", true, "", "", "websiteUrl, mainMenuLoadDelay"},
    };
    for (const auto& c : cases) {
        std::string error, problems;
        auto s = AppSettings::Parse(c.json, &error, &problems);
        ASSERT_EQ(s.has_value(), c.parses) << c.json;
        if (!s) continue;
        EXPECT_EQ(s->websiteUrl, c.website) << c.json;
        EXPECT_EQ(s->sandboxCode, c.sandbox) << c.json;
        EXPECT_EQ(problems, c.problems) << c.json;
    }
}

TEST_F(AnalyticsTest, AMissingOrMalformedSettingsFileGivesOneLineAndDefaults) {
    // Reset drops the settings held so far, so the next Current loads them anew and logs what it
    // finds.
    AppSettings::Reset();
    EXPECT_TRUE(AppSettings::Current().websiteUrl.empty());
    EXPECT_TRUE(log_.Contains("not found: using the defaults"));
    AppSettings::Reset();
    File::WriteAllBytes((contentDir_ / "settings.json").string(), std::vector<uint8_t>{'{', 'x'});
    log_.Clear();
    EXPECT_EQ(AppSettings::Current().buildCode, 1);
    EXPECT_EQ(log_.Lines().size(), 1u);
    EXPECT_TRUE(log_.Contains("is malformed"));
    AppSettings::Reset();
}

class MusicTest : public TestSupport::EngineTest {
protected:
    // Lengths are in seconds at 8000 samples a second, so 3 gives 24000 samples; max keeps one
    // sample even for a length of 0. Callers step the engine before they use the result.
    MusicController& Make(std::vector<float> lengths, float fade) {
        SceneObject& o = SceneObject::Create("Music");
        auto& source = o.AddComponent<AudioSource>();
        source.SetPlayOnAwake(false);
        auto& music = o.AddComponent<MusicController>();
        for (size_t i = 0; i < lengths.size(); ++i) {
            const int samples = std::max(1, int(lengths[i] * 8000));
            music.tracks.emplace_back(AudioClip::Create("t" + std::to_string(i), samples, 1, 8000));
        }
        music.fadeDuration = fade;
        return music;
    }
};

TEST_F(MusicTest, RandomModeWithOneTrackLoopsItAndWithNoneStaysSilent) {
    auto& one = Make({3}, 2);
    Step();
    PlayerPrefs::DeleteKey("MusicRandom");
    one.PlayRandom();
    EXPECT_EQ(one.TrackToPlayIndex(), 0);
    // Ten seconds run past the end of the three-second clip, so still playing shows that it loops.
    StepSeconds(10);
    EXPECT_TRUE(one.AudioSource()->isPlaying());
    EXPECT_TRUE(one.AudioSource()->loop());
    EXPECT_EQ(one.TrackToPlayIndex(), 0);

    auto& none = Make({}, 2);
    Step();
    none.PlayRandom();
    StepSeconds(1);
    EXPECT_EQ(none.TrackToPlay(), nullptr);
    EXPECT_FALSE(none.AudioSource()->isPlaying());
}

TEST_F(MusicTest, ShortTracksKeepChangingWithShortenedFadesAndFrozenTimeDoesNotStallThem) {
    auto& music = Make({1, 1, 1}, 2);  // each track shorter than two fades
    Step();
    // The values fit a fade cut to a quarter of the track and a wait of the length less two fades:
    // 1 - 2 * 0.25 = 0.5. The full fade of 2 would make the wait negative.
    EXPECT_FLOAT_EQ(music.EffectiveFadeDuration(music.Tracks()[0].Get()), 0.25f);
    EXPECT_FLOAT_EQ(music.SecondsBeforeNextTrack(music.Tracks()[0].Get()), 0.5f);
    Time::SetTimeScale(0);
    music.PlayRandom();
    AudioClip* first = music.TrackToPlay();
    // Just past the 0.5 second wait, but too short for a second change, which might return to the
    // first track.
    StepSeconds(0.6f);
    EXPECT_NE(music.TrackToPlay(), first) << "a different track after the shortened wait";
    // The scale is global. The check above is an EXPECT, which goes on after a failure, so this
    // line is still reached.
    Time::SetTimeScale(1);
}

TEST_F(MusicTest, ASixtySecondTrackIsFollowedAfterFiftySixSeconds) {
    auto& music = Make({60, 60}, 2);
    Step();
    EXPECT_FLOAT_EQ(music.SecondsBeforeNextTrack(music.Tracks()[0].Get()), 56.0f);
    music.Play(1);
    music.Play(1);
    EXPECT_EQ(music.Mode(), MusicController::PlayMode::Explicit);
    music.Play(7);
    EXPECT_EQ(music.TrackToPlayIndex(), 1) << "an index out of range is ignored";
}

TEST_F(MusicTest, AStoredChoiceOfTheWrongTypeGivesOneLineAndTheDefault) {
    // Stored before the controller exists, so that it meets the bad value when it starts up.
    PlayerPrefs::SetString("MusicOff", "yes");
    auto& music = Make({5, 5}, 1);
    StepFrames(2);
    EXPECT_EQ(music.Mode(), MusicController::PlayMode::Random);
    EXPECT_TRUE(log_.Contains("preference 'MusicOff' is not a whole number"));
}

}  // namespace
