#pragma once
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Platform {

// The interface texts in every language. The table is a JSON object mapping
// each key to an object of language name -> text:
//   { "DR_ShareTitle": { "English": "Share", "Italian": "Condividi", ... }, ... }
// (content/localization/strings.json). Loaded on first use when Load was not called.
class Localization {
public:
    static constexpr const char* FallbackLanguage = "English";

    // Replaces the table. A missing or malformed file leaves an empty table
    // and one log line; false then.
    static bool Load(const std::string& path);
    static std::string DefaultPath();

    // Text of the key in the current language, else in English, else the key itself.
    static std::string Get(const std::string& key);
    static bool HasKey(const std::string& key);

    static const std::string& CurrentLanguage();
    // False (with a log line, current language kept) for a name not in Languages().
    static bool SetCurrentLanguage(const std::string& name);

    // The supported language names, English first.
    static const std::vector<std::string>& Languages();

    // "it_IT.UTF-8" -> "Italian"; any locale of another language, "C" or an
    // empty one gives "English".
    static std::string LanguageFromLocale(std::string_view locale);
    // The device's locale from LC_ALL, LC_MESSAGES or LANG.
    static std::string SystemLocale();

    // Forgets the table so that the next Get loads the default file again.
    static void Reset();
};

}  // namespace Platform
