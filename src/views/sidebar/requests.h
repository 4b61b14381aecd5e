#pragma once
// The sidebar's writes to the hub. Each is one blocking hub call on the background executor; back
// on the main thread, in the window where the action happened, a failure becomes the notice
// "Not saved: …", and then, after a failure as after a success, the workspaces topic moves, the
// list load is woken and the sidebar emits DataChanged. The sidebar reloads rather than patching
// its lists from an answer.
#include <functional>
#include <optional>
#include <string>

#include "views/sidebar/state.h"

namespace sidebar {

// One hub write with its own copies of what it needs; runs on a background thread.
using HubJob = std::function<api::Result<void>(const api::ApiClient&)>;

// Runs on the main thread once the hub accepted the write, whether or not the sidebar is still there.
using HubDone = std::function<void(gui::App&)>;

// Takes back a change the sidebar made ahead of a write the hub refused, before the notice and the
// reload: the reload alone cannot, when the hub does not answer it either.
using HubUndo = std::function<void(Sidebar&)>;

// Starts the job and arranges the result handling; never waits. When the sidebar or the window is
// gone by the time the answer comes, the answer is dropped without a notice or a reload.
void spawn_hub_request(Sidebar& sidebar, HubJob job, gui::Window& window, gui::Context<Sidebar>& cx, HubDone done = {},
                       HubUndo undo = {});
// The shared result handling, inside the sidebar's update in the action's window.
void finish_hub_request(Sidebar& sidebar, const api::Result<void>& result, gui::Window& window, gui::Context<Sidebar>& cx);

// Asks the question through the application's confirm dialog, then sends the job; with no
// question, sends it at once. Without a confirm dialog nothing that needs a question is sent.
void confirm_then_send(Sidebar& sidebar, std::optional<Confirmation> question, HubJob job, gui::Window& window,
                       gui::Context<Sidebar>& cx, HubDone done = {});

// The questions asked before closing or restarting a busy agent; none when nothing is busy.
std::optional<Confirmation> close_tab_confirmation(const api::TabSummary& tab);
std::optional<Confirmation> close_pane_confirmation(const api::PaneSummary& pane);
std::optional<Confirmation> restart_confirmation(const api::ConversationSummary& conversation);
std::optional<Confirmation> close_terminal_confirmation(const api::FreeTerminal& terminal);

// Closes the tab; when the hub answers with the closed tab's handle ({"closed": {…}}), the tab is
// remembered for reopening, under `space` where the handle names none.
HubJob close_tab_job(std::string tab_id, std::string label, std::string space, std::optional<gui::Sender<state::ClosedEntry>> closed);
HubJob close_terminal_job(std::string id, std::string label, std::string folder,
                          std::optional<gui::Sender<state::ClosedEntry>> closed);


// ---- the operations of rows and menus (each inside the sidebar's update)
void close_tab(Sidebar& s, const api::TabSummary& tab, gui::Window& w, gui::Context<Sidebar>& cx);
void close_pane(Sidebar& s, const std::string& tab_id, const api::PaneSummary& pane, gui::Window& w, gui::Context<Sidebar>& cx);
void pin_tab(Sidebar& s, const std::string& tab_id, gui::Window& w, gui::Context<Sidebar>& cx);
void discard_space_draft(Sidebar& s, const std::string& space_id, gui::Window& w, gui::Context<Sidebar>& cx);
void restart_agent(Sidebar& s, const api::ConversationSummary& conversation, gui::Window& w, gui::Context<Sidebar>& cx);
void delete_group(Sidebar& s, const std::string& group_id, const std::string& name, gui::Window& w, gui::Context<Sidebar>& cx);
void remove_space(Sidebar& s, const std::string& space_id, const std::string& name, gui::Window& w, gui::Context<Sidebar>& cx);
void move_group_to_workspace(Sidebar& s, const std::string& group_id, const std::string& workspace_id, gui::Window& w,
                             gui::Context<Sidebar>& cx);
void move_space_to_workspace(Sidebar& s, const std::string& space_id, const std::string& workspace_id, gui::Window& w,
                             gui::Context<Sidebar>& cx);
// The owner kinds of an icon: groups, workspaces and hosts have their own path; every space kind is "spaces".
enum class IconOwner { Group, Workspace, Host, Space, Worktree };
void remove_icon(Sidebar& s, IconOwner owner, const std::string& id, gui::Window& w, gui::Context<Sidebar>& cx);
void archive_conversation(Sidebar& s, const std::string& conversation_id, gui::Window& w, gui::Context<Sidebar>& cx);
// Closes the free terminal (its row's menu, its page's button), asking first while a tool runs in
// it; once the hub has answered, whatever the answer, the terminal list reloads.
void close_terminal(Sidebar& s, const api::FreeTerminal& terminal, gui::Window& w, gui::Context<Sidebar>& cx);

}  // namespace sidebar
