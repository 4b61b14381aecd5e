#pragma once
// Which pooled terminal and chat views stay alive: the keys on screen plus the most recently
// wanted others, up to a limit. Plain state; the view pool applies the evictions.
#include <cstddef>
#include <string>
#include <vector>

namespace terminal_pool {

struct PoolKeys {
  std::vector<std::string> order;   // least recently wanted first, each key once
  std::vector<std::string> wanted;  // the keys of the last retain
  std::size_t limit = 8;

  // Moves `key` to the most recent end.
  void touch(const std::string& key);
  // Remembers the wanted keys as the most recent, forgets the least recent beyond the limit (or
  // beyond the wanted count when more are wanted) and returns the forgotten keys, in order.
  std::vector<std::string> retain(const std::vector<std::string>& keys);
  void remove(const std::string& key);
  bool is_wanted(const std::string& key) const;
};

}  // namespace terminal_pool
