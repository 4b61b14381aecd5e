#pragma once
// Sidebar actions whose answer the sidebar applies itself: each runs one blocking hub job on the
// background executor and, back in the sidebar's update in the action's window, either applies
// the answer or shows the failure worded with the action's own words.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>
#include <string>

#include "views/sidebar/state.h"

namespace sidebar {

// What a successful job hands back to the main thread.
using ApplyStep = std::function<void(Sidebar&, gui::Window&, gui::Context<Sidebar>&)>;
using ApplyJob = std::function<api::Result<ApplyStep>(const api::ApiClient&)>;

// Ends every accepted change: the workspaces topic moves, the list load is woken and the sidebar
// says its data changed, so the listings come back from the hub.
void refresh_after_change(Sidebar& s, gui::Context<Sidebar>& cx);

// Runs `job`; on failure the notice "{failure_words}: {why}". Dropped when the sidebar or the
// window is gone by then.
void spawn_apply_request(Sidebar& s, ApplyJob job, std::string failure_words, gui::Window& w, gui::Context<Sidebar>& cx);

// The hub makes the free terminal's folder a space (in the shown workspace) and the new tab opens.
void make_terminal_space(Sidebar& s, const std::string& terminal_id, gui::Window& w, gui::Context<Sidebar>& cx);
// A discovered repository becomes a space; the discovery list is fetched fresh afterwards.
void open_repository(Sidebar& s, const std::string& path, gui::Window& w, gui::Context<Sidebar>& cx);
// Hides a shown repository, or shows a hidden one again.
void toggle_repository_hidden(Sidebar& s, const std::string& path, bool hidden, gui::Window& w, gui::Context<Sidebar>& cx);

}  // namespace sidebar

namespace sidebar {

// ---- start actions: each makes one thing on the hub and opens it; a failure is a notice with the
// hub's own words.

// A draft space (no folder: the hub picks one), shown at once as "New space" before the reload.
void start_draft_space(Sidebar& s, std::optional<std::string> folder, std::optional<std::string> workspace, gui::Window& w,
                       gui::Context<Sidebar>& cx);
// Keeps a draft space's folder as a space, or opens the existing space the draft belongs to
// (the draft counts as settled from the start); then opens the space.
void keep_draft(Sidebar& s, const std::string& draft_id, gui::Window& w, gui::Context<Sidebar>& cx);
void adopt_draft(Sidebar& s, const std::string& draft_id, gui::Window& w, gui::Context<Sidebar>& cx);
// A free terminal, opened once the hub has it.
void new_terminal(Sidebar& s, gui::Window& w, gui::Context<Sidebar>& cx);
// A shell tab in the space, opened on that tab.
void new_tab_in_space(Sidebar& s, const api::SpaceSummary& space, gui::Window& w, gui::Context<Sidebar>& cx);

// The first prompt of a new agent and the images that go with it.
struct AgentInput {
  std::string prompt;
  std::vector<std::string> images;
};
// A new agent tab in `space` (none: the first ungrouped brain space of the shown listing; no such
// space: nothing). With an input, its first prompt goes to the chat when the options ask for
// {"mode": "chat"} and the tab has a conversation, else it is typed into the terminal. `failed`
// hears of a start that was not made (or whose prompt did not arrive), after its notice.
void start_agent(Sidebar& s, std::optional<api::SpaceSummary> space, std::optional<AgentInput> input, bool open,
                 std::optional<json::Value> options, gui::Window& w, gui::Context<Sidebar>& cx,
                 std::function<void(gui::App&)> failed = {});
// The text sent for an input: the trimmed prompt, or with only images the sentence about them.
std::string agent_prompt_text(const AgentInput& input);

// Asks the hub to refresh the space's pull requests, then reloads the pull-request section; a
// failure, or a refresh the forge refused, is "Could not refresh {space}: …".
void refresh_space_pull_requests(Sidebar& s, const std::string& space_id, const std::string& space_name, gui::Window& w,
                                 gui::Context<Sidebar>& cx);

// Splits the pane; once the hub answers with the tab, its space opens on the new pane (on the tab
// alone when the answer shows no new pane). A failure is the hub's own words.
void split_pane(Sidebar& s, const api::TabSummary& tab, const std::string& pane_id, bool down, gui::Window& w, gui::Context<Sidebar>& cx);



// Opens the shown space of the conversation, focused on it; nothing when no shown space has it.
void open_conversation(Sidebar& s, const api::ConversationSummary& conversation, gui::Context<Sidebar>& cx);

// Reads the hub's launcher preference, then puts the conversation's resume command on the
// clipboard (the launcher form when the hub cannot say).
void copy_resume_command(Sidebar& s, const api::ConversationSummary& conversation, gui::Window& w, gui::Context<Sidebar>& cx);

// `v` as one shell word: as it is when it holds only plain word characters, else single-quoted.
std::string shell_word(std::string_view v);

}  // namespace sidebar

namespace conversation {
// "{agent} --resume {id}" when launched directly, else "seats run {seat} --resume {id}". Values
// from the hub are shell-quoted when they hold anything but plain word characters.
std::string resume_command(const api::ConversationSummary& c, bool direct);
}  // namespace conversation
