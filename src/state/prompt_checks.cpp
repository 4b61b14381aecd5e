/*
 * Validates typed model names and dates and puts together the opening prompt of an agent start.
 * The three parts share no state and can be called in any order. The two validators trim first,
 * then give back either a normalised string or nullopt, without saying which rule failed.
 */
#include "state/prompt_checks.h"

#include <chrono>
#include <cstdio>

#include "base/unicode_text.h"

namespace model_name {

namespace {
// The ranges are spelled out because std::isalnum follows the locale and is undefined for negative
// char values.
bool alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
}  // namespace

std::optional<std::string> check(std::string_view text) {
  std::string_view t = unicode_text::trim(text);
  // The empty test must precede front(). The size is in bytes, which equals characters for
  // accepted text, as the loop below lets only ASCII through.
  if (t.empty() || t.size() > 80 || !alnum(t.front())) return std::nullopt;
  for (char c : t)
    if (!alnum(c) && std::string_view("._:/[]-").find(c) == std::string_view::npos) return std::nullopt;
  return std::string(t);
}

}  // namespace model_name

namespace due_date {

namespace {

// One to `max` digits from `at`; none when there is no digit.
std::optional<unsigned> digits(std::string_view s, std::size_t& at, std::size_t max) {
  // The caller's `max` bounds the value (four digits reach 9999 at most), and `at` ends just past
  // the last digit read.
  std::size_t start = at;
  unsigned v = 0;
  while (at < s.size() && at - start < max && s[at] >= '0' && s[at] <= '9') v = v * 10 + unsigned(s[at++] - '0');
  if (at == start) return std::nullopt;
  return v;
}

}  // namespace

std::optional<std::string> parse(std::string_view text) {
  std::string_view t = unicode_text::trim(text);
  std::size_t at = 0;
  std::size_t year_start = at;
  auto y = digits(t, at, 4);
  // The year needs exactly four digits, while month and day may have one: "2026-1-5" becomes
  // "2026-01-05". The bounds test comes before t[at++] so the index stays inside the text.
  if (!y || at - year_start != 4 || at >= t.size() || t[at++] != '-') return std::nullopt;
  auto m = digits(t, at, 2);
  if (!m || at >= t.size() || t[at++] != '-') return std::nullopt;
  auto d = digits(t, at, 2);
  if (!d || at != t.size()) return std::nullopt;
  std::chrono::year_month_day ymd{std::chrono::year(int(*y)), std::chrono::month(*m), std::chrono::day(*d)};
  // Rejects days the calendar lacks, such as 2026-02-30, with leap years taken into account.
  if (!ymd.ok()) return std::nullopt;
  char out[48];
  std::snprintf(out, sizeof out, "%04u-%02u-%02u", *y, *m, *d);
  return std::string(out);
}

}  // namespace due_date

namespace start_completion {

bool is_image_path(std::string_view path) {
  std::string lower(path);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  for (std::string_view ext : {".png", ".jpg", ".jpeg", ".gif", ".webp"})
    if (lower.ends_with(ext)) return true;
  return false;
}

StartText compose(std::string_view text, const std::vector<std::string>& hub_paths) {
  StartText out;
  std::vector<std::string> files;
  for (const auto& p : hub_paths) (is_image_path(p) ? out.images : files).push_back(p);
  std::string trimmed(unicode_text::trim(text));
  if (files.empty()) {
    // With images alone, or no attachments, the prompt is just the trimmed text, which may be
    // empty.
    out.prompt = trimmed;
    return out;
  }
  std::string list;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (i) list += '\n';
    list += "- " + files[i];
  }
  out.prompt = trimmed.empty() ? "Look at the attached files:\n" + list : trimmed + "\n\nAttached files:\n" + list;
  return out;
}

}  // namespace start_completion
