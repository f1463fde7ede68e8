/*
 * Keeps an ordered list of text entries and stores it as one string in the player preferences,
 * together with a hash that shows on reading whether the string has changed. Serialize() joins the
 * entries and writes the text under the key and its hash under a slot named by the key's own hash;
 * Deserialize() recomputes the hash and adds entries only if it matches. The typed GetValue()
 * overloads read stored text through Parse(), while ToText() makes text from numbers and dates.
 * The hash must give the same result from run to run, or stored records no longer match.
 */
#include "foundation/PrefsSerializer.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/storage/PreferenceStore.h"

namespace {

// The affixes are hashed along with the key and the record text, so changing one moves the slot or
// changes the hash of every stored record.
static_assert(std::char_traits<char>::length(PrefsSerializer::KeyHashAffix) == 25);
static_assert(std::char_traits<char>::length(PrefsSerializer::ValueHashAffix) == 25);
static_assert(PrefsSerializer::KeyHashAffix[0] == '-' && PrefsSerializer::ValueHashAffix[0] == '-');

// The white space the number and boolean parses skip: tab, LF, VT, FF, CR, space.
bool IsWhite(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsWhite(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsWhite(text.back())) text.remove_suffix(1);
    return text;
}

// Folds ASCII letters only, so the result does not depend on the locale.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Splits at every separator and drops the empty pieces.
std::vector<std::string_view> SplitNonEmpty(std::string_view text, std::string_view separator) {
    // The separator must not be empty, or at would never advance. "a;;b" split at ";" gives "a"
    // and "b"; the pieces are views into text, which must outlive them.
    std::vector<std::string_view> pieces;
    size_t at = 0;
    while (at <= text.size()) {
        size_t next = text.find(separator, at);
        if (next == std::string_view::npos) next = text.size();
        if (next > at) pieces.push_back(text.substr(at, next - at));
        at = next + separator.size();
    }
    return pieces;
}

// The two-lane hash, fed one UTF-16 code unit at a time.
struct HashState {
    uint32_t h1 = 5381, h2 = 5381;
    // Runs on across calls, so an affix hashed after a text continues its lanes; after a zero unit
    // the affix is ignored too.
    size_t position = 0;
    bool stopped = false;  // a zero unit ends the text
    void Add(char16_t unit) {
        if (stopped) return;
        if (unit == 0) {
            stopped = true;
            return;
        }
        // Units at even positions go to h1 and those at odd ones to h2, with unsigned wrap-around.
        // For "ab", 'a' makes h1 177573 ^ 97 = 177604 and 'b' makes h2 177573 ^ 98 = 177607.
        if (position++ % 2 == 0)
            h1 = (h1 * 33u) ^ unit;
        else
            h2 = (h2 * 33u) ^ unit;
    }
    void AddCodePoint(char32_t cp) {
        if (cp < 0x10000) {
            Add(char16_t(cp));
        } else {
            // Values from 0x10000 up become a surrogate pair: U+1F600 leaves 0xF600, which gives
            // 0xD83D and 0xDE00.
            cp -= 0x10000;
            Add(char16_t(0xD800 + (cp >> 10)));
            Add(char16_t(0xDC00 + (cp & 0x3FF)));
        }
    }
    // Decodes UTF-8 on the fly; a byte that does not start a valid sequence counts as U+FFFD.
    void AddUtf8(std::string_view utf8) {
        const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
        const size_t n = utf8.size();
        for (size_t i = 0; i < n && !stopped;) {
            const unsigned char lead = s[i];
            if (lead < 0x80) {
                Add(char16_t(lead));
                ++i;
                continue;
            }
            const int length = (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
            char32_t cp = length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
            // The length is checked against the end first, so the loop below never reads past the
            // text. For the bytes C3 89, cp goes from 3 to (3 << 6) | 9 = 0xC9.
            bool valid = length > 0 && i + size_t(length) <= n;
            for (int k = 1; valid && k < length; ++k) {
                valid = (s[i + k] & 0xC0) == 0x80;
                cp = (cp << 6) | (s[i + k] & 0x3F);
            }
            // Overlong forms, surrogates and values past U+10FFFF are not characters.
            static constexpr char32_t Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
            // Smallest is indexed by sequence length: C0 80 decodes to 0, below 0x80, so it is
            // refused and cannot end the hash as a zero unit would.
            if (valid && (cp < Smallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) valid = false;
            // Only one byte is skipped, so the rest are looked at again: E2 82 followed by 'A'
            // adds U+FFFD twice and then 'A'.
            if (!valid) {
                Add(u'\uFFFD');
                ++i;
                continue;
            }
            AddCodePoint(cp);
            i += size_t(length);
        }
    }
    int32_t Result() const { return int32_t(h1 + h2 * 1566083941u); }
};

// "%.*G" with the special values in their invariant spelling.
std::string GeneralFormat(double value, int digits) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char text[64];
    std::snprintf(text, sizeof text, "%.*G", digits, value);
    return text;
}

}  // namespace

const std::string& PrefsSerializer::EntrySeparator() const {
    if (!entrySeparator_) entrySeparator_ = DefaultEntrySeparator;
    return *entrySeparator_;
}

// Must be the same for writing and reading: the hash covers the stored text only and does not
// notice a different separator.
void PrefsSerializer::SetEntrySeparator(std::string separator) {
    if (separator.empty())
        entrySeparator_.reset();
    else
        entrySeparator_ = std::move(separator);
}

const std::string& PrefsSerializer::ValueSeparator() const {
    if (!valueSeparator_) valueSeparator_ = DefaultValueSeparator;
    return *valueSeparator_;
}

void PrefsSerializer::SetValueSeparator(std::string separator) {
    if (separator.empty())
        valueSeparator_.reset();
    else
        valueSeparator_ = std::move(separator);
}

void PrefsSerializer::AddEntry(const std::string& key, std::string value) {
    if (auto it = index_.find(key); it != index_.end()) {
        // A known key keeps its place in the order and only its value changes.
        entries_[it->second].second = std::move(value);
        return;
    }
    // Must come before the append: the current size is the position the new entry will take.
    index_.emplace(key, entries_.size());
    entries_.emplace_back(key, std::move(value));
}

void PrefsSerializer::AddEntries(std::span<const std::string> texts) {
    if (texts.size() < 2) return;
    // An odd last text is ignored: five texts give two entries.
    for (size_t i = 0; i + 1 < texts.size(); i += 2) AddEntry(texts[i], texts[i + 1]);
}

bool PrefsSerializer::GetValue(const std::string& key, std::string& value) const {
    value.clear();
    auto it = index_.find(key);
    if (it == index_.end()) return false;
    value = entries_[it->second].second;
    return true;
}

bool PrefsSerializer::GetValue(const std::string& key, float& value) const {
    value = 0.0f;
    auto it = index_.find(key);
    return it != index_.end() && Parse(entries_[it->second].second, value);
}

bool PrefsSerializer::GetValue(const std::string& key, int32_t& value) const {
    value = 0;
    auto it = index_.find(key);
    return it != index_.end() && Parse(entries_[it->second].second, value);
}

bool PrefsSerializer::GetValue(const std::string& key, bool& value) const {
    value = false;
    auto it = index_.find(key);
    return it != index_.end() && Parse(entries_[it->second].second, value);
}

std::string PrefsSerializer::RecordText() const {
    const std::string& entrySeparator = EntrySeparator();
    const std::string& valueSeparator = ValueSeparator();
    std::string text;
    // Every entry ends with the entry separator, the last included: with "=" and ";" two entries
    // read "a=1;b=2;".
    for (const auto& [key, value] : entries_) {
        text += key;
        text += valueSeparator;
        text += value;
        text += entrySeparator;
    }
    return text;
}

void PrefsSerializer::Serialize() const {
    if (Trim(key_).empty()) return;
    const std::string text = RecordText();
    Platform::PlayerPrefs::SetString(key_, text);
    Platform::PlayerPrefs::SetInt(GetKeyHash(), GetValueHash(text));
    Platform::PlayerPrefs::Save();
}

bool PrefsSerializer::Deserialize() {
    if (Trim(key_).empty() || !Platform::PlayerPrefs::HasKey(key_)) return false;
    const std::string text = Platform::PlayerPrefs::GetString(key_);
    const std::string slot = GetKeyHash();
    const int32_t computed = GetValueHash(text);
    // A record without its hash slot (written before hashes existed) is trusted once.
    if (!Platform::PlayerPrefs::HasKey(slot)) Platform::PlayerPrefs::SetInt(slot, computed);
    // A mismatch returns before any entry is added, so the current entries stay as they were.
    if (Platform::PlayerPrefs::GetInt(slot) != computed) return false;
    const std::string& valueSeparator = ValueSeparator();
    // Adds to the entries already held and replaces equal keys; call Clear() first to get the
    // stored set alone.
    for (std::string_view piece : SplitNonEmpty(text, EntrySeparator())) {
        const auto parts = SplitNonEmpty(piece, valueSeparator);
        // Parts past the second are dropped; a piece with an empty key or value has fewer than two
        // and is skipped.
        if (parts.size() >= 2) AddEntry(std::string(parts[0]), std::string(parts[1]));
    }
    return true;
}

void PrefsSerializer::Clear() {
    entries_.clear();
    index_.clear();
}

std::string PrefsSerializer::GetKeyHash() const {
    HashState h;
    h.AddUtf8(key_);
    h.AddUtf8(KeyHashAffix);
    return std::to_string(h.Result());
}

int32_t PrefsSerializer::GetValueHash(std::string_view recordText) {
    HashState h;
    h.AddUtf8(recordText);
    h.AddUtf8(ValueHashAffix);
    return h.Result();
}

int32_t PrefsSerializer::Hash(std::string_view utf8) {
    HashState h;
    h.AddUtf8(utf8);
    return h.Result();
}

// Takes the units as they are, so a lone surrogate is hashed as itself, not as U+FFFD; well-formed
// text hashes as its UTF-8 form does.
int32_t PrefsSerializer::Hash(std::u16string_view units) {
    HashState h;
    for (char16_t unit : units) h.Add(unit);
    return h.Result();
}

// Seven digits hide float noise: 0.1f gives "0.1". Large values take exponent form: 16777216 gives
// "1.677722E+07".
std::string PrefsSerializer::ToText(float value) { return GeneralFormat(double(value), 7); }

std::string PrefsSerializer::ToText(double value) { return GeneralFormat(value, 15); }

std::string PrefsSerializer::ToText(std::chrono::year_month_day date) {
    char text[32];
    // No padding on month and day but four digits for the year, as Parse() expects: 7 March 2024
    // gives "3/7/2024".
    std::snprintf(text, sizeof text, "%u/%u/%04d", unsigned(date.month()), unsigned(date.day()), int(date.year()));
    return text;
}

namespace {
// The power of ten of the first significant digit of a number written as
// [-]digits[.digits][e[sign]digits]: 0 for "3.5", 2 for "120", -3 for "0.004",
// 400 for "1e400". Only called for a number with a non-zero digit.
int64_t DecimalExponent(std::string_view number) {
    size_t i = number.empty() || number[0] != '-' ? 0 : 1;
    int64_t position = -1;  // digits before the point, minus one
    bool seenPoint = false, significant = false;
    int64_t leadingFractionZeros = 0;
    for (; i < number.size() && number[i] != 'e' && number[i] != 'E'; ++i) {
        const char c = number[i];
        if (c == '.') {
            seenPoint = true;
        } else if (!significant && c == '0') {
            if (seenPoint) ++leadingFractionZeros;
        } else if (!significant) {
            // The first non-zero digit fixes the position, and each further digit before the point
            // raises it. "12.5e3" goes to 0, then 1, and the exponent 3 makes it 4.
            significant = true;
            if (!seenPoint) position = 0;
            else position = -1 - leadingFractionZeros;
        } else if (!seenPoint) {
            ++position;
        }
    }
    int64_t exponent = 0;
    if (i < number.size()) {
        ++i;
        bool negativeExponent = false;
        if (i < number.size() && (number[i] == '+' || number[i] == '-')) negativeExponent = number[i++] == '-';
        // The cap keeps a very long exponent from overflowing int64.
        for (; i < number.size(); ++i) exponent = std::min<int64_t>(exponent * 10 + (number[i] - '0'), 1'000'000'000);
        if (negativeExponent) exponent = -exponent;
    }
    return position + exponent;
}
}  // namespace

bool PrefsSerializer::Parse(std::string_view text, float& value) {
    value = 0.0f;
    text = Trim(text);
    if (text.empty()) return false;
    std::string_view body = text;
    bool negative = false;
    if (body.front() == '+' || body.front() == '-') {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    // Tested on the whole text, so a signed NaN is refused while "-Infinity" is accepted.
    if (EqualsIgnoringCase(text, "NaN")) {
        value = std::numeric_limits<float>::quiet_NaN();
        return true;
    }
    if (EqualsIgnoringCase(body, "Infinity")) {
        value = negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
        return true;
    }
    // [digits with group commas][.digits][e[sign]digits], at least one mantissa digit.
    std::string clean = negative ? "-" : "";
    // from_chars takes neither a leading plus nor commas, so a cleaned copy is built: "+1,234.5"
    // becomes "1234.5". Commas are dropped wherever they stand between the first digit and the
    // point.
    size_t i = 0;
    bool digits = false;
    while (i < body.size() && (IsDigit(body[i]) || (body[i] == ',' && digits))) {
        if (body[i] != ',') clean += body[i], digits = true;
        ++i;
    }
    if (i < body.size() && body[i] == '.') {
        clean += body[i++];
        while (i < body.size() && IsDigit(body[i])) clean += body[i++], digits = true;
    }
    if (!digits) return false;
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        clean += body[i++];
        if (i < body.size() && (body[i] == '+' || body[i] == '-')) clean += body[i++];
        if (i >= body.size() || !IsDigit(body[i])) return false;
        while (i < body.size() && IsDigit(body[i])) clean += body[i++];
    }
    if (i != body.size()) return false;
    float parsed = 0.0f;
    const auto [end, ec] = std::from_chars(clean.data(), clean.data() + clean.size(), parsed);
    if (ec == std::errc::result_out_of_range) {
        // Too small is zero; too large does not fit a float. from_chars leaves
        // the value alone when it is out of range even for a double ("1e400"),
        // so the side is told from the decimal exponent, not from a parse.
        if (DecimalExponent(clean) >= 0) return false;
        // Underflow such as "-1e-400" succeeds and keeps its sign; "1e39" has already returned
        // false.
        value = negative ? -0.0f : 0.0f;
        return true;
    }
    if (ec != std::errc() || end != clean.data() + clean.size() || std::isinf(parsed)) return false;
    value = parsed;
    return true;
}

bool PrefsSerializer::Parse(std::string_view text, int32_t& value) {
    value = 0;
    text = Trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return false;
    int64_t magnitude = 0;
    for (char c : text) {
        if (!IsDigit(c)) return false;
        magnitude = magnitude * 10 + (c - '0');
        // Lets 2147483648 through, since its negative is the smallest int32, and stops before
        // magnitude can overflow; the positive case is refused below.
        if (magnitude > int64_t(std::numeric_limits<int32_t>::max()) + 1) return false;
    }
    const int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue > std::numeric_limits<int32_t>::max()) return false;
    value = int32_t(signedValue);
    return true;
}

bool PrefsSerializer::Parse(std::string_view text, bool& value) {
    value = false;
    text = Trim(text);
    // The result tells whether the text was read, so "False" returns true with value false.
    if (EqualsIgnoringCase(text, "True")) return value = true;
    return EqualsIgnoringCase(text, "False");
}

bool PrefsSerializer::Parse(std::string_view text, std::chrono::year_month_day& value) {
    using namespace std::chrono;
    value = year_month_day{};
    text = Trim(text);
    auto number = [&](size_t& at, int maxDigits, int& out) {
        const size_t start = at;
        out = 0;
        while (at < text.size() && IsDigit(text[at]) && int(at - start) < maxDigits)
            out = out * 10 + (text[at++] - '0');
        return at > start;
    };
    size_t at = 0;
    int a = 0, b = 0, c = 0;
    year_month_day parsed{};
    // Up to four digits are read before the form is known; their count and the next character tell
    // a month from a year.
    if (!number(at, 4, a)) return false;
    if (at < text.size() && text[at] == '/' && at <= 2) {  // M/d/yyyy
        ++at;
        if (!number(at, 2, b) || at >= text.size() || text[at] != '/') return false;
        ++at;
        const size_t yearStart = at;
        // The year needs exactly four digits, so "3/7/24" is refused.
        if (!number(at, 4, c) || at - yearStart != 4) return false;
        parsed = year{c} / month{unsigned(a)} / day{unsigned(b)};
    } else if (at == 4 && at < text.size() && text[at] == '-') {  // yyyy-MM-dd
        ++at;
        if (!number(at, 2, b) || at >= text.size() || text[at] != '-') return false;
        ++at;
        if (!number(at, 2, c)) return false;
        parsed = year{a} / month{unsigned(b)} / day{unsigned(c)};
    } else {
        return false;
    }
    // A time of day may follow ("3/7/2024 10:15:00 AM", "2024-03-07T10:15").
    if (at < text.size() && !IsWhite(text[at]) && text[at] != 'T') return false;
    // ok() refuses dates such as 2/30/2024, and value then keeps the empty date set above.
    if (!parsed.ok()) return false;
    value = parsed;
    return true;
}
