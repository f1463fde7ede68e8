/*
 * Checks a serializer that keeps text pairs in order, joins them into one record string and stores
 * it in the preferences beside a hash of that record. Reading recomputes the hash and merges the
 * entries only if it matches. The tests without a fixture cover hashing, separators, typed access
 * and text conversion purely in memory. The fixture tests open a preference store in a temporary
 * directory and cover writing, reading back, altered data and unusual records. The exact hashes
 * and text forms matter because stored records depend on them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "foundation/PrefsSerializer.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/storage/TestTempDir.h"

using Platform::PlayerPrefs;

namespace {

class PrefsSerializerTest : public ::testing::Test {
protected:
    // Each test gets its own store in a new directory, so keys written by one test are not seen by
    // another.
    void SetUp() override { Platform::PreferenceStore::Open(dir / "preferences.db"); }
    // The store is closed before the directory member is destroyed, since TearDown runs ahead of
    // the fixture's destructor.
    void TearDown() override { Platform::PreferenceStore::Close(); }

    // Sets only the key; the stored record is not touched until Serialize or Deserialize is
    // called.
    PrefsSerializer Make(const std::string& key = "FillLevels") {
        PrefsSerializer s;
        s.SetKey(key);
        return s;
    }
    // Returns the serializer even when reading failed, so a test can also check that it stayed
    // empty. The success flag is optional.
    PrefsSerializer Read(const std::string& key, bool* ok = nullptr) {
        PrefsSerializer s = Make(key);
        const bool result = s.Deserialize();
        if (ok) *ok = result;
        return s;
    }

    StorageTestSupport::TempDir dir;
};

TEST(PrefsSerializerHash, KnownValuesAndCodeUnits) {
    // These fixed numbers pin the algorithm. If the hash changed, hashes already stored would no
    // longer match their records, and those records would be rejected on reading.
    EXPECT_EQ(PrefsSerializer::Hash(""), 371857150);
    EXPECT_EQ(PrefsSerializer::Hash("a"), 372029373);
    EXPECT_EQ(PrefsSerializer::Hash("abc"), 1099313834);
    // Stops at the first zero unit.
    EXPECT_EQ(PrefsSerializer::Hash(std::string("ab\0cd", 5)), PrefsSerializer::Hash("ab"));
    // Without the zero the extra letters do count, so the check above passes because of the zero
    // and not because only two units are hashed.
    EXPECT_NE(PrefsSerializer::Hash("abcd"), PrefsSerializer::Hash("ab"));
    // Hashed over UTF-16 code units, not UTF-8 bytes.
    EXPECT_EQ(PrefsSerializer::Hash("é"), PrefsSerializer::Hash(std::u16string(u"\u00E9")));
    // The emoji is one character but two UTF-16 units, and both go into the hash.
    EXPECT_EQ(PrefsSerializer::Hash("x😀y"), PrefsSerializer::Hash(std::u16string(u"x\xD83D\xDE00y")));
    // Bytes that are not UTF-8 count as U+FFFD each.
    EXPECT_EQ(PrefsSerializer::Hash("a\xFF\xC3"), PrefsSerializer::Hash(std::u16string(u"a\uFFFD\uFFFD")));
    // Even and odd positions go to different lanes: order matters.
    EXPECT_NE(PrefsSerializer::Hash("ab"), PrefsSerializer::Hash("ba"));
}

TEST(PrefsSerializerAffixes, FixedShape) {
    const std::string key = PrefsSerializer::KeyHashAffix, value = PrefsSerializer::ValueHashAffix;
    EXPECT_EQ(key.size(), 25u);
    EXPECT_EQ(value.size(), 25u);
    EXPECT_EQ(key[0], '-');
    EXPECT_EQ(value[0], '-');
    // With different affixes, the hash that names the slot and the hash of the content differ even
    // when key and record are the same text.
    EXPECT_NE(key, value);
    // The affixes are printable ASCII without spaces, so each byte is exactly one UTF-16 unit in
    // the hash.
    for (char c : key + value) EXPECT_TRUE(c > 0x20 && c < 0x7F);
}

TEST(PrefsSerializerSeparators, LazyDefaultsAndEmptyMeansDefault) {
    PrefsSerializer s;
    EXPECT_EQ(s.EntrySeparator(), ";");
    EXPECT_EQ(s.ValueSeparator(), "=");
    s.SetEntrySeparator("||");
    // An empty separator could not divide anything, so setting one brings back the default
    // instead.
    s.SetValueSeparator("");
    EXPECT_EQ(s.EntrySeparator(), "||");
    EXPECT_EQ(s.ValueSeparator(), "=");
    s.AddEntry("a", "1");
    // Each entry is followed by the separator, including the last one.
    EXPECT_EQ(s.RecordText(), "a=1||");
}

TEST(PrefsSerializerEntries, OrderReplaceAndAddEntries) {
    PrefsSerializer s;
    EXPECT_TRUE(s.IsEmpty());
    s.AddEntry("PenSize", "1");
    s.AddEntry("Red", "0.5");
    s.AddEntry("PenSize", "2");
    // Adding an existing key replaces the value but keeps the first position, so PenSize stays
    // ahead of Red.
    EXPECT_EQ(s.RecordText(), "PenSize=2;Red=0.5;");

    PrefsSerializer pairs;
    pairs.AddEntries({"a", "1", "b"});  // trailing odd element ignored
    EXPECT_EQ(pairs.RecordText(), "a=1;");
    pairs.AddEntries({"lonely"});
    pairs.AddEntries(std::vector<std::string>{});
    // Still one entry: a single element has no value to pair with, and an empty list adds nothing.
    EXPECT_EQ(pairs.Count(), 1u);

    PrefsSerializer typed;
    typed.AddEntries(std::map<std::string, bool>{{"Sandbox", true}, {"Thin", false}});
    typed.AddEntries(std::map<std::string, float>{{"Red", 0.25f}});
    typed.AddEntries(std::map<std::string, int32_t>{{"Games", -3}});
    // Entries follow the order of the calls, and within one std::map its key order, so Sandbox
    // comes before Thin.
    EXPECT_EQ(typed.RecordText(), "Sandbox=True;Thin=False;Red=0.25;Games=-3;");

    s.Clear();
    EXPECT_TRUE(s.IsEmpty());
    s.AddEntry("Red", "1");  // order restarts after Clear
    s.AddEntry("PenSize", "1");
    EXPECT_EQ(s.RecordText(), "Red=1;PenSize=1;");
}

TEST(PrefsSerializerEntries, TypedGettersAndFilteredCopies) {
    PrefsSerializer s;
    // The list alternates keys and values, giving six pairs. They stay plain text; conversion
    // happens only when a typed getter asks for them.
    s.AddEntries({"f", " 1.5 ", "i", "42", "b", "TRUE", "junk", "abc", "neg", "-7", "fill", "1e400"});
    float f = -1;
    int32_t i = -1;
    bool b = false;
    std::string text = "prior";
    EXPECT_TRUE(s.GetValue("f", f));
    EXPECT_EQ(f, 1.5f);
    EXPECT_FALSE(s.GetValue("junk", f));
    // A failed getter overwrites the output with the zero value, so the 1.5 from the previous call
    // is gone. Callers cannot keep a default in the variable they pass in.
    EXPECT_EQ(f, 0.0f);
    EXPECT_FALSE(s.GetValue("fill", f));  // an altered fill level is no value, not an empty pen
    EXPECT_FALSE(s.GetValue("absent", f));
    EXPECT_TRUE(s.GetValue("i", i));
    EXPECT_EQ(i, 42);
    EXPECT_FALSE(s.GetValue("f", i));  // "1.5" is no integer
    EXPECT_EQ(i, 0);
    EXPECT_TRUE(s.GetValue("b", b));
    EXPECT_TRUE(b);
    EXPECT_FALSE(s.GetValue("junk", b));
    EXPECT_FALSE(b);
    EXPECT_FALSE(s.GetValue("absent", text));
    // The same holds for text: "prior" is replaced by the empty string when the key is absent.
    EXPECT_EQ(text, "");
    EXPECT_TRUE(s.GetValue("junk", text));
    EXPECT_EQ(text, "abc");

    // Unlike the single getters, GetEntries leaves existing map values alone unless a stored entry
    // converts. Here b is replaced, and keep, which has no stored entry, remains true.
    std::map<std::string, bool> bools{{"b", false}, {"keep", true}};
    s.GetEntries(bools);
    EXPECT_EQ(bools, (std::map<std::string, bool>{{"b", true}, {"keep", true}}));
    std::map<std::string, int32_t> ints;
    s.GetEntries(ints);
    // Values that are not whole numbers are skipped without an error, so f, b, junk and fill do
    // not appear.
    EXPECT_EQ(ints, (std::map<std::string, int32_t>{{"i", 42}, {"neg", -7}}));
    std::unordered_map<std::string, std::string> all;
    s.GetEntries(all);
    EXPECT_EQ(all.size(), 6u);
    // As text the value comes back unchanged, with the spaces that the float getter ignores.
    EXPECT_EQ(all["f"], " 1.5 ");
    std::map<std::string, float> floats;
    s.GetEntries(floats);
    EXPECT_EQ(floats, (std::map<std::string, float>{{"f", 1.5f}, {"i", 42.0f}, {"neg", -7.0f}}));
}

TEST(PrefsSerializerText, DefaultTextForms) {
    // Floats are written with at most seven significant digits, so 12345678 becomes 1.234568E+07.
    // Plain notation covers 0.0001 and 1234567, while 0.00001 and 10000000 already use an exponent
    // of at least two digits.
    const struct {
        float value;
        const char* text;
    } floats[] = {
        {0.0f, "0"},
        {1.0f, "1"},
        {0.5f, "0.5"},
        {0.1f, "0.1"},
        {-2.5f, "-2.5"},
        {3.14159265f, "3.141593"},
        {1234567.0f, "1234567"},
        {12345678.0f, "1.234568E+07"},
        {1e7f, "1E+07"},
        {0.0001f, "0.0001"},
        {0.00001f, "1E-05"},
        {1.5e-7f, "1.5E-07"},
        {100.0f, "100"},
        {0.3f, "0.3"},
        {2.0f / 3.0f, "0.6666667"},
        {-0.0f, "-0"},
        {std::numeric_limits<float>::infinity(), "Infinity"},
        {-std::numeric_limits<float>::infinity(), "-Infinity"},
        {std::numeric_limits<float>::quiet_NaN(), "NaN"},
    };
    for (const auto& c : floats) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PrefsSerializer::ToText(c.value), c.text);
    }
    EXPECT_EQ(PrefsSerializer::ToText(true), "True");
    EXPECT_EQ(PrefsSerializer::ToText(false), "False");
    // Written as a subtraction because 2147483648 does not fit in an int, so the smallest value
    // cannot be spelled as a negated int literal.
    EXPECT_EQ(PrefsSerializer::ToText(int32_t(-2147483647 - 1)), "-2147483648");
    using namespace std::chrono;
    EXPECT_EQ(PrefsSerializer::ToText(year{2024} / March / 7), "3/7/2024");
    // The year is padded to four digits, while month and day are not padded.
    EXPECT_EQ(PrefsSerializer::ToText(year{999} / December / 31), "12/31/0999");
}

TEST(PrefsSerializerText, LenientParses) {
    // Surrounding white space, a sign, an exponent and commas after a leading digit are accepted;
    // hex, suffixes and inner spaces are not. Too large a value fails, as 1e39 does with float
    // ending near 3.4e38, but too small a value such as 1e-50 succeeds as zero.
    const struct {
        const char* text;
        bool ok;
        float value;
    } floats[] = {
        {"1.5", true, 1.5f},
        {"  -2 ", true, -2.0f},
        {"+3e2", true, 300.0f},
        {"1,000.5", true, 1000.5f},
        {"1.", true, 1.0f},
        {".5", true, 0.5f},
        {"1E-05", true, 1e-5f},
        {"\t7\n", true, 7.0f},
        {"1e-50", true, 0.0f},
        {"Infinity", true, INFINITY},
        {"-Infinity", true, -INFINITY},
        {"", false, 0},
        {"abc", false, 0},
        {"1e", false, 0},
        {".", false, 0},
        {",5", false, 0},
        {"1.2.3", false, 0},
        {"1e39", false, 0},
        // Beyond even a double's range: too large fails, too small is zero.
        {"1e400", false, 0},
        {"-1e400", false, 0},
        {"123456789e300", false, 0},
        {"0.0001e309", false, 0},
        {"1e999999999999", false, 0},
        {"1e-400", true, 0.0f},
        {"-0.001e-400", true, -0.0f},
        {"12345e-330", true, 0.0f},
        {"5 5", false, 0},
        {"0x10", false, 0},
        {"1.5f", false, 0},
        {"--1", false, 0},
    };
    for (const auto& c : floats) {
        SCOPED_TRACE(c.text);
        // Starts at a value no case expects, so a failed parse that left the output untouched
        // would be noticed.
        float v = 99;
        EXPECT_EQ(PrefsSerializer::Parse(c.text, v), c.ok);
        // Zero and minus zero compare equal, so this does not check the sign in the -0.001e-400
        // case.
        EXPECT_EQ(v, c.value);
    }
    float nan = 0;
    // Tested apart from the table, because NaN is not equal to itself and the comparison there
    // would fail.
    EXPECT_TRUE(PrefsSerializer::Parse("NaN", nan));
    EXPECT_TRUE(std::isnan(nan));

    // The full 32-bit range is accepted at both ends, and one step beyond fails instead of
    // wrapping around. Stricter than floats: neither a decimal point nor a comma is allowed.
    const struct {
        const char* text;
        bool ok;
        int32_t value;
    } ints[] = {
        {"42", true, 42},
        {" +7 ", true, 7},
        {"-0", true, 0},
        {"007", true, 7},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"99999999999999999999", false, 0},
        {"1.0", false, 0},
        {"1,000", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"1 2", false, 0},
        {"0x1F", false, 0},
    };
    for (const auto& c : ints) {
        SCOPED_TRACE(c.text);
        int32_t v = 99;
        EXPECT_EQ(PrefsSerializer::Parse(c.text, v), c.ok);
        EXPECT_EQ(v, c.value);
    }

    // Case and surrounding white space do not matter, but the whole word has to match, and 1 or
    // yes do not count as true.
    const struct {
        const char* text;
        bool ok;
        bool value;
    } bools[] = {
        {"True", true, true},  {"false", true, false}, {" TRUE\t", true, true}, {"FaLsE", true, false},
        {"yes", false, false}, {"1", false, false},    {"", false, false},      {"Truee", false, false},
    };
    for (const auto& c : bools) {
        SCOPED_TRACE(c.text);
        // Starts as true, so the rejected texts also show that failure sets false.
        bool v = true;
        EXPECT_EQ(PrefsSerializer::Parse(c.text, v), c.ok);
        EXPECT_EQ(v, c.value);
    }

    using namespace std::chrono;
    // Two layouts are read: month/day/year and year-month-day, each with an optional time that is
    // dropped. The year needs four digits, and the day has to exist, so 2/30/2024 fails.
    const struct {
        const char* text;
        bool ok;
        year_month_day value;
    } dates[] = {
        {"3/7/2024", true, year{2024} / March / 7},
        {"12/31/1999 11:59:00 PM", true, year{1999} / December / 31},
        {"2024-03-07", true, year{2024} / March / 7},
        {"2024-03-07T10:15:00", true, year{2024} / March / 7},
        {" 1/1/2000 ", true, year{2000} / January / 1},
        {"13/1/2024", false, {}},
        {"2/30/2024", false, {}},
        {"3/7/24", false, {}},
        {"3-7-2024", false, {}},
        {"3/7/2024x", false, {}},
        {"", false, {}},
    };
    for (const auto& c : dates) {
        SCOPED_TRACE(c.text);
        year_month_day v = year{1} / 1 / 1;
        EXPECT_EQ(PrefsSerializer::Parse(c.text, v), c.ok);
        // The output is compared only on success; what a failed date parse leaves behind is not
        // fixed by this test.
        if (c.ok) {
            EXPECT_EQ(v, c.value);
        }
    }
}

TEST_F(PrefsSerializerTest, SerializeThenDeserializeRoundTrip) {
    PrefsSerializer s = Make();
    s.AddEntry("PenSize", "0.5");
    s.AddEntry("Red", "1");
    s.AddEntry("PenSize", "0.75");
    s.AddEntry("PenIsThinned", "True");
    s.Serialize();
    EXPECT_EQ(PlayerPrefs::GetString("FillLevels"), "PenSize=0.75;Red=1;PenIsThinned=True;");
    // The fallback 12345 would be returned if the hash slot had not been written, and the
    // comparison would then fail.
    EXPECT_EQ(PlayerPrefs::GetInt(s.GetKeyHash(), 12345), PrefsSerializer::GetValueHash(s.RecordText()));
    // The slot that holds the hash is named by a number in text form: the hash of the key with the
    // affix appended.
    EXPECT_EQ(s.GetKeyHash(),
              std::to_string(PrefsSerializer::Hash(std::string("FillLevels") + PrefsSerializer::KeyHashAffix)));

    // Durable: Serialize saved the store.
    Platform::PreferenceStore::Close();
    // Opened again from the same file, so what is read next comes from disk and not from memory.
    Platform::PreferenceStore::Open(dir / "preferences.db");
    bool ok = false;
    PrefsSerializer back = Read("FillLevels", &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(back.Entries(), s.Entries());
}

TEST_F(PrefsSerializerTest, EmptySerializerWritesTheHashOfTheAffixAlone) {
    PrefsSerializer s = Make("Promo");
    s.Serialize();
    EXPECT_TRUE(PlayerPrefs::HasKey("Promo"));
    // The fallback x differs from the empty text, which shows that an empty record was really
    // stored.
    EXPECT_EQ(PlayerPrefs::GetString("Promo", "x"), "");
    EXPECT_EQ(PlayerPrefs::GetInt(s.GetKeyHash()), PrefsSerializer::Hash(PrefsSerializer::ValueHashAffix));
    bool ok = false;
    PrefsSerializer back = Read("Promo", &ok);
    // A stored empty record reads back successfully with no entries, whereas a record that does
    // not exist counts as a failure.
    EXPECT_TRUE(ok);
    EXPECT_TRUE(back.IsEmpty());
}

TEST_F(PrefsSerializerTest, MalformedPiecesAreSkipped) {
    // A record is cut at the entry separators and each piece at the value separators, with empty
    // parts dropped. The first two parts become key and value: k=v=w gives k and v, and ==a==b==
    // gives a and b. A piece with fewer than two parts is skipped without failing the read.
    const struct {
        const char* record;
        std::vector<std::pair<std::string, std::string>> entries;
    } cases[] = {
        {"k=v=w;", {{"k", "v"}}},
        {"a=1;;b=2;", {{"a", "1"}, {"b", "2"}}},
        {"noseparator;a=1;", {{"a", "1"}}},
        {"=5;a=;b=2", {{"b", "2"}}},  // empty key, empty value, no trailing separator
        {"==a==b==;", {{"a", "b"}}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        PrefsSerializer writer = Make("Record");
        PlayerPrefs::SetString("Record", c.record);
        // The matching hash is stored by hand, so that reading passes the check and gets as far as
        // splitting the odd record.
        PlayerPrefs::SetInt(writer.GetKeyHash(), PrefsSerializer::GetValueHash(c.record));
        bool ok = false;
        PrefsSerializer back = Read("Record", &ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(back.Entries(), c.entries);
    }
}

TEST_F(PrefsSerializerTest, MissingHashSlotIsCreatedFromTheRecord) {
    PlayerPrefs::SetString("SavedProjects", "p1=cat;p2=dog;");
    // Used only to work out the name of the hash slot.
    PrefsSerializer probe = Make("SavedProjects");
    ASSERT_FALSE(PlayerPrefs::HasKey(probe.GetKeyHash()));
    bool ok = false;
    PrefsSerializer back = Read("SavedProjects", &ok);
    // A record without a hash slot is accepted as it stands, and its hash is then written for
    // later reads.
    EXPECT_TRUE(ok);
    EXPECT_EQ(back.Count(), 2u);
    EXPECT_EQ(PlayerPrefs::GetInt(probe.GetKeyHash()), PrefsSerializer::GetValueHash("p1=cat;p2=dog;"));
    // The two changes are the record set at the top and the hash added while reading.
    EXPECT_EQ(Platform::PreferenceStore::Current().PendingChanges(), 2u);  // created, not saved by Deserialize
}

TEST_F(PrefsSerializerTest, TamperedRecordOrHashIsRejectedAndRepairedByTheNextWrite) {
    PrefsSerializer s = Make("Promo");
    s.AddEntry("GamesPlayed", "3");
    s.AddEntry("GivenVersion", "7");
    s.Serialize();

    // The stored hash still belongs to the old text with GamesPlayed=3, so the two no longer
    // agree.
    PlayerPrefs::SetString("Promo", "GamesPlayed=9;GivenVersion=7;");  // one character changed
    bool ok = true;
    PrefsSerializer tampered = Read("Promo", &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(tampered.IsEmpty());

    PrefsSerializer existing = Make("Promo");
    existing.AddEntry("Mine", "1");
    EXPECT_FALSE(existing.Deserialize());
    // A rejected record neither adds to the entries in memory nor clears them.
    EXPECT_EQ(existing.Entries().size(), 1u);  // left as it was

    // s still holds the original entries, because changing the store does not affect a serializer
    // in memory.
    s.Serialize();  // rewrites a consistent pair
    PrefsSerializer repaired = Read("Promo", &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(repaired.Entries(), s.Entries());

    // The opposite case: the record is intact and the hash is off by one, which has to fail as
    // well.
    PlayerPrefs::SetInt(s.GetKeyHash(), PlayerPrefs::GetInt(s.GetKeyHash()) + 1);  // the hash altered
    Read("Promo", &ok);
    EXPECT_FALSE(ok);
}

TEST_F(PrefsSerializerTest, DeserializeMergesOverMemory) {
    PrefsSerializer s = Make("EnvironmentVariables");
    s.AddEntry("Sandbox", "True");
    s.Serialize();
    PrefsSerializer other = Make("EnvironmentVariables");
    other.AddEntry("Local", "x");
    other.AddEntry("Sandbox", "False");
    EXPECT_TRUE(other.Deserialize());
    // Stored values win over those in memory, but Sandbox keeps its place after Local, and Local
    // survives although it is not in the store.
    EXPECT_EQ(other.RecordText(), "Local=x;Sandbox=True;");
}

TEST_F(PrefsSerializerTest, BlankKeyOrAbsentRecord) {
    // A key made only of white space counts as blank, just like the empty one.
    for (const char* key : {"", "   ", "\t"}) {
        SCOPED_TRACE(std::string("'") + key + "'");
        PrefsSerializer s = Make(key);
        s.AddEntry("a", "1");
        // With a blank key this returns without writing either the record or its hash.
        s.Serialize();
        EXPECT_FALSE(s.Deserialize());
    }
    EXPECT_EQ(Platform::PreferenceStore::Current().Count(), 0u);  // nothing was written
    // Starts as true, so the false below has to come from the read itself.
    bool ok = true;
    PrefsSerializer absent = Read("IntroVideoPlay", &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(absent.IsEmpty());
}

TEST_F(PrefsSerializerTest, ValuesWithTheEmptyTextDoNotSurvive) {
    PrefsSerializer s = Make("Record");
    // This is written as empty=; and the hash matches, but on reading the piece has only one part
    // and is skipped. An empty value therefore looks the same as an absent key after a round trip.
    s.AddEntry("empty", "");
    s.AddEntry("kept", "v");
    s.Serialize();
    PrefsSerializer back = Read("Record");
    std::string value;
    EXPECT_FALSE(back.GetValue("empty", value));
    EXPECT_TRUE(back.GetValue("kept", value));
}

TEST_F(PrefsSerializerTest, CustomSeparatorsRoundTrip) {
    PrefsSerializer s = Make("Custom");
    s.SetEntrySeparator("|");
    s.SetValueSeparator("::");
    s.AddEntry("a;b", "x=y");  // default separators are plain text here
    s.Serialize();
    EXPECT_EQ(PlayerPrefs::GetString("Custom"), "a;b::x=y|");
    PrefsSerializer back = Make("Custom");
    // Separators are not stored with the record, so a reader has to set the same ones first. With
    // the defaults, a;b::x=y| would be cut at the semicolon and give the key b::x with the value
    // y|.
    back.SetEntrySeparator("|");
    back.SetValueSeparator("::");
    ASSERT_TRUE(back.Deserialize());
    std::string value;
    EXPECT_TRUE(back.GetValue("a;b", value));
    EXPECT_EQ(value, "x=y");
}

}  // namespace
