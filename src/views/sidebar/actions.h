#pragma once
// Sidebar actions whose answer the sidebar applies itself: each runs one blocking hub job on the
// background executor and, back in the sidebar's update in the action's window, either applies
// the answer or shows the failure worded with the action's own words.
#include <functional>
#include <string>

#include "views/sidebar/state.h"

namespace sidebar {

// What a successful job hands back to the main thread.
using ApplyStep = std::function<void(Sidebar&, gui::Window&, gui::Context<Sidebar>&)>;
using ApplyJob = std::function<api::Result<ApplyStep>(const api::ApiClient&)>;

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
