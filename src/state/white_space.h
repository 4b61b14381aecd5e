#pragma once
// Trimming by the Unicode White_Space property, on UTF-8 text.
#include <string>
#include <string_view>

namespace state {

bool is_white_space(char32_t c);
// `text` without white space at either end (bytes that are not valid UTF-8 are kept).
std::string_view trim_white_space(std::string_view text);

}  // namespace state

namespace state {

// A short one-line title: runs of white space become one space, the first 60 characters
// remain, and the result is trimmed.
std::string short_title(std::string_view text);

}  // namespace state
