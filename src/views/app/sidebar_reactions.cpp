/*
 * Turns the sidebar's records into sound cues, desktop notifications and notice cards. An update
 * works on copied data and compares it with baselines kept from earlier calls: a sound snapshot
 * and a notification state in this object, plus a record that the program's windows share, so that
 * one change does not sound in several of them. Sounds are handled before notifications. The
 * notice cards are merged on both paths, even while feeds are still missing, and the sink hears of
 * them only when the list changes.
 */
#include "views/app/sidebar_reactions.h"

#include <map>

#include "gui/app.h"
#include "state/notices/sounds_player.h"
#include "state/notices/sounds_store.h"
#include "views/notices/notifications.h"
#include "views/sidebar/state.h"

namespace views {

namespace {

void play_through_player(sounds::SoundCue cue, const sounds::SoundPrefs& prefs) {
  // Custom clips are kept beside the preferences file, in the folder of its name ("x.sounds").
  std::filesystem::path folder = sounds::folder_for(sounds::file_path());
  // The clip and the volume both come from the preferences handed in, so a cue plays with the
  // settings it was picked under.
  sounds::play(sounds::cue_data(prefs, folder, cue), prefs.cue(cue).volume);
}

attention::Preferences notification_preferences(const notifications::NotifyPrefs& p) {
  attention::Preferences out;
  out.on = p.on;
  out.cards = p.cards;
  out.needs_you = p.needs_you;
  out.finished = p.finished;
  out.pull_ready = p.pull_ready;
  out.checks_failed = p.checks_failed;
  out.owner_gate = p.owner_gate;
  return out;
}

// Shared by every window of the program: the pause between cues, each agent's state as any
// window last saw it (by host and key), and the agents each window shows (by window id).
struct HeardAgents {
  // The host is kept with the agents because keys are only compared within one host.
  struct Screen {
    std::string host;
    std::set<std::string> shown;
  };
  sounds::CueGate gate;
  std::map<std::string, attention::AgentSoundSnapshot> seen;
  std::map<gui::WindowId, Screen> screens;
};

}  // namespace

// The scope joins the main key and the further workspaces with "|": workspace "a" with "b" and "c"
// beside it gives "a|b|c". Adding, removing or reordering a further workspace therefore changes
// the scope too.
ReactionData reaction_data(const sidebar::Sidebar& s) {
  ReactionData d;
  d.scope = s.all_workspaces ? std::string(sidebar::kGeneralWorkspace) : s.workspace_id.value_or("");
  for (const auto& id : s.other_workspace_ids) d.scope += "|" + id;
  d.conversations = s.conversations;
  d.shell_agents = s.shell_agents;
  // While the feed has no value, `pulls` stays unset, which is different from a loaded feed with
  // no groups.
  if (const auto* groups = s.pull_requests.value()) d.pulls = *groups;
  d.pulls_failed = s.pull_requests.failed();
  d.pipeline = s.pipeline;
  // The list load brings the conversations with the spaces; a failed one counts as an answer.
  const bool listed = s.listing || !s.workspace_listings.empty() || s.list_error;
  d.agents_loaded = listed && s.shell_agents_loaded;
  d.shown_tab = s.shown_tab_id;
  return d;
}

SidebarReactions::SidebarReactions(ReactionSinks sinks) : sinks_(std::move(sinks)) {
  if (!sinks_.play) sinks_.play = play_through_player;
  if (!sinks_.sound_prefs) sinks_.sound_prefs = [](gui::App& cx) { return sounds::Sounds::global(cx).prefs; };
}

void SidebarReactions::on_sidebar_changed(const sidebar::Sidebar& sidebar, const ReactionInputs& inputs, gui::App& cx) {
  update(reaction_data(sidebar), inputs, cx);
}

void SidebarReactions::update(const ReactionData& data, const ReactionInputs& inputs, gui::App& cx) {
  update_agent_sounds(data, inputs, cx);
  update_notifications(data, inputs, cx);
}

void SidebarReactions::update_agent_sounds(const ReactionData& data, const ReactionInputs& inputs, gui::App& cx) {
  std::vector<attention::AgentSoundSnapshot> now;
  attention::append_sound_snapshot(data.conversations, data.shell_agents, now);
  // The new snapshot replaces the old one before any filter runs, so a change that is muted or
  // held back now is not found again at the next call.
  std::optional<std::vector<attention::AgentSoundSnapshot>> before = std::exchange(sound_snapshot_, std::move(now));
  if (!cx.has_global<HeardAgents>()) cx.set_global(HeardAgents{});
  HeardAgents& heard = cx.global_mut<HeardAgents>();
  // A change another window saw already has had its cue there (or was held back there).
  std::set<std::string> seen_elsewhere;
  for (const auto& a : *sound_snapshot_) {
    auto [at, fresh] = heard.seen.try_emplace(inputs.host + '\n' + a.key, a);
    if (fresh) continue;
    // An equal record means this state was already stored, by another window or by this one. In
    // the second case no event exists for the agent, so the extra key filters nothing.
    if (at->second == a) seen_elsewhere.insert(a.key);
    at->second = a;
  }
  std::set<std::string> shown;
  attention::insert_agents_of_tab(data.conversations, data.shell_agents, data.shown_tab, shown);
  bool focused = inputs.focused;
  const std::set<std::string>* on_screen = &shown;
  static const std::set<std::string> kNone;
  if (inputs.window) {
    std::erase_if(heard.screens, [&](const auto& s) { return s.first != *inputs.window && !cx.window(s.first); });
    // Stored ahead of the first-call return below, so other windows can already judge by what this
    // one shows.
    heard.screens[*inputs.window] = {inputs.host, shown};
    // The change may reach this window first: the window the user looks at decides.
    std::optional<gui::WindowId> active = cx.active_window();
    // With a window id, focus means that some window of the program is active, not necessarily
    // this one.
    focused = active.has_value();
    auto at = active ? heard.screens.find(*active) : heard.screens.end();
    on_screen = at != heard.screens.end() && at->second.host == inputs.host ? &at->second.shown : &kNone;
  }
  if (!before) return;
  std::vector<attention::AttentionEvent> events = attention::sound_events(*before, *sound_snapshot_, inputs.muted);
  std::erase_if(events, [&](const attention::AttentionEvent& e) { return seen_elsewhere.count(e.key) > 0; });
  if (events.empty()) return;
  std::vector<sounds::CueAlert> alerts;
  alerts.reserve(events.size());
  for (const auto& e : events) alerts.push_back({e.key, e.cue == attention::Cue::NeedsYou});
  sounds::SoundPrefs prefs = sinks_.sound_prefs(cx);
  if (auto cue = heard.gate.pick(prefs, alerts, inputs.minute_of_day, focused, *on_screen, inputs.now))
    sinks_.play(*cue, prefs);
}

void SidebarReactions::update_notifications(const ReactionData& data, const ReactionInputs& inputs, gui::App& cx) {
  std::vector<attention::AgentState> agents;
  attention::append_agent_states(data.conversations, data.shell_agents, agents);
  // A failed pull-request fetch counts as an answer here, so a broken feed does not hold back news
  // about agents and the pipeline.
  if ((!data.pulls && !data.pulls_failed) || !data.pipeline || !data.agents_loaded) {
    update_notices({}, agents);
    return;
  }
  std::vector<attention::AgentTarget> agent_targets;
  attention::append_agent_targets(data.conversations, data.shell_agents, agent_targets);
  std::vector<attention::PullRequestTarget> pulls;
  if (data.pulls) attention::append_pull_request_targets(*data.pulls, pulls);
  // A failed refresh keeps the last records: the pull requests did not change, the fetch did.
  const bool pulls_known = data.pulls && !data.pulls_failed;
  std::vector<attention::PipelineTarget> pipeline;
  attention::append_pipeline_targets(*data.pipeline, pipeline);
  std::set<std::string> shown;
  attention::insert_agents_of_tab(data.conversations, data.shell_agents, data.shown_tab, shown);

  attention::Diff d =
      attention::diff(state_, data.scope, agent_targets, pulls_known ? &pulls : nullptr, pipeline, inputs.studio);
  state_ = std::move(d.state);
  notifications::Notifications& service = notifications::Notifications::global(cx);
  // Withdrawals come before the return for an empty list, since a change may only take alerts back
  // and bring no new ones.
  for (const auto& id : d.withdraw) service.forget(id, cx);
  if (d.items.empty()) {
    update_notices({}, agents);
    return;
  }
  sounds::SoundPrefs sound = sinks_.sound_prefs(cx);
  attention::ComposeContext context;
  context.shown = std::move(shown);
  context.muted = inputs.muted;
  context.focused = inputs.focused;
  context.quiet = sounds::quiet_now(sound.quiet, inputs.minute_of_day);
  context.studio = inputs.studio;
  attention::Composed out = attention::compose(d.items, notification_preferences(service.prefs), context);
  update_notices(out.notices, agents);
  for (const auto& n : out.desktop) service.remember(notifications::DesktopAlert{n.id, n.title, n.body, n.agent, n.reply_request}, cx);
}

void SidebarReactions::update_notices(const std::vector<attention::Notice>& fresh,
                                      const std::vector<attention::AgentState>& agents) {
  // An empty result means the cards stay as they are, and the sink is not called.
  auto next = attention::merge_notices(notices_, fresh, agents, notice_generation_);
  if (!next) return;
  notices_ = std::move(*next);
  if (sinks_.notices) sinks_.notices(notices_);
}

void SidebarReactions::forget_notice(const std::string& agent, std::uint64_t generation) {
  // Both values must match: a late dismissal of generation 3 leaves a generation 4 card of the
  // same agent in place. The sink is not called for this removal.
  std::erase_if(notices_, [&](const attention::NoticeEntry& e) { return e.agent == agent && e.generation == generation; });
}

}  // namespace views
