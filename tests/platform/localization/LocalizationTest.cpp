/*
 * Exercises a string table that is loaded from JSON, keyed by text name and then by language. Each
 * fixture test starts from a freshly written file and an explicit load, because the table and the
 * current language are static state; teardown resets them so that one test cannot leak its
 * language into the next. Locale mapping is tested without a table.
 */
#include <gtest/gtest.h>

#include "platform/localization/Localization.h"
#include "platform/storage/File.h"
#include "platform/storage/TestTempDir.h"

using Platform::Localization;

namespace {

class LocalizationTest : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::File::WriteAllText(dir / "strings.json", R"({
            "DR_ShareTitle": {"English": "Share", "Italian": "Condividi", "Romanian": "Distribuie",
                              "French": "Partager", "German": "Teilen", "Spanish": "Compartir"},
            "OnlyEnglish": {"English": "Hello"},
            "NoEnglish": {"German": "Hallo"},
            "Unicode": {"English": "café ☕", "Romanian": "Ștefan"}
        })");
        ASSERT_TRUE(Localization::Load(dir / "strings.json"));
    }
    void TearDown() override { Localization::Reset(); }
    StorageTestSupport::TempDir dir;
};

TEST_F(LocalizationTest, TextInTheCurrentLanguageThenEnglishThenTheKey) {
    EXPECT_EQ(Localization::CurrentLanguage(), "English");
    EXPECT_EQ(Localization::Get("DR_ShareTitle"), "Share");
    ASSERT_TRUE(Localization::SetCurrentLanguage("Italian"));
    EXPECT_EQ(Localization::Get("DR_ShareTitle"), "Condividi");
    EXPECT_EQ(Localization::Get("OnlyEnglish"), "Hello");
    // Only English serves as the fallback. This entry has German text alone, so in Italian the
    // lookup passes over it and returns the key itself.
    EXPECT_EQ(Localization::Get("NoEnglish"), "NoEnglish");
    EXPECT_EQ(Localization::Get("Missing_Key"), "Missing_Key");
    ASSERT_TRUE(Localization::SetCurrentLanguage("Romanian"));
    EXPECT_EQ(Localization::Get("Unicode"), "Ștefan");
    ASSERT_TRUE(Localization::SetCurrentLanguage("German"));
    EXPECT_EQ(Localization::Get("NoEnglish"), "Hallo");
    EXPECT_TRUE(Localization::HasKey("OnlyEnglish"));
    EXPECT_FALSE(Localization::HasKey("Missing_Key"));
}

TEST_F(LocalizationTest, UnknownLanguageIsLoggedAndIgnored) {
    ASSERT_TRUE(Localization::SetCurrentLanguage("French"));
    // Capturing starts after the valid switch, so the count of two covers just the two refusals.
    StorageTestSupport::LogCapture log;
    EXPECT_FALSE(Localization::SetCurrentLanguage("Klingon"));
    EXPECT_FALSE(Localization::SetCurrentLanguage("french"));  // names are exact
    EXPECT_EQ(Localization::CurrentLanguage(), "French");
    ASSERT_EQ(log.Count(), 2u);
    EXPECT_EQ(log.Lines()[0].text, "[MVTUtilities] [Localization] Language not found: Klingon");
    // Order is part of this comparison: it is that of the table's first entry, not alphabetical.
    EXPECT_EQ(Localization::Languages(),
              (std::vector<std::string>{"English", "Italian", "Romanian", "French", "German", "Spanish"}));
}

TEST_F(LocalizationTest, MalformedTablesLeaveAnEmptyTable) {
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"not json", "{ \"a\": "},
        {"an array", "[{\"English\": \"x\"}]"},
        {"an entry that is text", "{\"DR_ShareTitle\": {\"English\": \"x\"}, \"b\": \"text\"}"},
        {"a text that is a number", "{\"DR_ShareTitle\": {\"English\": 5}}"},
        {"empty file", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A good table is loaded before each bad one, so the last check proves that a failed load
        // also clears what was there. The third case holds a valid entry ahead of the broken one,
        // and even that must not survive.
        ASSERT_TRUE(Localization::Load(dir / "strings.json"));
        Platform::File::WriteAllText(dir / "bad.json", c.text);
        StorageTestSupport::LogCapture log;
        EXPECT_FALSE(Localization::Load(dir / "bad.json"));
        EXPECT_EQ(log.Count(), 1u);
        EXPECT_TRUE(log.Contains("bad.json"));
        EXPECT_EQ(Localization::Get("DR_ShareTitle"), "DR_ShareTitle");
    }
    StorageTestSupport::LogCapture log;
    EXPECT_FALSE(Localization::Load(dir / "missing.json"));
    EXPECT_FALSE(Localization::HasKey("DR_ShareTitle"));
    EXPECT_EQ(log.Count(), 1u);
}

// Only the language part before '_', '-', '.' or '@' decides, compared without regard to case:
// "fr_CA.UTF-8" gives French whatever the region. It must match whole, so "ital" is not Italian,
// and a language outside the supported ones, such as "pt", falls back to English.
TEST(LocalizationLocale, DeviceLocaleToLanguage) {
    const struct {
        const char* locale;
        const char* language;
    } cases[] = {
        {"it_IT.UTF-8", "Italian"}, {"ro_RO", "Romanian"},      {"fr_CA.UTF-8", "French"}, {"de-AT", "German"},
        {"es_MX.utf8", "Spanish"},  {"en_GB.UTF-8", "English"}, {"IT_it", "Italian"},      {"pt_BR.UTF-8", "English"},
        {"C", "English"},           {"POSIX", "English"},       {"", "English"},           {"sr_RS@latin", "English"},
        {"de@euro", "German"},      {"ital", "English"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(Localization::LanguageFromLocale(c.locale), c.language);
    }
}

}  // namespace
