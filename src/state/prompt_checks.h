#pragma once
// Checks of the texts typed into prompts: model names and due dates.
#include <optional>
#include <string>
#include <string_view>

namespace model_name {

// The trimmed text when it is a model name: 1 to 80 ASCII characters, starting with a letter or
// digit, made of letters, digits and "._:/[]-".
std::optional<std::string> check(std::string_view text);

}  // namespace model_name

namespace due_date {

// "2026-12-01" for a day of the calendar written year-month-day (four-digit year); none otherwise.
std::optional<std::string> parse(std::string_view text);

}  // namespace due_date
