#include "views/notices/alerts.h"

namespace notices {

AlertChanges AlertTracker::update(const std::string& scope, const std::vector<std::string>& keys) {
  std::set<std::string> now(keys.begin(), keys.end());
  AlertChanges out;
  if (scope_ != scope) {
    // A new scope: what is there now is the baseline. Alerts of the old scope end quietly with
    // it, so that their notifications are withdrawn.
    out.ended.assign(known_.begin(), known_.end());
    scope_ = scope;
    known_ = std::move(now);
    return out;
  }
  std::set<std::string> emitted;
  for (const auto& k : keys)
    if (!known_.count(k) && emitted.insert(k).second) out.started.push_back(k);
  for (const auto& k : known_)
    if (!now.count(k)) out.ended.push_back(k);
  known_ = std::move(now);
  return out;
}

}  // namespace notices
