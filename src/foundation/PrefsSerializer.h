#pragma once
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

// A dictionary of text entries persisted as one text value under one key of
// the preference store ("k1=v1;k2=v2;"), with an integrity hash stored beside
// it under a second key derived from the record key. Entries keep the order
// in which their keys were first added.
//
// Values are written in the invariant text forms: decimal integers,
// "True"/"False", floats in general format with at most 7 significant digits
// ("0.5", "1E+07"), dates as M/d/yyyy.
class PrefsSerializer {
public:
    static constexpr const char* DefaultEntrySeparator = ";";
    static constexpr const char* DefaultValueSeparator = "=";
    // Fixed forever: records written by earlier versions must still verify.
    static constexpr const char* KeyHashAffix = "-tivolanti-prefs-key-slot";
    static constexpr const char* ValueHashAffix = "-tivolanti-prefs-checksum";

    PrefsSerializer() = default;

    const std::string& Key() const { return key_; }
    void SetKey(std::string key) { key_ = std::move(key); }

    // Unset until first read; reading installs the default. An empty text
    // counts as unset (an empty separator would split nothing).
    const std::string& EntrySeparator() const;
    void SetEntrySeparator(std::string separator);
    const std::string& ValueSeparator() const;
    void SetValueSeparator(std::string separator);

    bool IsEmpty() const { return entries_.empty(); }
    size_t Count() const { return entries_.size(); }

    // Sets the entry; an existing key keeps its place in the order.
    void AddEntry(const std::string& key, std::string value);
    // Pairs: element 0 -> 1, 2 -> 3, ...; fewer than two elements or a trailing odd one are ignored.
    void AddEntries(std::span<const std::string> texts);
    void AddEntries(std::initializer_list<std::string> texts) { AddEntries(std::span(texts.begin(), texts.size())); }
    // Any map of text to a value with a default text form (see ToText).
    template <class Map>
    requires requires { typename Map::mapped_type; }
    void AddEntries(const Map& entries) {
        for (const auto& [key, value] : entries) AddEntry(key, ToText(value));
    }

    // Not found: false and the out value empty / 0 / false. A value that does
    // not parse as the type: false and 0 / false.
    bool GetValue(const std::string& key, std::string& value) const;
    bool GetValue(const std::string& key, float& value) const;
    bool GetValue(const std::string& key, int32_t& value) const;
    bool GetValue(const std::string& key, bool& value) const;

    // Copies the entries (for bool and int maps only those that parse),
    // replacing values under equal keys.
    template <class Map>
    void GetEntries(Map& out) const {
        using T = typename Map::mapped_type;
        for (const auto& [key, text] : entries_) {
            if constexpr (std::is_same_v<T, std::string>) {
                out[key] = text;
            } else {
                T parsed{};
                if (Parse(text, parsed)) out[key] = parsed;
            }
        }
    }
    // The entries in order.
    const std::vector<std::pair<std::string, std::string>>& Entries() const { return entries_; }

    // Writes the record and its hash to the preference store and saves it.
    // Does nothing while Key is blank.
    void Serialize() const;
    // Merges the stored record into the entries. False when Key is blank, the
    // record is absent, or its hash does not match (entries unchanged then).
    bool Deserialize();
    void Clear();

    std::string GetKeyHash() const;
    static int32_t GetValueHash(std::string_view recordText);
    // The record text Serialize writes.
    std::string RecordText() const;

    // The text hash H over UTF-16 code units (the text is UTF-8; invalid
    // bytes count as U+FFFD), stopping at the first zero unit.
    static int32_t Hash(std::string_view utf8);
    static int32_t Hash(std::u16string_view units);

    // Default text forms.
    static std::string ToText(bool value) { return value ? "True" : "False"; }
    static std::string ToText(int32_t value) { return std::to_string(value); }
    static std::string ToText(int64_t value) { return std::to_string(value); }
    static std::string ToText(float value);
    static std::string ToText(double value);
    static std::string ToText(std::chrono::year_month_day date);
    static std::string ToText(const std::string& value) { return value; }
    static std::string ToText(const char* value) { return value ? value : ""; }

    // The matching lenient parses; false leaves the value 0 / false.
    static bool Parse(std::string_view text, float& value);
    static bool Parse(std::string_view text, int32_t& value);
    static bool Parse(std::string_view text, bool& value);
    // M/d/yyyy, optionally followed by a time of day (ignored); also yyyy-MM-dd.
    static bool Parse(std::string_view text, std::chrono::year_month_day& value);

private:
    std::string key_;
    mutable std::optional<std::string> entrySeparator_;
    mutable std::optional<std::string> valueSeparator_;
    std::vector<std::pair<std::string, std::string>> entries_;
    std::unordered_map<std::string, size_t> index_;
};
