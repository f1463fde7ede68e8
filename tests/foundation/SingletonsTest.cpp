/*
 * Checks how component singletons are found, built from a template and built again, how a keyed
 * store keeps its values over a scene load, and how an activator switches objects it looks up by
 * name. Singleton lookups answer within the call, while the activator tests have to step frames
 * before its first state and its later searches take effect. The singleton fixture counts template
 * builds, so a test can tell an object found in the scene from a template copy.
 */
#include <gtest/gtest.h>

#include "foundation/LazySingleIstanceComponent.h"
#include "foundation/PersistentGeneralDictionary.h"
#include "foundation/SceneObjectActivator.h"
#include "foundation/SingletonUtility.h"
#include "support/EngineFixture.h"

using namespace Platform;
using namespace Mervanta::Utilities;

namespace {

struct MusicController : Component {};

class SingletonsTest : public TestSupport::EngineTest {
protected:
    SingletonsTest() {
        // The builder captures the fixture, so it must not run after the test object is gone.
        Templates::Register(SingletonUtility::TemplatePath("MusicController"), [this](SceneObject& root) {
            ++templateBuilds;
            root.AddComponent<MusicController>();
        });
    }
    int templateBuilds = 0;
};

TEST_F(SingletonsTest, ObjectInTheSceneWinsOverTheTemplate) {
    auto& inScene = SceneObject::Create("MusicController").AddComponent<MusicController>();
    EXPECT_EQ(SingletonUtility::LoadSingleton<MusicController>("MusicController"), &inScene);
    EXPECT_EQ(templateBuilds, 0);
}

TEST_F(SingletonsTest, TemplateCopyIsNamedPersistentAndRemadeAfterDestruction) {
    auto* first = SingletonUtility::LoadSingleton<MusicController>("MusicController");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->sceneObject().Name(), "MusicController");
    EXPECT_EQ(first->sceneObject().GetScene(), &SceneManager::PersistentScene());
    EXPECT_EQ(SingletonUtility::LoadSingleton<MusicController>("MusicController"), first) << "found by name now";
    // With the named object gone the lookup finds nothing in the scene, so the next call has to go
    // back to the template.
    Object::DestroyImmediate(&first->sceneObject());
    auto* second = SingletonUtility::LoadSingleton<MusicController>("MusicController");
    ASSERT_NE(second, nullptr);
    // Not compared with first: a new object may reuse the freed address, so unequal pointers would
    // prove nothing either way.
    EXPECT_NE(Ref<MusicController>(second), nullptr);
}

TEST_F(SingletonsTest, MissingTemplateGivesNone) {
    EXPECT_EQ(SingletonUtility::LoadSingleton<MusicController>("NoSuchThing"), nullptr);
}

struct PointerHelper : LazySingleIstanceComponent<PointerHelper> {};

TEST_F(SingletonsTest, LazySingleInstanceFindsOrCreatesAndWarnsOnDuplicates) {
    PointerHelper* made = PointerHelper::Instance();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->sceneObject().Name(), "PointerHelper (SingleIstance)");
    EXPECT_EQ(PointerHelper::Instance(), made);
    SceneObject::Create("Second").AddComponent<PointerHelper>();
    EXPECT_FALSE(log_.Contains("already exists")) << "the first found is still the stored one";
    // Second and Third are both alive once this one is gone, so the next Instance call has to
    // search again and meets two candidates.
    Object::DestroyImmediate(&made->sceneObject());
    SceneObject::Create("Third").AddComponent<PointerHelper>();
    log_.Clear();
    PointerHelper::Instance();
    EXPECT_TRUE(log_.Contains("more than one instance"));
}

TEST_F(SingletonsTest, PersistentDictionaryKindsAreIndependentAndSurviveSceneLoads) {
    SceneManager::RegisterScene("Empty", [](Scene&) {});
    auto* d = PersistentGeneralDictionary::Shared();
    d->Save("k", true);
    d->Save("k", std::string("text"));
    d->Save("n", 7);
    SceneManager::LoadScene("Empty");
    // Fetched again after the load, so the test does not depend on the old pointer still being
    // valid.
    d = PersistentGeneralDictionary::Shared();
    EXPECT_TRUE(d->LoadBool("k", false));
    EXPECT_EQ(d->LoadString("k", ""), "text");
    EXPECT_EQ(d->LoadInt("n", 0), 7);
    // 7 was saved as an int only, so the float lookup gives its default of 1.5 instead of
    // converting.
    EXPECT_EQ(d->LoadFloat("n", 1.5f), 1.5f);
    d->CleanBool("k");
    EXPECT_FALSE(d->LoadBool("k", false));
    EXPECT_EQ(d->LoadString("k", ""), "text");
    d->CleanAll();
    EXPECT_EQ(d->LoadInt("n", -1), -1);
}

class ActivatorTest : public TestSupport::EngineTest {
protected:
    SceneObjectActivator& MakeActivator(std::vector<std::string> names, bool defaultActivation) {
        // The scope stays open until the return, so the links and the default are set before it
        // closes.
        ConstructionScope scope;
        auto& a = SceneObject::Create("Activator").AddComponent<SceneObjectActivator>();
        for (auto& n : names) a.links.emplace_back(n);
        a.defaultLinkActivation = defaultActivation;
        return a;
    }
};

TEST_F(ActivatorTest, AppliesDefaultAtStartAndLastStateToObjectsFoundLater) {
    SceneObject& early = SceneObject::Create("Early");
    auto& act = MakeActivator({"Early", "Late"}, false);
    Step();
    EXPECT_FALSE(early.ActiveSelf());
    act.ActivateObjects();
    EXPECT_TRUE(early.ActiveSelf());
    act.DeactivateObjects();
    StepSeconds(2.0f, 0.1f);
    SceneObject& late = SceneObject::Create("Late");
    // Late did not exist when the objects were deactivated, so it starts out active; a search
    // within the next 1.5 s finds it and applies false.
    EXPECT_TRUE(late.ActiveSelf());
    StepSeconds(1.5f, 0.1f);
    EXPECT_FALSE(late.ActiveSelf()) << "a found object takes the last applied state";
}

TEST_F(ActivatorTest, EmptyNameNeverResolves) {
    auto& act = MakeActivator({""}, true);
    // Twice the 1.5 s in which Late is found in the test above, so a search has had time to run.
    StepSeconds(3.0f, 0.1f);
    EXPECT_EQ(act.links[0].LinkedSceneObject(), nullptr);
    EXPECT_FALSE(SceneObjectLink::CollectionContains(nullptr, nullptr));
}

}  // namespace
