/*
 * Checks a comparer that orders names the way people read them, and a list that finds the
 * components below a parent object and keeps them in that order. The comparer tests look at the
 * sign of Compare and then at a full sort. The list tests build small scene trees and follow the
 * cached result through adding, removing, refreshing and clearing.
 */
#include <gtest/gtest.h>

#include "foundation/ChildComponentList.h"
#include <algorithm>

#include "foundation/NaturalSortComparer.h"
#include "support/EngineFixture.h"

using namespace Platform;
using namespace Mervanta::Utilities;
using Mervanta::Utilities::Collections::ChildComponentList;

namespace {

struct Item : Component {};

// Text parts compare as a person reads them, accents and all, while numbers
// inside names still compare as numbers.
TEST(NaturalSortComparerTest, TextPartsFollowTheCollationNotTheBytes) {
    const struct {
        const char *x, *y;
        int sign;
    } cases[] = {
        {"Élan", "Zoo", -1},        {"élan", "Elan", 1},      {"Apple", "Élan", -1},   {"Ökonomie", "Pferd", -1},
        {"ça va", "cz", -1},        {"Ærø", "Zebra", -1},     {"über", "Ufer", -1},    {"elan", "élan", -1},
        {"Élan2", "Élan10", -1},    {"ŞcoalĂ", "Tren", -1},   {"a", "A", -1},          {"naïve3", "naive12", 1},
    };
    for (const auto& c : cases) {
        NaturalSortComparer asc(true);
        const int r = asc.Compare(c.x, c.y);
        // Only the sign of the result matters, so the two comparisons fold a value such as 5 or -3
        // into 1 or -1 before it is checked.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.x << " vs " << c.y;
    }
    std::vector<std::string> names{"Zoo", "Élan", "apple", "Drawing10", "Drawing2", "Äpfel", "zebra"};
    std::sort(names.begin(), names.end(), NaturalSortComparer(true));
    // Äpfel comes before apple because the letters are compared ahead of the accent, and f
    // precedes p. Likewise zebra precedes Zoo, since e comes before o whatever the case.
    EXPECT_EQ(names, (std::vector<std::string>{"Äpfel", "apple", "Drawing2", "Drawing10", "Élan", "zebra", "Zoo"}));
}

TEST(NaturalSortComparerTest, ComparesLikeAPersonReadsNames) {
    struct Case {
        const char *x, *y;
        // A name with a number comes before the bare name, the space in "A 1" does not count, and
        // 99999999999, too big for 32 bits, still compares as larger than 2.
        int sign;
    } cases[] = {
        {"Drawing2", "Drawing10", -1}, {"Drawing10", "Drawing", -1}, {"Drawing", "Drawing2", 1},
        {"A 1", "A1", 0},              {"page10b", "page10a", 1},   {"page9", "page10", -1},
        {"apple", "Banana", -1},       {"x99999999999", "x2", 1},   {"same", "same", 0},
    };
    for (auto& c : cases) {
        NaturalSortComparer asc(true), desc(false);
        int r = asc.Compare(c.x, c.y);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.x << " vs " << c.y;
        int d = desc.Compare(c.x, c.y);
        // Descending order is the exact mirror of ascending, and names that compare equal stay at
        // 0.
        EXPECT_EQ((d > 0) - (d < 0), -c.sign) << c.x << " vs " << c.y << " descending";
    }
    EXPECT_EQ(NaturalSortComparer::Split("page 10b"), (std::vector<std::string>{"page", "10", "b"}));
    // The leading empty text keeps text at even positions and numbers at odd ones, even when a
    // name starts with a digit.
    EXPECT_EQ(NaturalSortComparer::Split("7up"), (std::vector<std::string>{"", "7", "up"}));
}

class ChildComponentListTest : public TestSupport::EngineTest {
protected:
    Item& Child(SceneObject& parent, const std::string& name) {
        return SceneObject::Create(name, &parent).AddComponent<Item>();
    }
};

TEST_F(ChildComponentListTest, ListsDescendantsInNaturalOrderWithoutTheParent) {
    SceneObject& parent = SceneObject::Create("Album");
    // The parent carries an Item too, so its absence from the results shows that the search starts
    // below it.
    parent.AddComponent<Item>();
    Child(parent, "Drawing10");
    Child(parent, "Drawing");
    SceneObject& nested = SceneObject::Create("Drawing2", &parent);
    nested.AddComponent<Item>();
    Child(nested, "Drawing1");
    nested.SetActive(false);  // inactive ones count too

    // With both flags false the search reaches nested objects and sorts them all as one flat list,
    // so the grandchild Drawing1 comes first.
    ChildComponentList<Item> all(&parent, false, false);
    std::vector<std::string> names;
    for (Item* i : all.Components()) names.push_back(i->sceneObject().Name());
    EXPECT_EQ(names, (std::vector<std::string>{"Drawing1", "Drawing2", "Drawing10", "Drawing"}));

    // The first true limits the search to direct children, which drops Drawing1; the second keeps
    // tree order.
    ChildComponentList<Item> direct(&parent, true, true);
    names.clear();
    for (Item* i : direct.Components()) names.push_back(i->sceneObject().Name());
    EXPECT_EQ(names, (std::vector<std::string>{"Drawing10", "Drawing", "Drawing2"})) << "tree order, no sorting";
}

TEST_F(ChildComponentListTest, DuplicateNamesAndIdentityByName) {
    SceneObject& parent = SceneObject::Create("P");
    Item& first = Child(parent, "Same");
    Item& second = Child(parent, "Same");
    Item& stranger = SceneObject::Create("Same").AddComponent<Item>();
    ChildComponentList<Item> list(&parent, true, false);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list["Same"], &second) << "the later one wins the name index";
    EXPECT_TRUE(list.Contains(&first));
    EXPECT_TRUE(list.Contains(&stranger)) << "identity is by name";
    EXPECT_FALSE(list.Contains(nullptr));
}

TEST_F(ChildComponentListTest, AddRemoveClearAndStaleCache) {
    SceneObject& parent = SceneObject::Create("P");
    ChildComponentList<Item> list(&parent, true, false);
    EXPECT_EQ(list.Count(), 0);
    Child(parent, "B");
    EXPECT_EQ(list.Count(), 1) << "an empty result is searched again";
    Item& loose = SceneObject::Create("A").AddComponent<Item>();
    list.Add(&loose);
    // The list is sorted by name, so A lands ahead of B.
    EXPECT_EQ(list.IndexOf(&loose), 0);
    Child(parent, "C");
    EXPECT_EQ(list.Count(), 2) << "changes by others are not seen until a refresh";
    list.SetNeedsRefresh();
    // The new search finds B, C and A, which also shows that Add moved A under the parent.
    EXPECT_EQ(list.Count(), 3);
    // Taken before Remove, because loose must not be touched once its object is destroyed.
    Ref<SceneObject> looseObject(&loose.sceneObject());
    EXPECT_TRUE(list.Remove(&loose));
    EXPECT_EQ(list.Count(), 2);
    Step();
    EXPECT_FALSE(looseObject);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    // A list without a parent stays empty, even after Add.
    ChildComponentList<Item> none;
    EXPECT_EQ(none.Count(), 0);
    none.Add(&SceneObject::Create("X").AddComponent<Item>());
    EXPECT_EQ(none.Count(), 0);
}

}  // namespace
