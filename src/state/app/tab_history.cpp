/*
 * Keeps one tab's visited pages as a back list, a forward list and a current entry between them,
 * with all times passed in by the caller. A step is take_target, then step; the page it opens
 * comes back through record, where the pending entry keeps it from counting as a new visit.
 */
#include "state/app/tab_history.h"

namespace state {

HistoryClock::duration elapsed_since(HistoryInstant then, HistoryInstant now) {
  return now > then ? now - then : HistoryClock::duration::zero();
}

void TabHistory::record(const HistoryEntry& entry, HistoryInstant now) {
  if (pending_) {
    if (pending_->entry == entry) {
      // The stepped-to page reports itself; the step already moved the previous current.
      pending_.reset();
      current_ = TimedEntry{entry, now};
      return;
    }
    // Other pages shown within 1500 ms of a step leave the lists and current untouched.
    if (elapsed_since(pending_->at, now) < kPendingWindow) return;
    pending_.reset();
  }
  if (!current_) {
    current_ = TimedEntry{entry, now};
    return;
  }
  if (current_->entry == entry) return;
  // With A at 0 ms, B at 2000 and C at 2300, C overwrites B, and back holds just A.
  if (elapsed_since(current_->at, now) < kReplaceWindow) {
    current_ = TimedEntry{entry, now};
    return;
  }
  if (back_.size() >= kMaxBack) back_.erase(back_.begin());
  back_.push_back(std::move(current_->entry));
  forward_.clear();
  current_ = TimedEntry{entry, now};
}

std::optional<HistoryEntry> TabHistory::take_target(HistoryDirection direction) {
  auto& list = direction == HistoryDirection::Back ? back_ : forward_;
  while (!list.empty()) {
    HistoryEntry candidate = std::move(list.back());
    list.pop_back();
    if (current_ && candidate == current_->entry) continue;
    return candidate;
  }
  return std::nullopt;
}

HistoryEntry TabHistory::step(HistoryEntry target, HistoryDirection direction, HistoryInstant now) {
  if (current_) {
    auto& other = direction == HistoryDirection::Back ? forward_ : back_;
    other.push_back(std::move(current_->entry));
  }
  current_ = TimedEntry{target, now};
  pending_ = TimedEntry{target, now};
  return target;
}

void prune_histories(TabHistories& histories, const std::unordered_set<std::string>& tab_ids) {
  for (auto it = histories.begin(); it != histories.end();) {
    if (tab_ids.count(it->first))
      ++it;
    else
      it = histories.erase(it);
  }
}

bool restore_in_progress(std::optional<RestoreGuard>& guard, const SavedPage& shown, HistoryInstant now) {
  if (!guard) return false;
  // The guard ends when its page appears or when more than 3 seconds have passed.
  if (guard->page == shown || elapsed_since(guard->at, now) > RestoreGuard::kWindow) {
    guard.reset();
    return false;
  }
  return true;
}

}  // namespace state
