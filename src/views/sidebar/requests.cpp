/*
 * Sends the user's closes, moves, pins, restarts and removals to the hub as background jobs. An
 * operation near the end of the code builds a job holding copies of its ids and passes it either
 * straight to spawn_hub_request or through confirm_then_send, which may put a question first. The
 * job's result comes back to the main thread, where a success first runs the optional follow-up, a
 * refusal first runs the optional undo, and finish_hub_request then handles both alike. Lists are
 * not edited from an answer; the reload brings the new state. Closes look for unsaved edits before
 * anything is sent, because those decide both the question and the follow-up.
 */
#include "views/sidebar/requests.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "gui/window.h"
#include "kit/root.h"
#include "state/changes.h"
#include "state/documents/file_drafts.h"
#include "state/lookups.h"
#include "views/sidebar/queries.h"
#include "views/workbench/texts.h"
#include "views/workbench/workbench.h"

namespace sidebar {

// Two stages: the job runs on the background executor with a copy of the client taken now, and a
// coroutine on the main side awaits it. The two callbacks exclude each other, `done` running on
// success and `undo` on failure, and either may be empty.
void spawn_hub_request(Sidebar& s, HubJob job, gui::Window& window, gui::Context<Sidebar>& cx, HubDone done, HubUndo undo) {
  // A later host switch must not move a write the user already made to another hub.
  auto work = std::make_shared<gui::Task<api::Result<void>>>(
      cx.background_spawn([client = s.client, job = std::move(job)] { return job(client); }));
  // The window is kept by id, since the reference may no longer be valid when the answer arrives.
  const gui::WindowId window_id = window.id();
  cx.spawn([work, window_id, done = std::move(done), undo = std::move(undo)](gui::WeakEntity<Sidebar> self,
                                                                            gui::AsyncApp acx) -> gui::Task<void> {
      // The lambda is not mutable, so its captures are const; the shared pointer still lets the
      // body move the task out. The task can be taken only this once.
      auto answer = std::move(*work);
      api::Result<void> result = co_await answer;
      gui::App* app = acx.app();
      // Runs before the sidebar is looked up, so a follow-up such as dropping discarded drafts
      // still happens when the sidebar has gone in the meantime.
      if (app && result && done) done(*app);
      auto entity = self.upgrade();
      if (!app || !entity) co_return;
      app->update_window(window_id, [&](gui::Window& w, gui::App& a) {
        entity->update(a, [&](Sidebar& me, gui::Context<Sidebar>& c) {
          // The undo comes before the shared handling, so whoever reacts to DataChanged already
          // finds the sidebar's own change taken back.
          if (!result && undo) {
            undo(me);
            c.notify();
          }
          finish_hub_request(me, result, w, c);
        });
      });
    }).detach();
}

void finish_hub_request(Sidebar& s, const api::Result<void>& result, gui::Window& window, gui::Context<Sidebar>& cx) {
  if (!result) kit::push_notification(window, cx.app(), api::failure_text("Not saved", result.error()));
  // A failed write reloads too, so that the sidebar shows what the hub really holds.
  changes::bump(changes::ChangeTopic::Workspaces);
  s.request_reload();
  // Tells listeners that a write was answered, not that new lists have arrived: the load has only
  // been woken.
  cx.emit(SidebarEvent(DataChanged{}));
}

// An empty question means no need to ask, so callers can pass the result of the *_confirmation
// functions straight in.
void confirm_then_send(Sidebar& s, std::optional<Confirmation> question, HubJob job, gui::Window& w,
                       gui::Context<Sidebar>& cx, HubDone done) {
  if (!question) {
    spawn_hub_request(s, std::move(job), w, cx, std::move(done));
    return;
  }
  // Drops the job and its follow-up silently: with nobody to ask, a write that needs consent must
  // not go out.
  if (!s.hooks.confirm) return;
  auto weak = cx.weak_entity();
  s.hooks.confirm(std::move(*question),
                  [weak, job = std::move(job), done = std::move(done)](gui::Window& window, gui::App& app) {
                    // Hands over copies of `job` and `done`, because the captures of this
                    // non-mutable lambda are const.
                    weak.update(app, [&](Sidebar& me, gui::Context<Sidebar>& c) { spawn_hub_request(me, job, window, c, done); });
                  },
                  w, cx.app());
}


namespace {

// An empty optional equals neither value, so a pane without an activity counts as not busy, just
// like an idle one.
bool busy(const std::optional<api::AgentActivity>& a) {
  return a == api::AgentActivity::Working || a == api::AgentActivity::Blocked;
}

// A file edited in the pane and not saved: the hub's close would drop it unasked.
bool unsaved(const gui::App& app, const std::string& pane) { return file_drafts::has_unsaved(app, pane); }

// The edits the user agreed to discard go once the hub closed their panes; a refused close keeps them.
HubDone discard_drafts(std::vector<std::string> panes) {
  // An empty HubDone tests false in spawn_hub_request, so no follow-up runs when there was nothing
  // to discard.
  if (panes.empty()) return {};
  return [panes = std::move(panes)](gui::App& app) { file_drafts::discard_panes(app, panes); };
}

// Takes its wording from the workbench's prompt, so both places ask the same question about
// unsaved edits.
Confirmation unsaved_question(const std::string& kind_word, const std::string& label) {
  auto q = views::workbench::unsaved_close_prompt(kind_word, label);
  return Confirmation{std::move(q.title), std::move(q.message), std::move(q.confirm_label)};
}

}  // namespace

// Blocked wins over working: panes that are Working and Blocked give "blocked", Idle and Working
// give "working". A tab with no panes, or only idle ones, needs no question.
std::optional<Confirmation> close_tab_confirmation(const api::TabSummary& tab) {
  bool any_busy = false;
  bool any_blocked = false;
  for (const auto& p : tab.panes) {
    any_busy = any_busy || busy(p.activity);
    any_blocked = any_blocked || p.activity == api::AgentActivity::Blocked;
  }
  if (!any_busy) return std::nullopt;
  // The word comes from the panes: a tab whose only busy pane waits is not "working".
  std::string word = any_blocked ? "blocked" : "working";
  return Confirmation{"Close tab " + tab.label + "?",
                      "An agent in it is " + word + ". Closing the tab stops its agents and archives their conversations.",
                      "Close tab"};
}

std::optional<Confirmation> close_pane_confirmation(const api::PaneSummary& pane) {
  if (!busy(pane.activity)) return std::nullopt;
  std::string word = pane.activity == api::AgentActivity::Blocked ? "blocked" : "working";
  return Confirmation{"Close pane " + pane.label + "?",
                      "Its agent is " + word + ". Closing the pane stops the agent and archives the conversation.",
                      "Close pane"};
}

// Every activity other than Idle asks, and whatever is not Blocked reads as "is working".
std::optional<Confirmation> restart_confirmation(const api::ConversationSummary& c) {
  if (c.activity == api::AgentActivity::Idle) return std::nullopt;
  std::string state = c.activity == api::AgentActivity::Blocked ? "is waiting for you" : "is working";
  return Confirmation{"Restart the agent?",
                      "The agent " + state + ". Restarting stops what it is doing and drops any pending prompt.",
                      "Restart"};
}

// A missing tool and an empty tool name both mean that nothing runs in the terminal.
std::optional<Confirmation> close_terminal_confirmation(const api::FreeTerminal& t) {
  if (!t.tool || t.tool->empty()) return std::nullopt;
  return Confirmation{"Close terminal " + ui::terminal_folder_label(t) + "?",
                      *t.tool + " is running in it. Closing the terminal stops it.",
                      "Close terminal"};
}

HubJob close_tab_job(std::string tab_id, std::string label, std::string space, std::optional<gui::Sender<state::ClosedEntry>> closed) {
  return [tab_id = std::move(tab_id), label = std::move(label), space = std::move(space), closed = std::move(closed)](
             const api::ApiClient& client) -> api::Result<void> {
    return views::workbench::close_tab_request(client, tab_id, label, closed, space);
  };
}

HubJob close_terminal_job(std::string id, std::string label, std::string folder,
                          std::optional<gui::Sender<state::ClosedEntry>> closed) {
  return [id = std::move(id), label = std::move(label), folder = std::move(folder),
          closed = std::move(closed)](const api::ApiClient& client) -> api::Result<void> {
    auto r = client.delete_terminal(id);
    // Only after the answer: a list loaded while the delete is under way still holds the terminal.
    changes::bump(changes::ChangeTopic::Terminals);
    // Only a terminal the hub really deleted is remembered for reopening. The send's own result is
    // ignored, so that failing to remember it does not turn a finished delete into a reported
    // failure.
    if (r && closed) (void)closed->send(state::closed::Terminal{label, folder});
    return r;
  };
}

void close_tab(Sidebar& s, const api::TabSummary& tab, gui::Window& w, gui::Context<Sidebar>& cx) {
  // The row's space: a tab record may leave it out, and a closed tab reopens only into its space.
  std::string space = tab.space_id;
  if (space.empty())
    for_each_space(s, [&](const api::SpaceSummary& sp) {
      // The callback cannot stop the walk, so the empty check keeps the first match. If no space
      // holds the tab, `space` stays empty and the close goes ahead without one.
      for (const auto& t : sp.tabs)
        if (space.empty() && t.id == tab.id) space = sp.id;
    });
  std::optional<Confirmation> question = close_tab_confirmation(tab);
  std::vector<std::string> edited;
  for (const auto& p : tab.panes)
    if (unsaved(cx.app(), p.id)) edited.push_back(p.id);
  // Replaces the question about busy agents, so at most one dialog appears: a tab with a working
  // agent and an unsaved file asks only about the file.
  if (!edited.empty()) question = unsaved_question("tab", tab.label);
  confirm_then_send(s, std::move(question), close_tab_job(tab.id, tab.label, std::move(space), s.hooks.closed_entries), w, cx,
                    discard_drafts(std::move(edited)));
}

void close_pane(Sidebar& s, const std::string& tab_id, const api::PaneSummary& pane, gui::Window& w, gui::Context<Sidebar>& cx) {
  const bool edited = unsaved(cx.app(), pane.id);
  // As for a tab, unsaved edits take precedence over a busy agent, and the pane's drafts are
  // discarded only once the hub has accepted the close.
  confirm_then_send(s, edited ? unsaved_question("pane", pane.label) : close_pane_confirmation(pane),
                    [tab_id, pane_id = pane.id](const api::ApiClient& c) -> api::Result<void> {
                      auto r = c.delete_tab_pane(tab_id, pane_id);
                      // Only the error is carried over; anything else in the answer is dropped,
                      // since the reload fetches the new state.
                      if (!r) return r.take_error();
                      return {};
                    },
                    w, cx, discard_drafts(edited ? std::vector<std::string>{pane.id} : std::vector<std::string>{}));
}

void pin_tab(Sidebar& s, const std::string& tab_id, gui::Window& w, gui::Context<Sidebar>& cx) {
  // Nothing in the sidebar changes ahead of the answer, so no undo is passed; the same holds for
  // the other direct sends below.
  spawn_hub_request(s,
                    [tab_id](const api::ApiClient& c) -> api::Result<void> {
                      auto r = c.post_tab_pin(tab_id);
                      if (!r) return r.take_error();
                      return {};
                    },
                    w, cx);
}

void discard_space_draft(Sidebar& s, const std::string& space_id, gui::Window& w, gui::Context<Sidebar>& cx) {
  spawn_hub_request(s, [space_id](const api::ApiClient& c) { return c.delete_space_draft(space_id); }, w, cx);
}

void restart_agent(Sidebar& s, const api::ConversationSummary& conversation, gui::Window& w, gui::Context<Sidebar>& cx) {
  confirm_then_send(s, restart_confirmation(conversation),
                    [id = conversation.id](const api::ApiClient& c) { return c.post_conversation_restart(id); }, w, cx);
}

void delete_group(Sidebar& s, const std::string& group_id, const std::string& name, gui::Window& w, gui::Context<Sidebar>& cx) {
  // The question is unconditional, so without a confirm dialog a group is never deleted from here.
  // Removing a space below works the same way.
  confirm_then_send(s, Confirmation{"Delete the group " + name + "?", "Its spaces stay, ungrouped.", "Delete group"},
                    [group_id](const api::ApiClient& c) { return c.delete_group(group_id); }, w, cx);
}

void remove_space(Sidebar& s, const std::string& space_id, const std::string& name, gui::Window& w, gui::Context<Sidebar>& cx) {
  confirm_then_send(s, Confirmation{"Remove " + name + " from the sidebar?", "Files on disk are not touched.", "Remove"},
                    [space_id](const api::ApiClient& c) { return c.delete_space(space_id); }, w, cx);
}

void move_group_to_workspace(Sidebar& s, const std::string& group_id, const std::string& workspace_id, gui::Window& w,
                             gui::Context<Sidebar>& cx) {
  spawn_hub_request(s, [group_id, workspace_id](const api::ApiClient& c) { return c.patch_group_workspace(group_id, workspace_id); },
                    w, cx);
}

void move_space_to_workspace(Sidebar& s, const std::string& space_id, const std::string& workspace_id, gui::Window& w,
                             gui::Context<Sidebar>& cx) {
  spawn_hub_request(s,
                    [space_id, workspace_id](const api::ApiClient& c) {
                      // The move goes through the space's group call, with a workspace as the
                      // target instead of a group.
                      return c.post_space_group(space_id, api::SpaceGroupMove::to_workspace(workspace_id));
                    },
                    w, cx);
}

void remove_icon(Sidebar& s, IconOwner owner, const std::string& id, gui::Window& w, gui::Context<Sidebar>& cx) {
  // Space and Worktree both fall through to "spaces". So would a newly added owner kind, which
  // needs its own branch here if the hub keeps its icons elsewhere.
  std::string kind = owner == IconOwner::Group ? "groups" : owner == IconOwner::Workspace ? "workspaces"
                     : owner == IconOwner::Host ? "hosts" : "spaces";
  spawn_hub_request(s, [kind, id](const api::ApiClient& c) { return c.delete_icon(kind, id); }, w, cx);
}

// Asks nothing, whatever the agent is doing, unlike restart_agent; a caller that wants consent
// must get it first.
void archive_conversation(Sidebar& s, const std::string& conversation_id, gui::Window& w, gui::Context<Sidebar>& cx) {
  spawn_hub_request(s, [conversation_id](const api::ApiClient& c) { return c.delete_conversation(conversation_id); }, w, cx);
}

// The entry kept for reopening carries the terminal's title, while the question names it by its
// folder label.
void close_terminal(Sidebar& s, const api::FreeTerminal& terminal, gui::Window& w, gui::Context<Sidebar>& cx) {
  confirm_then_send(s, close_terminal_confirmation(terminal),
                    close_terminal_job(terminal.id, terminal.title, terminal.folder, s.hooks.closed_entries), w, cx);
}

}  // namespace sidebar
