#pragma once
// Small Unicode helpers over UTF-8 text: white space, lower case, characters.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace unicode_text {

// Decodes the scalar value at `i` and advances `i`; an invalid byte reads as U+FFFD.
char32_t next(std::string_view s, std::size_t& i);
void append(std::string& out, char32_t c);
std::u32string to_u32(std::string_view s);
std::string to_utf8(std::u32string_view s);
// The text with every invalid byte and every NUL replaced by U+FFFD.
std::string well_formed(std::string_view s);
// `s` with every occurrence of `from` (not empty) replaced by `to`, left to right.
std::string replace_all(std::string s, std::string_view from, std::string_view to);

// The Unicode White_Space property.
bool is_white_space(char32_t c);
bool is_alphanumeric(char32_t c);
// Whether `i` starts a character (or is the end).
bool is_boundary(std::string_view s, std::size_t i);

std::string_view trim(std::string_view s);
std::vector<std::string_view> split_white_space(std::string_view s);
// Full Unicode lower case.
std::string to_lower(std::string_view s);
// The text with its first character upper-cased by the full Unicode mapping ("ß" becomes "SS"),
// the rest unchanged.
std::string upper_first(std::string_view s);
// Lower-cases `n` bytes in place when all are ASCII, eight at a time; else false, the bytes as
// they were.
bool lower_ascii_in_place(char* p, std::size_t n);
std::size_t char_count(std::string_view s);

}  // namespace unicode_text
