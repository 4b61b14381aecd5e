/*
 * Opens the branch picker for a space of the sidebar, either to switch the space to another branch
 * or to make a worktree from one. Both entry points share a helper that selects the title, the
 * button label and the request. The picker runs that request in the background, and its success
 * leads to a refresh of the sidebar.
 */
#include "views/pickers/branch_picker_sidebar.h"

#include "views/pickers/branch_picker.h"
#include "views/sidebar/actions.h"
#include "views/sidebar/state.h"

namespace sidebar {

namespace {

void open_picker(Sidebar& s, const api::SpaceSummary& space, bool switch_mode, gui::Window& w, gui::Context<Sidebar>& cx) {
  const std::string title = switch_mode ? "Switch " + space.name + " to another branch" : "New worktree from " + space.name;
  branch_picker::SubmitAction submit;
  if (switch_mode)
    submit = [id = space.id](const api::ApiClient& c, const api::BranchSource& source) { return c.post_space_branch_switch(id, source); };
  else
    submit = [id = space.id](const api::ApiClient& c, const api::BranchSource& source) -> api::Result<void> {
      // The worktree in the answer is dropped, as the picker expects only success or failure.
      auto made = c.post_space_worktrees(id, source);
      if (!made) return made.take_error();
      return {};
    };
  // A weak handle, so that an open picker does not keep the sidebar alive.
  gui::WeakEntity<Sidebar> weak = cx.weak_entity();
  branch_picker::open(s.client, space.id, switch_mode, title, switch_mode ? "Switch" : "Create worktree", std::move(submit),
                      [weak](gui::Window&, gui::App& app) { after_branch_change(weak, app); }, w, cx.app());
}

}  // namespace

void open_worktree_picker(Sidebar& s, const api::SpaceSummary& space, gui::Window& w, gui::Context<Sidebar>& cx) {
  open_picker(s, space, false, w, cx);
}

void open_switch_picker(Sidebar& s, const api::SpaceSummary& space, gui::Window& w, gui::Context<Sidebar>& cx) {
  open_picker(s, space, true, w, cx);
}

void after_branch_change(const gui::WeakEntity<Sidebar>& sidebar, gui::App& cx) {
  sidebar.update(cx, [](Sidebar& s, gui::Context<Sidebar>& c) { refresh_after_change(s, c); });
}

}  // namespace sidebar
