/*
 * Orders strings by alternating runs of text and digits. Split() drops spaces and cuts a string so
 * that even positions hold text, possibly empty, and odd ones hold digits, so Compare() sets text
 * against text and number against number. The first differing pair decides, by value when both fit
 * an int32 and otherwise through CompareText(). Split results stay in a table keyed by the
 * original string until Dispose() clears it.
 */
#include "foundation/NaturalSortComparer.h"

#include <cctype>
#include <charconv>
#include <cstdint>

#include <unicode/ucol.h>

namespace Mervanta::Utilities {

namespace {
bool ParseInt32(const std::string& s, int32_t& out) {
    if (s.empty()) return false;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // The digits must fill the whole part; a run too large for int32, such as 3000000000, fails
    // here and is compared as text.
    return ec == std::errc() && ptr == s.data() + s.size();
}
}  // namespace

std::vector<std::string> NaturalSortComparer::Split(const std::string& s) {
    std::string compact;
    for (char c : s)
        if (c != ' ') compact.push_back(c);
    // Like a regex split on (\d+): text, digits, text, ...; empty text parts stay.
    std::vector<std::string> parts;
    std::string text;
    size_t i = 0;
    while (i < compact.size()) {
        if (std::isdigit(static_cast<unsigned char>(compact[i]))) {
            // The text before a digit run is pushed even when empty: "12a" gives "", "12", "a".
            parts.push_back(text);
            text.clear();
            size_t j = i;
            while (j < compact.size() && std::isdigit(static_cast<unsigned char>(compact[j]))) ++j;
            parts.push_back(compact.substr(i, j - i));
            i = j;
        } else {
            text.push_back(compact[i++]);
        }
    }
    parts.push_back(text);
    return parts;
}

int NaturalSortComparer::CompareText(const std::string& a, const std::string& b) {
    // ICU's root collation: letters by their base first (É beside E, not after
    // Z), then accents, then case with lower case first. One collator per thread.
    struct Collator {
        UCollator* collator = nullptr;
        Collator() {
            UErrorCode status = U_ZERO_ERROR;
            collator = ucol_open("", &status);
            if (U_FAILURE(status)) collator = nullptr;
            else ucol_setStrength(collator, UCOL_TERTIARY);
        }
        ~Collator() {
            if (collator) ucol_close(collator);
        }
    };
    thread_local Collator local;
    if (local.collator) {
        // ICU calls return at once if status already holds a failure, so it must start at
        // U_ZERO_ERROR.
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult r =
            ucol_strcollUTF8(local.collator, a.data(), int32_t(a.size()), b.data(), int32_t(b.size()), &status);
        if (U_SUCCESS(status) && r != UCOL_EQUAL) return r == UCOL_LESS ? -1 : 1;
        if (U_SUCCESS(status)) return a == b ? 0 : (a < b ? -1 : 1);  // equal to the collator: keep an order
    }
    // Without ICU data: case-insensitive bytes, lower case first on a tie.
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int ca = std::tolower(static_cast<unsigned char>(a[i]));
        int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    // Equal but for case: the first differing byte decides, so "ab" comes before "aB".
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return std::islower(static_cast<unsigned char>(a[i])) ? -1 : 1;
    return 0;
}

int NaturalSortComparer::Compare(const std::string& x, const std::string& y) {
    if (x == y) return 0;
    // References into an unordered_map survive later insertions, so px stays valid when y is
    // added.
    auto& px = table.try_emplace(x, Split(x)).first->second;
    auto& py = table.try_emplace(y, Split(y)).first->second;
    const int sign = isAscending ? 1 : -1;
    // "Drawing2" and "Drawing10" share "Drawing", then 2 < 10 gives -1, or 1 when descending.
    for (size_t i = 0; i < px.size() && i < py.size(); ++i) {
        if (px[i] == py[i]) continue;
        int32_t a = 0, b = 0;
        int result;
        if (ParseInt32(px[i], a) && ParseInt32(py[i], b)) result = a < b ? -1 : (a > b ? 1 : 0);
        else result = CompareText(px[i], py[i]);
        return sign * result;
    }
    if (px.size() == py.size()) return 0;
    return sign * (px.size() < py.size() ? 1 : -1);
}

}  // namespace Mervanta::Utilities
