/*
 * Converts between UTF-8 bytes and code points. Decode, Length and ByteOffset all step through the
 * bytes with DecodeOne and move on by one byte where it reports 0, so their counts and offsets
 * agree on malformed input too.
 */
#include "platform/text/Utf8.h"

namespace Platform::Utf8 {

namespace {
// Length of the sequence at s[i] and its code point; 0 for a malformed one.
size_t DecodeOne(std::string_view s, size_t i, char32_t& cp) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    size_t n;
    char32_t min;
    if ((b0 & 0xE0) == 0xC0)
        n = 2, cp = b0 & 0x1F, min = 0x80;
    else if ((b0 & 0xF0) == 0xE0)
        n = 3, cp = b0 & 0x0F, min = 0x800;
    else if ((b0 & 0xF8) == 0xF0)
        n = 4, cp = b0 & 0x07, min = 0x10000;
    else
        return 0;
    // A sequence cut off by the end of the text is malformed; without this check the loop would
    // read past the end.
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // min refuses overlong forms: C0 80 decodes to 0, which is below 0x80. Surrogates and values
    // above 0x10FFFF are no characters either.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}
}  // namespace

std::u32string Decode(std::string_view s) {
    std::u32string out;
    // A code point takes at least one byte, so the pushes never outgrow this.
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        char32_t cp;
        size_t n = DecodeOne(s, i, cp);
        if (n == 0) {
            out.push_back(U'\uFFFD');
            ++i;
        } else {
            out.push_back(cp);
            i += n;
        }
    }
    return out;
}

std::string Encode(char32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        // U+20AC comes through here as E2 82 AC.
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
    return out;
}

std::string Encode(std::u32string_view text) {
    std::string out;
    for (char32_t cp : text) out += Encode(cp);
    return out;
}

size_t Length(std::string_view s) {
    size_t count = 0;
    for (size_t i = 0; i < s.size(); ++count) {
        char32_t cp;
        size_t n = DecodeOne(s, i, cp);
        i += n ? n : 1;
    }
    return count;
}

size_t ByteOffset(std::string_view s, size_t index) {
    size_t i = 0;
    // In the bytes 61 C3 A9, index 1 gives offset 1 and index 2 gives 3.
    for (size_t k = 0; k < index && i < s.size(); ++k) {
        char32_t cp;
        size_t n = DecodeOne(s, i, cp);
        i += n ? n : 1;
    }
    return i;
}

}  // namespace Platform::Utf8
