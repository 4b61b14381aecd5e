#pragma once
// What the root view does with the sidebar's data after each of its changes: one sound cue for
// agents that need the user or finished, desktop notifications (through the application's
// notification service) and the notice cards, with the withdrawal of what no longer applies.
//
//   reactions.on_sidebar_changed(sidebar.read(cx), views::ReactionInputs{...}, cx);
//   // sounds first, then notifications; the notice list goes to `sinks.notices` when it changes
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "api/records/conversation.h"
#include "api/records/heavy.h"
#include "api/records/pipeline.h"
#include "api/records/pull_request.h"
#include "state/app/attention.h"
#include "state/notices/sounds.h"

namespace gui {
class App;
}
namespace sidebar {
class Sidebar;
}

namespace views {

// What the root knows beside the sidebar at the moment of a change.
struct ReactionInputs {
  std::set<std::string> muted;  // the session's muted agents
  bool focused = false;         // the window is the active one
  bool studio = false;
  int minute_of_day = 0;  // local time
  std::chrono::steady_clock::time_point now{};
  std::string host;  // the window's host: agents of two hosts are told apart by it
  // The window's id. With it, a cue follows the program's focus and what its focused window
  // shows, whichever window hears the change first; without it, `focused` and this window's tab.
  std::optional<std::uint64_t> window;
};

// The sidebar's records the reactions read, copied or borrowed for one update.
struct ReactionData {
  std::string scope;  // the workspace key and the further workspaces: a change of it is a baseline
  std::vector<api::ConversationSummary> conversations;
  std::vector<api::ShellAgent> shell_agents;
  // The pull-request feed: none while it has not loaded; `pulls_failed` when its last fetch failed.
  std::optional<std::vector<api::PullRequestGroup>> pulls;
  bool pulls_failed = false;
  std::optional<std::vector<api::IntegrationBatch>> pipeline;  // none before its first answer
  // The conversations and the shell agents have had their first answers: before them every
  // agent would look new, and the blocked ones would be announced as news.
  bool agents_loaded = false;
  std::optional<std::string> shown_tab;
};

// Copies what the reactions read out of the sidebar.
ReactionData reaction_data(const sidebar::Sidebar& sidebar);

struct ReactionSinks {
  // Plays a cue; unset: through the sounds player with the cue's sound and volume.
  std::function<void(sounds::SoundCue, const sounds::SoundPrefs&)> play;
  // Receives the notice cards whenever they change (the notice stack draws them).
  std::function<void(const std::vector<attention::NoticeEntry>&)> notices;
  // The sound preferences at the moment of a cue; unset: the app's sounds global, which the
  // settings page and the footer change (their file is written later, off the main thread).
  std::function<sounds::SoundPrefs(gui::App&)> sound_prefs;
};

class SidebarReactions {
 public:
  explicit SidebarReactions(ReactionSinks sinks = {});

  void on_sidebar_changed(const sidebar::Sidebar& sidebar, const ReactionInputs& inputs, gui::App& cx);
  void update(const ReactionData& data, const ReactionInputs& inputs, gui::App& cx);

  // At most one cue for the agents' changes since the previous call; the first call only records.
  // The windows of the program share the two-second pause and what they last saw of each agent,
  // so a change that every window's sidebar brings sounds once.
  void update_agent_sounds(const ReactionData& data, const ReactionInputs& inputs, gui::App& cx);
  void update_notifications(const ReactionData& data, const ReactionInputs& inputs, gui::App& cx);

  const std::vector<attention::NoticeEntry>& notices() const { return notices_; }
  // The card of that agent and generation left the screen (dismissed or expired).
  void forget_notice(const std::string& agent, std::uint64_t generation);
  const std::optional<attention::NotificationState>& notification_state() const { return state_; }

 private:
  void update_notices(const std::vector<attention::Notice>& fresh, const std::vector<attention::AgentState>& agents);

  ReactionSinks sinks_;
  std::optional<std::vector<attention::AgentSoundSnapshot>> sound_snapshot_;
  std::optional<attention::NotificationState> state_;
  std::vector<attention::NoticeEntry> notices_;
  std::uint64_t notice_generation_ = 0;
};

}  // namespace views
