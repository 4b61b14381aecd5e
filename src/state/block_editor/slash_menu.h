#pragma once
// The block editor's slash and mention menu: the query after the trigger, date texts and the
// items chosen last.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace slash_menu {

struct SlashQuery {
  std::size_t position = 0;  // byte position of the trigger
  std::string query;
  bool operator==(const SlashQuery&) const = default;
};

inline constexpr std::size_t kMaxQueryBytes = 40;
inline constexpr std::size_t kMaxRecent = 8;

std::optional<SlashQuery> find_query(std::string_view text, std::size_t cursor, char trigger);
// The local date `days` from today, "%Y-%m-%d".
std::string date_in_days(int days);
// The same from a given local calendar date (year, month 1-12, day).
std::string date_after(int year, unsigned month, unsigned day, int days);
void remember(std::string_view key);
// A copy of this thread's recent keys, newest first.
std::vector<std::string> recent();
void clear_recent();

}  // namespace slash_menu
