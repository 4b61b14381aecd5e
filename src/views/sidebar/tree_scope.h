#pragma once
// Small operations other parts of the window call on the sidebar: what the workbench shows, a
// new name before the listing reloads, the pull-request refresh of a space, the command that
// resumes an agent, and the short label of the hub's address.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/conversation.h"
#include "gui/window.h"
#include "views/sidebar/state.h"

namespace sidebar {

// Keeps what the scope shows now (its listings and their documents) for later: an entry of the
// same workspace is replaced in place, others are appended.
void remember_scope(Sidebar& sidebar);

// The workspaces the window's app tabs need the spaces of (for their titles and icons), in tab
// order without repeats: the key of each tab showing a document, space, folder or overview page,
// every known workspace for a "general" tab; those the sidebar shows already are left out. None
// while the strip is hidden. The window hands it to `Sidebar::set_other_workspaces`.
std::vector<std::string> followed_workspaces(const Sidebar& sidebar, const std::vector<state::AppTab>& tabs, bool strip_shown);

// The workbench's active tab and pane; redraws only when either changed.
void set_active_tab(Sidebar& sidebar, std::optional<std::string> tab_id, std::optional<std::string> pane_id,
                    gui::Context<Sidebar>& cx);

// Shows a space's or group's new name at once, in every listing shown (the hub's name comes with
// the next load). A name of white space alone changes nothing.
void rename_locally(Sidebar& sidebar, std::string_view id, std::string_view name, gui::Context<Sidebar>& cx);

// The pull-request refresh of a space and copying a conversation's resume command are
// `refresh_space_pull_requests` and `copy_resume_command` in views/sidebar/actions.h.

// The host part of a hub address: no scheme, path or port; IPv6 keeps its brackets; empty and
// 127.0.0.1 read "localhost".
std::string host_label(std::string_view address);
// That label for the sidebar's hub connection (its last used address, else the first one).
std::string connection_text(const Sidebar& sidebar);

}  // namespace sidebar
