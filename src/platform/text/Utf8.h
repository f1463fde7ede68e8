#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace Platform::Utf8 {

// Code points of UTF-8 text; malformed bytes become U+FFFD, one per byte.
std::u32string Decode(std::string_view text);
std::string Encode(char32_t codepoint);
std::string Encode(std::u32string_view text);
// Number of code points.
size_t Length(std::string_view text);
// Byte offset of code point `index` (the size for an index at or past the end).
size_t ByteOffset(std::string_view text, size_t index);

}  // namespace Platform::Utf8
