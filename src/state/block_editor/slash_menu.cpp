/*
 * Finds the query typed after a trigger character, formats local dates some days away and keeps a
 * short list of recent keys. That list is the one piece of state and exists per thread, so keys
 * remembered on one thread do not show on another.
 */
#include "state/block_editor/slash_menu.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "base/unicode_text.h"

namespace slash_menu {

std::optional<SlashQuery> find_query(std::string_view text, std::size_t cursor, char trigger) {
  if (cursor > text.size() || !unicode_text::is_boundary(text, cursor)) return std::nullopt;
  // The nearest trigger before the cursor counts: in "a /b" with the cursor at 4 it is found at 2
  // and the query is "b".
  std::size_t at = text.substr(0, cursor).rfind(trigger);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view query = text.substr(at + 1, cursor - at - 1);
  if (query.size() > kMaxQueryBytes) return std::nullopt;
  for (std::size_t i = 0; i < query.size();)
    if (unicode_text::is_white_space(unicode_text::next(query, i))) return std::nullopt;
  if (at > 0) {
    // The character before the trigger may take several bytes, so this steps back to its start.
    std::size_t k = at - 1;
    while (k > 0 && !unicode_text::is_boundary(text, k)) --k;
    std::size_t j = k;
    if (!unicode_text::is_white_space(unicode_text::next(text, j))) return std::nullopt;
  }
  return SlashQuery{at, std::string(query)};
}

std::string date_after(int year, unsigned month, unsigned day, int days) {
  using namespace std::chrono;
  // Adding to a day count carries over month ends: 2024-02-28 plus 2 gives 2024-03-01.
  sys_days d = sys_days(std::chrono::year(year) / std::chrono::month(month) / std::chrono::day(day)) + std::chrono::days(days);
  year_month_day ymd(d);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                static_cast<unsigned>(ymd.day()));
  return buf;
}

std::string date_in_days(int days) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return date_after(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1), static_cast<unsigned>(local.tm_mday), days);
}

namespace {
std::vector<std::string>& list() {
  thread_local std::vector<std::string> recent;
  return recent;
}
}  // namespace

void remember(std::string_view key) {
  auto& l = list();
  // Erasing first moves a repeated key to the front instead of listing it twice.
  l.erase(std::remove(l.begin(), l.end(), key), l.end());
  l.insert(l.begin(), std::string(key));
  if (l.size() > kMaxRecent) l.resize(kMaxRecent);
}

std::vector<std::string> recent() { return list(); }
void clear_recent() { list().clear(); }

}  // namespace slash_menu
