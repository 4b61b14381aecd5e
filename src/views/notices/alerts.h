#pragma once
// Which alerts started and which ended between two refreshes of the alert sources. The first
// refresh of a scope (at start, or after the user switches workspace) is a baseline: the alerts
// it finds are already there, not news, so they raise no card, notification or sound.
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace notices {

struct AlertChanges {
  std::vector<std::string> started;  // keys, in the order given
  std::vector<std::string> ended;    // keys, in ascending order
};

class AlertTracker {
 public:
  // `scope` names what the keys were computed over (a workspace id); `keys` are the alerts now.
  AlertChanges update(const std::string& scope, const std::vector<std::string>& keys);

 private:
  std::optional<std::string> scope_;
  std::set<std::string> known_;
};

}  // namespace notices
