#pragma once
// The palette's fuzzy matcher: an in-order subsequence match with run and word-start bonuses.
#include <optional>
#include <string>
#include <string_view>

namespace fuzzy {

// None when the query (white space ignored) is not a subsequence of the text; 0 for a blank query.
std::optional<float> score(std::string_view query, std::string_view text);

// The same match on texts made ready once, for one query against many texts:
// score(query, text) == score_ready(ready_query(query), ready_text(text)).
std::u32string ready_query(std::string_view query);  // lower case, white space dropped
std::u32string ready_text(std::string_view text);    // lower case
std::optional<float> score_ready(std::u32string_view query, std::u32string_view text);

}  // namespace fuzzy
