/*
 * Holds one process-wide table of interface texts, read from a JSON file, and answers lookups by
 * key in the current language. Get and HasKey reach the table through a helper that reads the
 * default file when nothing has been loaded yet. The language choice lives in the same shared
 * state but needs no file, so it can be made before or after loading.
 */
#include "platform/localization/Localization.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/storage/File.h"
#include "platform/storage/Paths.h"

namespace Platform {
namespace {

using Texts = std::unordered_map<std::string, std::string>;  // language -> text

struct Table {
    std::unordered_map<std::string, Texts> entries;
    std::string current = Localization::FallbackLanguage;
    bool loaded = false;
};

Table& TheTable() {
    static Table table;
    return table;
}

Table& Loaded() {
    // The flag decides, not the number of entries, so a table that came out empty is not read
    // again at each lookup.
    Table& table = TheTable();
    if (!table.loaded) Localization::Load(Localization::DefaultPath());
    return table;
}

}  // namespace

std::string Localization::DefaultPath() { return Paths::ContentPath() + "/localization/strings.json"; }

bool Localization::Load(const std::string& path) {
    Table& table = TheTable();
    // Set before the file is read: a failed load also counts, otherwise each later lookup would
    // retry it and log again.
    table.loaded = true;
    table.entries.clear();
    auto text = File::Exists(path) ? File::ReadAllText(path, File::MaxTextBytes) : std::nullopt;
    if (!text) {
        LogError("Localization: no table at '" + path + "'");
        return false;
    }
    // With exceptions switched off, a syntax error yields a discarded value, which the next test
    // catches.
    nlohmann::json root = nlohmann::json::parse(*text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        LogError("Localization: '" + path + "' is not a JSON object of keys");
        return false;
    }
    // Built aside and moved in only after the whole file has passed, so one bad entry leaves the
    // table empty, not half filled.
    std::unordered_map<std::string, Texts> entries;
    for (auto& [key, languages] : root.items()) {
        if (!languages.is_object()) {
            LogError("Localization: '" + path + "': the entry '" + key + "' is not an object of languages");
            return false;
        }
        Texts texts;
        for (auto& [language, value] : languages.items()) {
            if (!value.is_string()) {
                LogError("Localization: '" + path + "': '" + key + "' in " + language + " is not a text");
                return false;
            }
            texts.emplace(language, value.get<std::string>());
        }
        entries.emplace(key, std::move(texts));
    }
    table.entries = std::move(entries);
    return true;
}

std::string Localization::Get(const std::string& key) {
    const Table& table = Loaded();
    auto entry = table.entries.find(key);
    if (entry == table.entries.end()) return key;
    auto text = entry->second.find(table.current);
    // With Italian current and only an English text stored, the English one is returned.
    if (text == entry->second.end()) text = entry->second.find(FallbackLanguage);
    return text == entry->second.end() ? key : text->second;
}

bool Localization::HasKey(const std::string& key) { return Loaded().entries.count(key) != 0; }

// Refers to the shared string itself, so the text seen through it changes with SetCurrentLanguage
// and Reset.
const std::string& Localization::CurrentLanguage() { return TheTable().current; }

bool Localization::SetCurrentLanguage(const std::string& name) {
    const auto& languages = Languages();
    // The comparison is exact, case included: "italian" is refused.
    if (std::find(languages.begin(), languages.end(), name) == languages.end()) {
        LogWarning("[MVTUtilities] [Localization] Language not found: " + name);
        return false;
    }
    TheTable().current = name;
    return true;
}

const std::vector<std::string>& Localization::Languages() {
    static const std::vector<std::string> languages = {"English", "Italian", "Romanian", "French", "German", "Spanish"};
    return languages;
}

std::string Localization::LanguageFromLocale(std::string_view locale) {
    // The language part: up to '_', '-', '.' or '@' ("it_IT.UTF-8", "de-DE", "ro@latin").
    const size_t end = locale.find_first_of("_-.@");
    // Without a separator, end is npos and substr takes the whole string; "de-DE" has end 2 and
    // gives "de".
    std::string code(locale.substr(0, end));
    std::transform(code.begin(), code.end(), code.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    static const std::pair<const char*, const char*> map[] = {
        {"en", "English"}, {"it", "Italian"}, {"ro", "Romanian"}, {"fr", "French"}, {"de", "German"}, {"es", "Spanish"},
    };
    for (const auto& [iso, name] : map)
        if (code == iso) return name;
    return FallbackLanguage;
}

std::string Localization::SystemLocale() {
    // The first variable that is set and not empty wins, so an empty LC_ALL lets LC_MESSAGES
    // decide.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(name); value && *value) return value;
    return {};
}

// The chosen language goes back to English too, not just the texts.
void Localization::Reset() {
    Table& table = TheTable();
    table.entries.clear();
    table.loaded = false;
    table.current = FallbackLanguage;
}

}  // namespace Platform
