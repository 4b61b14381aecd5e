#pragma once
// The back and forward history of one app tab. In memory only; every time limit is measured on
// the monotonic clock.
#include <chrono>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "state/saved_page.h"

namespace state {

using HistoryClock = std::chrono::steady_clock;
using HistoryInstant = HistoryClock::time_point;

struct HistoryEntry {
  std::string workspace;  // the workspace key
  SavedPage page;
  bool operator==(const HistoryEntry&) const = default;
};

struct TimedEntry {
  HistoryEntry entry;
  HistoryInstant at;
};

enum class HistoryDirection { Back, Forward };

class TabHistory {
 public:
  static constexpr std::size_t kMaxBack = 100;
  // A step's target is honoured this long; pages shown meanwhile are the step's intermediate pages.
  static constexpr std::chrono::milliseconds kPendingWindow{1500};
  // A page replaced sooner than this was only passed through and is not kept in back.
  static constexpr std::chrono::milliseconds kReplaceWindow{500};

  // Records the page now shown.
  void record(const HistoryEntry& entry, HistoryInstant now);
  // Takes the entry a step would reach, removing it (and the copies of current passed over);
  // none when there is nothing to step to.
  std::optional<HistoryEntry> take_target(HistoryDirection direction);
  // Moves to `target` (from take_target) and returns it for the caller to open.
  HistoryEntry step(HistoryEntry target, HistoryDirection direction, HistoryInstant now);

  const std::vector<HistoryEntry>& back() const { return back_; }
  const std::vector<HistoryEntry>& forward() const { return forward_; }
  const std::optional<TimedEntry>& current() const { return current_; }
  const std::optional<TimedEntry>& pending() const { return pending_; }

 private:
  std::vector<HistoryEntry> back_;     // oldest first
  std::vector<HistoryEntry> forward_;  // the next forward step's entry last
  std::optional<TimedEntry> current_;
  std::optional<TimedEntry> pending_;
};

// Time since `then`; an instant later than `now` counts as no time.
HistoryClock::duration elapsed_since(HistoryInstant then, HistoryInstant now);

// The histories of the app tabs, by tab id.
using TabHistories = std::unordered_map<std::string, TabHistory>;
// Drops the histories of tabs that no longer exist.
void prune_histories(TabHistories& histories, const std::unordered_set<std::string>& tab_ids);

// The restore guard of an app-tab activation: the page being restored and when it was asked for.
struct RestoreGuard {
  static constexpr std::chrono::seconds kWindow{3};
  SavedPage page;
  HistoryInstant at;
};
// Applies the guard to the page now shown: true when the page is an intermediate page of the
// restore (skip the app tab and the history); clears the guard once it no longer applies.
bool restore_in_progress(std::optional<RestoreGuard>& guard, const SavedPage& shown, HistoryInstant now);

}  // namespace state
