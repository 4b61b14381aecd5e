/*
 * Keeps keys in order of use: retain moves the wanted ones to the recent end, then drops others
 * from the old end.
 */
#include "state/terminal/pool.h"

#include <algorithm>

namespace terminal_pool {

void PoolKeys::touch(const std::string& key) {
  std::erase(order, key);
  order.push_back(key);
}

std::vector<std::string> PoolKeys::retain(const std::vector<std::string>& keys) {
  for (const auto& k : keys) touch(k);
  wanted = keys;
  std::vector<std::string> evicted;
  // With a limit of 8, six held keys and four new wanted ones make ten, so the two oldest go.
  while (order.size() > std::max(wanted.size(), limit)) {
    auto it = order.begin();
    if (!wanted.empty()) {
      it = std::find_if(order.begin(), order.end(), [&](const std::string& k) { return !is_wanted(k); });
      if (it == order.end()) break;
    }
    evicted.push_back(*it);
    order.erase(it);
  }
  return evicted;
}

void PoolKeys::remove(const std::string& key) {
  std::erase(order, key);
  std::erase(wanted, key);
}

bool PoolKeys::is_wanted(const std::string& key) const {
  return std::find(wanted.begin(), wanted.end(), key) != wanted.end();
}

}  // namespace terminal_pool
