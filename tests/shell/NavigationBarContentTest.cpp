// The navigation bar's part in album delivery: the download question, the
// update button and its progress, with a recording stand-in for the loader.
#include <gtest/gtest.h>

#include "foundation/NotificationCenter.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Image.h"
#include "shell/AlbumContentLink.h"
#include "shell/NavigationBar.h"
#include "shell/Popups.h"
#include "shell/ShellTestSupport.h"

using namespace Platform;
using namespace ShellTest;
using Tivolanti::UI::AlbumContentCollection;
using Tivolanti::UI::AlbumContentLink;
using Tivolanti::UI::NavigationBarController;

namespace {

// A component, so that it can live on a scene object and be held by a Ref. The bar writes done and
// allowed through the interface; the tests read them back or set them to stage the next case.
class FakeCollection : public Component, public AlbumContentCollection {
public:
    bool AutomaticUpdateAlreadyDone() const override { return done; }
    void SetAutomaticUpdateAlreadyDone(bool value) override { done = value; }
    bool DownloadRequired() override { return required; }
    bool DownloadAllowed() const override { return allowed; }
    void SetDownloadAllowed(bool value) override { allowed = value; }
    void StartLoadingAssetBundles() override {
        ++starts;
        // Keeps the permission as it stood at the moment of loading. If the bar granted it only
        // after starting, startedAllowed would stay false and the test would notice.
        startedAllowed = allowed;
    }
    bool done = false, required = true, allowed = false, startedAllowed = false;
    int starts = 0;
};

// Plain settable answers in place of a real loader: no fetch takes place, a request only raises
// the count. The tests play the rest themselves by changing loading, progress and failed and then
// publishing the notification.
class FakeLoader : public AlbumContentLink {
public:
    std::string AssetBundleUrl() const override { return url; }
    bool Loading() const override { return loading; }
    float LoadingProgress() const override { return progress; }
    void StartLoadingCollectionAssetBundle() override { ++fetches; }
    AlbumContentCollection* ContentCollection() override { return collection.Get(); }
    bool CollectionFetchFailed() const override { return failed; }
    bool CacheReady() override { return true; }
    std::string url = "https://content.example/collection.json";
    bool loading = false, failed = false;
    float progress = 1;
    int fetches = 0;
    Ref<FakeCollection> collection;
};

class NavigationBarContentTest : public ShellFixture {
protected:
    NavigationBarContentTest() {
        // The settings have to be in place before StartProgram, as the bar is built from them.
        auto s = Tivolanti::Application::AppSettings::Current();
        s.contentUrl = "http://127.0.0.1:9/collection.json";  // the bar gets its update button
        Tivolanti::Application::AppSettings::SetCurrent(s);
        StartProgram();
        // EXPECT rather than ASSERT, because a fatal assertion returns from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE(GoToMenu());
        StepSeconds(0.5f);
        // The stand-in replaces the loader the scenes installed.
        AlbumContentLink::Install([this]() -> AlbumContentLink* { return &fake; }, [] { return true; });
        SceneObject& object = SceneObject::Create("Collection");
        // Keeps the collection alive across scene changes; the test that moves on to album
        // selection still reads its counters there.
        DontDestroyOnLoad(object);
        fake.collection = &object.AddComponent<FakeCollection>();
        bar = SceneObject::FindObjectOfType<NavigationBarController>();
    }
    // The installed function captures this fixture. The destructor body runs before the members
    // are destroyed, so the link is gone before fake is.
    ~NavigationBarContentTest() override { AlbumContentLink::Install(nullptr, nullptr); }
    // What the loader publishes when a fetch ends.
    void CollectionCreated() {
        Mervanta::Utilities::Notification n(nullptr, "AssetBundleCollectionCreated");
        Mervanta::Utilities::NotificationCenter::DefaultCenter()->PublishNotification(&n);
        // Gives the bar some frames to react, so that a popup or a started load is there when the
        // test looks.
        StepSeconds(0.3f);
    }
    std::vector<std::string> OpenInfoTexts() {
        std::vector<std::string> out;
        // Question popups are sorted out by the cast and closed ones by IsOpen. Comparing the
        // whole list therefore also proves that no second message is open.
        for (auto* popup : SceneObject::FindObjectsOfType<Tivolanti::UI::InfoPopupController>())
            if (!dynamic_cast<Tivolanti::UI::AlertPopupController*>(popup) && popup->IsOpen())
                out.push_back(popup->Description());
        return out;
    }
    FakeLoader fake;
    NavigationBarController* bar = nullptr;
};

TEST_F(NavigationBarContentTest, ANeededDownloadIsAskedFirstAndYesAllowsIt) {
    CollectionCreated();
    ASSERT_NE(bar->DownloadAlert(), nullptr);
    EXPECT_TRUE(bar->DownloadAlert()->IsOpen());
    EXPECT_EQ(fake.collection->starts, 0) << "nothing loads before the answer";
    // The flag is set as soon as the question is asked, not when it is answered. This is what
    // makes the repeated notification below do nothing.
    EXPECT_TRUE(fake.collection->done);
    bar->DownloadAlert()->ConfirmButtonWasPressed();
    StepSeconds(0.3f);
    EXPECT_EQ(fake.collection->starts, 1);
    EXPECT_TRUE(fake.collection->startedAllowed);
    CollectionCreated();  // the same collection again: asked once only
    EXPECT_EQ(fake.collection->starts, 1);
}

TEST_F(NavigationBarContentTest, NoStillLoadsWhatIsCachedAndNothingNeededAsksNothing) {
    CollectionCreated();
    ASSERT_NE(bar->DownloadAlert(), nullptr);
    // No withholds the permission but does not cancel the load: it starts once, with allowed still
    // false.
    bar->DownloadAlert()->DenyButtonWasPressed();
    StepSeconds(0.3f);
    EXPECT_EQ(fake.collection->starts, 1);
    EXPECT_FALSE(fake.collection->startedAllowed) << "the cached albums only";

    // The first round left the flag set, and a set flag makes the bar ignore the notification.
    // Clearing it stages a new round, in which nothing is required and loading starts without a
    // question, bringing the count to 2.
    fake.collection->done = false;
    fake.collection->required = false;  // everything cached
    CollectionCreated();
    EXPECT_EQ(bar->DownloadAlert(), nullptr) << "the answered one closed, none new";
    EXPECT_EQ(fake.collection->starts, 2);
}

// No second notification is published here: the new bar has to find the open question through the
// collection, whose flag the old bar cleared on leaving.
TEST_F(NavigationBarContentTest, LeavingWithTheQuestionOpenAsksAgainOnTheNextScreen) {
    CollectionCreated();
    ASSERT_NE(bar->DownloadAlert(), nullptr);
    bar->LoadScene(Tivolanti::Application::SceneCategory::AlbumSelection);
    ASSERT_TRUE(RunUntilScene("AlbumSelection"));
    StepSeconds(0.5f);
    // The left bar gave the question back; the next one asks it when it starts.
    auto* next = SceneObject::FindObjectOfType<NavigationBarController>();
    // The bar member was found in the previous scene, so the checks go through the newly found
    // one.
    ASSERT_NE(next, nullptr);
    ASSERT_NE(next->DownloadAlert(), nullptr);
    EXPECT_TRUE(next->DownloadAlert()->IsOpen());
    EXPECT_EQ(fake.collection->starts, 0);
}

TEST_F(NavigationBarContentTest, TheUpdateButtonFetchesAgainSaysWhatCameOfItAndShowsProgress) {
    auto* root = bar->Root();
    ASSERT_TRUE(root->updateButton);
    bar->SetupUpdateButton();
    EXPECT_TRUE(root->updateButton->interactable);
    fake.url.clear();
    // The button's state is worked out from the address when this runs, so it is called again
    // after each change under test.
    bar->SetupUpdateButton();
    EXPECT_FALSE(root->updateButton->interactable) << "no address, nothing to update";
    // The presses below call the root's handler directly, not through the button.
    fake.url = "https://content.example/collection.json";

    fake.collection->done = true;
    fake.loading = true;
    fake.progress = 0.25f;
    StepSeconds(0.1f);
    ASSERT_TRUE(root->updateProgressImage);
    EXPECT_TRUE(root->updateProgressImage->sceneObject().ActiveSelf());
    // The image shows what is still to come, 1 minus the progress: 0.25 loaded leaves 0.75 filled.
    EXPECT_FLOAT_EQ(root->updateProgressImage->fillAmount, 0.75f);
    ASSERT_TRUE(root->updateInProgressAnimation);
    EXPECT_TRUE(root->updateInProgressAnimation->sceneObject().ActiveSelf());
    root->UpdateButtonWasPressed();
    EXPECT_EQ(fake.fetches, 0) << "ignored while albums load";
    fake.loading = false;
    StepSeconds(0.1f);
    EXPECT_FALSE(root->updateProgressImage->sceneObject().ActiveSelf());
    EXPECT_FALSE(root->updateInProgressAnimation->sceneObject().ActiveSelf());

    // A fetch that fails is reported as such, not as "you have everything".
    root->UpdateButtonWasPressed();
    EXPECT_EQ(fake.fetches, 1);
    // Set between the press and the notification, as the outcome of the fetch that the press
    // began.
    fake.failed = true;
    CollectionCreated();
    EXPECT_EQ(OpenInfoTexts(), std::vector<std::string>{Localization::Get("Navigation.DownloadFailed")});
    // Closes the failure message and lets it go, or the next list of open texts would hold it as
    // well.
    for (auto* popup : SceneObject::FindObjectsOfType<Tivolanti::UI::InfoPopupController>()) popup->Close();
    StepSeconds(0.5f);

    // A fetch with nothing new: the no-update message, and the cached albums load.
    root->UpdateButtonWasPressed();
    fake.failed = false;
    SceneObject& object = SceneObject::Create("Collection2");
    DontDestroyOnLoad(object);
    // A fresh collection starts with done false and a count of 0, so the bar handles it as new and
    // the single start checked below belongs to it alone.
    fake.collection = &object.AddComponent<FakeCollection>();
    fake.collection->required = false;
    CollectionCreated();
    EXPECT_EQ(OpenInfoTexts(), std::vector<std::string>{Localization::Get("Navigation.NoUpdateRequired")});
    EXPECT_EQ(fake.collection->starts, 1);
}

}  // namespace
