#pragma once
// What changed in the agents, pull requests and pipeline batches between two sidebar changes, and
// what that raises: notice cards while the window is focused, desktop notifications (one per
// item, or one summary per kind) and sound cues; and which notifications no longer apply.
//
// The first update only records; so does the first update after a scope change for every key it
// has not seen before (a new workspace's ready pull requests are already there, not news). A key
// that vanishes withdraws what it raised.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "state/app/attention_tables.h"

namespace attention {

enum class Kind : std::uint8_t { NeedsYou, Finished, PullReady, ChecksFailed, OwnerGate };
// "needsYou", "finished", "pullReady", "checksFailed", "ownerGate".
std::string_view kind_key(Kind kind);
// "corvex:{kind}:{key}".
std::string notification_id(Kind kind, std::string_view key);
// "corvex:{kind}:group".
std::string group_id(Kind kind);

struct NotificationState {
  struct Agent {
    std::optional<std::int64_t> last_activity;
    bool seen = false;
    AgentActivity activity = AgentActivity::Idle;
    bool operator==(const Agent&) const = default;
  };
  std::string scope;  // what the keys were gathered over
  std::map<std::string, Agent> agents;
  std::map<std::string, PullState> pulls;
  std::map<std::string, std::string> batches;
  bool operator==(const NotificationState&) const = default;
};

struct NotificationItem {
  std::string key;
  std::string title;
  std::string body;
  std::optional<std::string> agent;
  std::optional<std::string> request_id;
  std::string request_text;
  bool request_is_permission = false;
  Kind kind = Kind::NeedsYou;
  bool gitlab = false;  // a pull request item's forge, for the summary's wording
  bool operator==(const NotificationItem&) const = default;
};

struct Diff {
  NotificationState state;
  std::vector<NotificationItem> items;
  std::vector<std::string> withdraw;  // notification ids, in order
};

// `pulls` null: the pull-request feed failed, so within the same scope the previous records stand
// and nothing about pull requests is announced or withdrawn. `studio`: pull requests are "updates to review".
Diff diff(const std::optional<NotificationState>& previous, const std::string& scope,
          const std::vector<AgentTarget>& agents, const std::vector<PullRequestTarget>* pulls,
          const std::vector<PipelineTarget>& pipeline, bool studio);

struct Preferences {
  bool on = true;
  bool cards = true;
  bool needs_you = true, finished = true, pull_ready = true, checks_failed = true, owner_gate = true;
  bool kind_on(Kind kind) const;
};

struct ComposeContext {
  std::set<std::string> shown;  // agents of the tab the workbench shows
  std::set<std::string> muted;
  bool focused = false;
  bool quiet = false;
  bool studio = false;
};

struct Notice {
  std::string agent;
  bool needs_you = false;
  bool operator==(const Notice&) const = default;
};

struct DesktopNotification {
  std::string id;
  std::string title;
  std::string body;
  std::optional<std::string> agent;
  std::optional<std::string> reply_request;  // a permission request the notification can answer
  bool operator==(const DesktopNotification&) const = default;
};

struct Composed {
  std::vector<Notice> notices;               // in item order
  std::vector<DesktopNotification> desktop;  // in kind order
};

Composed compose(const std::vector<NotificationItem>& items, const Preferences& prefs, const ComposeContext& context);

// One notice card the root keeps, newest first, and hands the notice stack as it is.
struct NoticeEntry {
  std::string agent;             // a conversation's id or a shell agent's pane id
  std::uint64_t generation = 0;  // the update that raised it; handed back when the card leaves
  bool needs_you = false;
  bool operator==(const NoticeEntry&) const = default;
};

// The cards after an update: the new ones first (with a generation one higher when there are
// any), then the earlier ones that still apply (a needs-you card while its agent is blocked, a
// finished card until its agent works again). None when the list stays as it was.
std::optional<std::vector<NoticeEntry>> merge_notices(const std::vector<NoticeEntry>& current,
                                                      const std::vector<Notice>& fresh,
                                                      const std::vector<AgentState>& agents,
                                                      std::uint64_t& generation);

// ---- sound cues
enum class Cue : std::uint8_t { Finished, NeedsYou };
struct AttentionEvent {
  std::string key;
  Cue cue = Cue::Finished;
  bool operator==(const AttentionEvent&) const = default;
};
// The cue-worthy changes of agents present in both snapshots, muted agents left out.
std::vector<AttentionEvent> sound_events(const std::vector<AgentSoundSnapshot>& previous,
                                         const std::vector<AgentSoundSnapshot>& now, const std::set<std::string>& muted);

}  // namespace attention
