#pragma once
// What the window does with its app tabs (activate, cycle, close, reopen, move, pin, rename), and
// the history of closed workbench tabs and terminals that the hub reopens. Plain logic: the root
// view writes the session file whenever an operation reports a change.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/failure.h"
#include "state/app/tabs.h"

namespace state::app_tabs {

bool activate(AppTabs& set, const std::string& id);
// +1 the next tab, -1 the previous one, wrapping.
bool cycle(AppTabs& set, int offset);
// The last app tab cannot be closed. A closed active tab passes the focus to its right neighbour,
// else its left one.
bool close(AppTabs& set, const std::string& id);
// Keeps `id` and the pinned tabs; returns how many it closed (rightmost reopens first).
std::size_t close_others(AppTabs& set, const std::string& id);
bool reopen_last(AppTabs& set);
// A tab never leaves its group (pinned or not).
bool move_tab(AppTabs& set, const std::string& id, std::size_t to);
bool set_pinned(AppTabs& set, const std::string& id, bool pinned);
// White space around the text is dropped; an empty text clears the name.
bool rename(AppTabs& set, const std::string& id, const std::string& text);

// Which history the last close went to.
enum class CloseMark { AppTab, ClosedEntry };

// The closed workbench tabs and terminals (newest last, at most 50 in memory, the newest 20 in the
// session file) with the stack of close marks that the reopen command pops.
class ClosedHistory {
 public:
  static constexpr std::size_t kMaxEntries = 50;

  // From the session file's list (the newest 50 kept); the mark stack starts empty.
  explicit ClosedHistory(std::vector<ClosedEntry> from_session = {});

  void record(ClosedEntry entry);
  // `count` app tabs were closed (one mark each, so each of them is reopened before older closes).
  void mark_app_tabs_closed(std::size_t count = 1) { marks_.insert(marks_.end(), count, CloseMark::AppTab); }
  // Takes the newest entry for a reopen; none when the list is empty.
  std::optional<ClosedEntry> take_newest();
  // A reopen that failed (other than with 404) puts its entry back at the newest end, no mark.
  void put_back(ClosedEntry entry);
  // What the session file keeps: the newest 20, oldest first.
  std::vector<ClosedEntry> session_entries() const;

  enum class Reopen { AppTab, Closed };
  // The reopen command's choice: pops one mark; an app-tab mark, or no mark with no closed entry,
  // tries the app tabs first (the caller falls back to Closed when that reopens nothing).
  Reopen choose_reopen();

  const std::vector<ClosedEntry>& entries() const { return entries_; }
  const std::vector<CloseMark>& marks() const { return marks_; }

 private:
  void trim();
  std::vector<ClosedEntry> entries_;
  std::vector<CloseMark> marks_;
};

// How a reopen request ended, for the caller to act on.
struct ReopenStep {
  enum class Kind {
    Gone,      // the hub no longer has it: dropped; reopen the next newest when there is one
    Failed,    // put back at the newest end of the history
    Reopened,  // a tab (bump every topic, show it) or a terminal (bump the terminals topic)
  };
  Kind kind = Kind::Reopened;
  std::string notice;  // empty when nothing is to be shown
};
// `failure`: none when the request succeeded.
ReopenStep finish_reopen(ClosedHistory& history, ClosedEntry entry, const api::Failure* failure);

// The label of an entry, for notices.
const std::string& label_of(const ClosedEntry& entry);
// The notice when the hub no longer has the closed tab.
std::string gone_text(const std::string& label);

}  // namespace state::app_tabs
