/*
 * Decides which changes are worth a notification, a notice or a sound, and which earlier
 * notifications to take back. diff compares the present agents, pull requests and batches with the
 * previous state and returns news items, ids to withdraw and the state to pass in next time.
 * compose filters the items by preferences and focus and turns them into notices or desktop
 * notifications, and merge_notices carries the notices from one update to the next. sound_events
 * works apart from these, on two snapshots of its own. Both diff and compose build ids from kind
 * and key, so a withdrawal matches what was shown.
 */
#include "state/app/attention.h"

#include <array>
#include <unordered_map>

namespace attention {

namespace {

// Indexed by the numeric value of Kind, so the order must follow that enum.
constexpr std::array<std::string_view, 5> kKindKeys = {"needsYou", "finished", "pullReady", "checksFailed", "ownerGate"};

bool is_release_gate(const std::string& state) { return state == "on_main" || state == "awaiting_test"; }

// `studio` changes the noun but not the sign: a GitLab request 12 then reads "Update to review
// !12".
std::string pull_ref(const PullRequestTarget& pr, bool studio) {
  std::string noun = studio ? "Update to review" : pr.gitlab ? "Merge request" : "Pull request";
  return noun + (pr.gitlab ? " !" : " #") + std::to_string(pr.number);
}

// PullState::Other never raised a notification, so leaving it takes nothing back.
void withdraw_pull(PullState was, const std::string& key, std::vector<std::string>& out) {
  if (was == PullState::ChecksFailed) out.push_back(notification_id(Kind::ChecksFailed, key));
  if (was == PullState::Ready) out.push_back(notification_id(Kind::PullReady, key));
}

std::string needs_you_title(const AgentTarget& a) {
  if (!a.request_id) return a.title + " is waiting for you";
  return a.title + (a.request_is_permission ? " needs permission" : " asks you");
}

}  // namespace

std::string_view kind_key(Kind kind) { return kKindKeys[static_cast<std::size_t>(kind)]; }

std::string notification_id(Kind kind, std::string_view key) {
  std::string id = "corvex:";
  id += kind_key(kind);
  id += ':';
  id += key;
  return id;
}

// The word "group" stands where a key would, which gives one id per kind, such as
// "corvex:finished:group".
std::string group_id(Kind kind) { return notification_id(kind, "group"); }

// Without a previous state this only records a baseline: everything goes into out.state, and no
// items or withdrawals come out.
Diff diff(const std::optional<NotificationState>& previous, const std::string& scope,
          const std::vector<AgentTarget>& agents, const std::vector<PullRequestTarget>* pulls,
          const std::vector<PipelineTarget>& pipeline, bool studio) {
  Diff out;
  out.state.scope = scope;
  // After a scope change only keys the previous update knew can be news.
  const bool same_scope = previous && previous->scope == scope;
  using A = AgentActivity;

  for (const auto& a : agents) {
    // Recorded before any of the skips below, so that the next update has something to compare
    // with even when this one stays silent.
    out.state.agents.insert_or_assign(a.key, NotificationState::Agent{a.last_activity, a.seen, a.activity});
    if (!previous) continue;
    auto it = previous->agents.find(a.key);
    const NotificationState::Agent* before = it == previous->agents.end() ? nullptr : &it->second;
    if (!before && !same_scope) continue;
    if (before && before->activity == A::Blocked && a.activity != A::Blocked)
      out.withdraw.push_back(notification_id(Kind::NeedsYou, a.key));
    // Only the step from unseen to seen withdraws, so an agent that stays seen does not send the
    // same id on each update.
    if (before && a.seen && !before->seen) out.withdraw.push_back(notification_id(Kind::Finished, a.key));
    if (a.activity == A::Idle) {
      // Finishing has to be observed as a step from another activity to idle, so an agent first
      // met idle is not news. One already seen, or still waiting on something, is held back too.
      if (before && before->activity != A::Idle && !a.seen && !a.waiting) {
        NotificationItem item;
        item.key = a.key;
        item.title = a.title + " finished";
        item.body = a.description.value_or("Its turn ended");
        item.agent = a.key;
        item.kind = Kind::Finished;
        out.items.push_back(std::move(item));
      }
    } else if (a.activity == A::Blocked) {
      // Still blocked, but with later activity, counts as a new question: last_activity going from
      // 100 to 160 raises the item again, while an equal or absent time does not.
      bool again = before && before->activity == A::Blocked && before->last_activity && a.last_activity &&
                   *a.last_activity > *before->last_activity;
      if (!before || before->activity != A::Blocked || again) {
        NotificationItem item;
        item.key = a.key;
        item.title = needs_you_title(a);
        item.body = !a.request_text.empty() ? a.request_text : a.description.value_or("Waiting for your answer");
        item.agent = a.key;
        item.request_id = a.request_id;
        item.request_text = a.request_text;
        item.request_is_permission = a.request_is_permission;
        item.kind = Kind::NeedsYou;
        out.items.push_back(std::move(item));
      }
    }
  }
  if (previous) {
    for (const auto& [key, before] : previous->agents) {
      if (out.state.agents.count(key)) continue;
      if (before.activity == A::Blocked) out.withdraw.push_back(notification_id(Kind::NeedsYou, key));
      // A finished notification stays until the agent is seen; an agent that is gone never will be.
      if (before.activity == A::Idle && !before.seen) out.withdraw.push_back(notification_id(Kind::Finished, key));
    }
  }

  // Unknown pull requests keep their records within a scope; a new scope drops the old ones.
  if (!pulls && same_scope) out.state.pulls = previous->pulls;
  // A null `pulls` means that the pull requests are unknown, and this empty list merely skips the
  // loop. An empty list from the caller means that there are none, and the records it no longer
  // names are withdrawn below.
  static const std::vector<PullRequestTarget> kNone;
  for (const auto& pr : pulls ? *pulls : kNone) {
    out.state.pulls.insert_or_assign(pr.key, pr.state);
    std::optional<PullState> before;
    if (previous)
      if (auto it = previous->pulls.find(pr.key); it != previous->pulls.end()) before = it->second;
    if (before && *before == pr.state) continue;
    // The old state's notification goes before the new one is considered, so a pull request moving
    // from failed checks to ready swaps one id for the other.
    if (before) withdraw_pull(*before, pr.key, out.withdraw);
    if (!previous || (!before && !same_scope)) continue;
    if (pr.state == PullState::Other) continue;
    NotificationItem item;
    item.key = pr.key;
    item.kind = pr.state == PullState::Ready ? Kind::PullReady : Kind::ChecksFailed;
    item.title = pull_ref(pr, studio) + (pr.state == PullState::Ready ? " is ready" : " failed its checks");
    item.body = pr.title;
    item.gitlab = pr.gitlab;
    out.items.push_back(std::move(item));
  }
  // With `pulls` unknown in the same scope the records were carried over, so nothing counts as
  // gone. After a scope change the old records were dropped, and whatever the new list does not
  // name is withdrawn.
  if (previous && (pulls || !same_scope))
    for (const auto& [key, before] : previous->pulls)
      if (!out.state.pulls.count(key)) withdraw_pull(before, key, out.withdraw);

  for (const auto& b : pipeline) {
    out.state.batches.insert_or_assign(b.key, b.state);
    const std::string* before = nullptr;
    if (previous)
      if (auto it = previous->batches.find(b.key); it != previous->batches.end()) before = &it->second;
    if (before && *before == b.state) continue;
    // A batch moving from on_main to awaiting_test withdraws an id and raises the same id again
    // below, so withdrawals have to be applied before the new items are shown.
    if (before && is_release_gate(*before)) out.withdraw.push_back(notification_id(Kind::OwnerGate, b.key));
    if (!previous || (!before && !same_scope)) continue;
    if (!is_release_gate(b.state)) continue;
    NotificationItem item;
    item.key = b.key;
    item.kind = Kind::OwnerGate;
    item.title = b.title + (b.state == "on_main" ? " is ready to release" : " is ready to test");
    item.body = "The pipeline waits for you";
    item.agent = b.agent;
    out.items.push_back(std::move(item));
  }
  // A batch that has disappeared takes its notification along only if it stood at a gate; in other
  // states it had none.
  if (previous)
    for (const auto& [key, before] : previous->batches)
      if (!out.state.batches.count(key) && is_release_gate(before))
        out.withdraw.push_back(notification_id(Kind::OwnerGate, key));
  return out;
}

bool Preferences::kind_on(Kind kind) const {
  switch (kind) {
    case Kind::NeedsYou: return needs_you;
    case Kind::Finished: return finished;
    case Kind::PullReady: return pull_ready;
    case Kind::ChecksFailed: return checks_failed;
    case Kind::OwnerGate: return owner_gate;
  }
  // Reached only by a value outside the enum, which counts as switched off.
  return false;
}

Composed compose(const std::vector<NotificationItem>& items, const Preferences& prefs, const ComposeContext& cx) {
  Composed out;
  // Notices replace desktop notifications for agents only while the window has focus; without it,
  // the same items take the desktop path.
  const bool cards = prefs.cards && cx.focused;
  std::array<std::vector<const NotificationItem*>, 5> passed;
  for (const auto& item : items) {
    const bool agent_kind = item.kind == Kind::NeedsYou || item.kind == Kind::Finished;
    const bool muted = item.agent && cx.muted.count(*item.agent);
    const bool shown = item.agent && cx.shown.count(*item.agent);
    // This path does not look at prefs.on or cx.quiet: those two hold back desktop notifications
    // only. The kind's own switch and muting apply on both paths.
    if (agent_kind && item.agent && cards) {
      if (!prefs.kind_on(item.kind) || muted || shown) continue;
      out.notices.push_back({*item.agent, item.kind == Kind::NeedsYou});
      continue;
    }
    if (!prefs.on || !prefs.kind_on(item.kind) || cx.quiet) continue;
    // An agent already on show needs no desktop notification while the window has focus, but gets
    // one when it does not. Owner gate items that name an agent obey this as well.
    if (item.agent && (muted || (cx.focused && shown))) continue;
    passed[static_cast<std::size_t>(item.kind)].push_back(&item);
  }
  for (std::size_t k = 0; k < passed.size(); ++k) {
    const auto& list = passed[k];
    if (list.empty()) continue;
    const Kind kind = static_cast<Kind>(k);
    // Up to three agents that need an answer keep their own notifications; the other kinds are
    // merged from the second item on. Four blocked agents give one "4 agents need you" with their
    // four titles as the lines of the body.
    const std::size_t limit = kind == Kind::NeedsYou ? 3 : 1;
    if (list.size() <= limit) {
      for (const NotificationItem* item : list) {
        std::optional<std::string> reply;
        // Only a permission request passes its id on as the reply; for a question it stays empty.
        if (item->request_is_permission) reply = item->request_id;
        out.desktop.push_back({notification_id(kind, item->key), item->title, item->body, item->agent, reply});
      }
      continue;
    }
    const std::string n = std::to_string(list.size());
    std::string nouns = "pull requests";
    std::size_t gitlab = 0;
    for (const NotificationItem* item : list) gitlab += item->gitlab ? 1 : 0;
    // The noun follows the whole list: three GitLab requests are "merge requests", but two of them
    // with one other are "pull & merge requests".
    if (cx.studio) nouns = "updates to review";
    else if (gitlab == list.size()) nouns = "merge requests";
    else if (gitlab > 0) nouns = "pull & merge requests";
    std::string title;
    switch (kind) {
      case Kind::NeedsYou: title = n + " agents need you"; break;
      case Kind::Finished: title = n + " agents finished"; break;
      case Kind::PullReady: title = n + " " + nouns + " are ready"; break;
      case Kind::ChecksFailed: title = n + " " + nouns + " failed their checks"; break;
      case Kind::OwnerGate: title = n + " releases wait for you"; break;
    }
    std::string body;
    for (const NotificationItem* item : list) {
      if (!body.empty()) body += '\n';
      body += item->title;
    }
    // A group stands for several items, so it carries neither an agent nor a reply.
    out.desktop.push_back({group_id(kind), std::move(title), std::move(body), std::nullopt, std::nullopt});
  }
  return out;
}

std::optional<std::vector<NoticeEntry>> merge_notices(const std::vector<NoticeEntry>& current,
                                                      const std::vector<Notice>& fresh,
                                                      const std::vector<AgentState>& agents,
                                                      std::uint64_t& generation) {
  // One new number serves all notices of this call, and a call that brings none leaves the
  // caller's counter alone.
  if (!fresh.empty()) ++generation;
  std::unordered_map<std::string, AgentActivity> activity;
  for (const auto& a : agents) activity.insert_or_assign(a.key, a.activity);
  std::set<std::string> renewed;
  std::vector<NoticeEntry> next;
  for (const auto& n : fresh) {
    next.push_back({n.agent, generation, n.needs_you});
    renewed.insert(n.agent);
  }
  for (const auto& e : current) {
    // The fresh notice replaces the agent's older entry, whichever kind that was.
    if (renewed.count(e.agent)) continue;
    auto it = activity.find(e.agent);
    if (it == activity.end()) continue;
    // An entry that needs an answer lasts only while its agent is blocked. A finished one lasts
    // until the agent works again, so it survives an agent that becomes blocked.
    if (e.needs_you ? it->second != AgentActivity::Blocked : it->second == AgentActivity::Working) continue;
    next.push_back(e);
  }
  // Empty means unchanged, which differs from an empty list, where the last notice has gone. The
  // order of the entries counts in the comparison.
  if (next == current) return std::nullopt;
  return next;
}

std::vector<AttentionEvent> sound_events(const std::vector<AgentSoundSnapshot>& previous,
                                         const std::vector<AgentSoundSnapshot>& now, const std::set<std::string>& muted) {
  std::unordered_map<std::string, const AgentSoundSnapshot*> before;
  before.reserve(previous.size());
  for (const auto& p : previous) before.insert_or_assign(p.key, &p);
  std::vector<AttentionEvent> out;
  for (const auto& a : now) {
    auto it = before.find(a.key);
    // An agent without an earlier snapshot stays silent, so an empty `previous` gives no sounds at
    // all.
    if (it == before.end() || muted.count(a.key)) continue;
    const AgentSoundSnapshot& was = *it->second;
    // Checked first, so an agent that is lost and changes activity at once gives one cue, not two.
    if (a.lost && !was.lost) {
      out.push_back({a.key, Cue::NeedsYou});
    } else if (a.activity == was.activity) {
      // A whole turn can pass between two snapshots that both say idle; a later finished_at
      // reveals it. Going from none to 5000 sounds, and 5000 to 5000 does not. Without an earlier
      // time, a value of 0 is not counted as a finish.
      bool grew = a.finished_at && (was.finished_at ? *a.finished_at > *was.finished_at : *a.finished_at > 0);
      if (a.activity == AgentActivity::Idle && grew) out.push_back({a.key, Cue::Finished});
    } else if (a.activity == AgentActivity::Blocked) {
      out.push_back({a.key, Cue::NeedsYou});
    } else if (a.activity == AgentActivity::Idle) {
      out.push_back({a.key, Cue::Finished});
    }
  }
  return out;
}

}  // namespace attention
