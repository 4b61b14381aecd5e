#pragma once
// The palette's fuzzy matcher: an in-order subsequence match with run and word-start bonuses.
#include <optional>
#include <string_view>

namespace fuzzy {

// None when the query (white space ignored) is not a subsequence of the text; 0 for a blank query.
std::optional<float> score(std::string_view query, std::string_view text);

}  // namespace fuzzy
