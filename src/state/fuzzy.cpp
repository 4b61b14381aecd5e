/*
 * Folds query and text to lower-case code points, then walks the query through the text once,
 * adding points for each character found. score folds a single pair, score_ready expects both
 * strings folded already.
 */
#include "state/fuzzy.h"

#include <algorithm>
#include <string>

#include "base/unicode_text.h"

namespace fuzzy {

std::u32string ready_query(std::string_view query) {
  std::u32string q;
  for (char32_t c : unicode_text::to_u32(unicode_text::to_lower(query)))
    if (!unicode_text::is_white_space(c)) q += c;
  return q;
}

std::u32string ready_text(std::string_view text) { return unicode_text::to_u32(unicode_text::to_lower(text)); }

std::optional<float> score(std::string_view query, std::string_view text) {
  std::u32string q = ready_query(query);
  if (q.empty()) return 0.0f;
  return score_ready(q, ready_text(text));
}

std::optional<float> score_ready(std::u32string_view q, std::u32string_view t) {
  if (q.empty()) return 0.0f;
  float total = 0;
  std::size_t p = 0;
  int run = 0;
  for (char32_t c : q) {
    // Takes the earliest hit and does not go back for a later, better one.
    std::size_t j = t.find(c, p);
    if (j == std::u32string_view::npos) return std::nullopt;
    std::size_t gap = j - p;
    run = gap > 0 ? 1 : run + 1;
    float bonus = 0;
    if (j == 0) {
      bonus = 3.0f;
    } else {
      char32_t before = t[j - 1];
      if (before == U' ' || before == U'\t' || before == U'-' || before == U'.' || before == U'/' || before == U'_')
        bonus = 3.0f;
    }
    // "ab" in "ab" earns 2 + 3 for "a" and 4 for "b"; the length then takes 0.02, giving 8.98.
    total += 2.0f * static_cast<float>(run) + bonus - 0.2f * static_cast<float>(std::min<std::size_t>(gap, 5));
    p = j + 1;
  }
  return total - 0.01f * static_cast<float>(t.size());
}

}  // namespace fuzzy
