#pragma once
// The studio sidebar: what the sidebar shows in place of its whole content while the app mode is
// studio. Five entries for the main pages, "New conversation" with a search toggle, then the saved
// dashboards and the conversations (pinned, then by day); with Documents active, the documents.
//
//   scroll.child(sidebar::studio::render_section(sidebar, window, cx));
#include <optional>
#include <string>

#include "api/records/conversation.h"
#include "api/records/dashboard.h"
#include "gui/window.h"
#include "views/sidebar/state.h"

namespace sidebar::studio {

// The entry the selected target makes active: "home", "conversations", "issues", "documents" or
// "shipping" (Conversations whenever none of the others applies).
std::string active_entry(const SidebarTarget& target);
// The chat conversation of a shown space with the latest activity (the last of equals), not archived.
const api::ConversationSummary* most_recent_conversation(const Sidebar& sidebar);

// Asks the hub once whether its default agent offers chat (the "New conversation" button clears
// the started flag to ask again after a failure).
void check_chat_agent(Sidebar& sidebar, gui::Context<Sidebar>& cx);
void toggle_search(Sidebar& sidebar, gui::Window& window, gui::Context<Sidebar>& cx);
// The click on "New conversation": while the agent is not known, asks again; else starts one
// (in chat mode when the agent offers it).
void new_studio_conversation(Sidebar& sidebar, gui::Window& window, gui::Context<Sidebar>& cx);
// The trimmed search text; empty while the search is closed.
std::string query(const Sidebar& sidebar, gui::App& cx);

gui::AnyElement render_section(Sidebar& sidebar, gui::Window& window, gui::Context<Sidebar>& cx);

// Asks "Delete “{title}”?" through the application's confirm dialog, then deletes the dashboard.
void confirm_delete_dashboard(Sidebar& sidebar, const api::Dashboard& dashboard, gui::Window& window, gui::Context<Sidebar>& cx);
// Sends the delete; a failure becomes the notice "{failure}: …" in the window. Nothing changes
// locally: the row goes when the dashboards feed reloads.
void delete_dashboard(Sidebar& sidebar, std::string failure, std::string id, gui::Window& window, gui::Context<Sidebar>& cx);

}  // namespace sidebar::studio
