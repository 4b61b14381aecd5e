/*
 * Turns one event of the context panel into one action for the caller to carry out. File events
 * compare their space with the shown one: a match yields an action on the workbench on screen,
 * anything else a CreateSpaceFile. Page events become saved pages wrapped in OpenItem. Tab and
 * scope changes are the only ones with a side effect: they edit the caller's layout first and
 * return WriteLayout, so the record already holds the new value when it is written.
 */
#include "views/workbench/context_requests.h"

namespace views::workbench {

std::string_view scope_text(LibraryScope scope) {
  switch (scope) {
    case LibraryScope::Agent: return "agent";
    case LibraryScope::Worktree: return "worktree";
    case LibraryScope::Space: return "space";
    case LibraryScope::Workspace: return "workspace";
  }
  // Reached only by a value outside the four enumerators.
  return "agent";
}

// With no shown space, no file event matches, so each of them becomes a CreateSpaceFile.
PanelAction route_context_panel_event(const ContextPanelEvent& event, const std::optional<std::string>& shown_space,
                                      state::ClientLayout& layout) {
  namespace e = panel_event;
  namespace a = panel_action;
  // A file of another space is created in that space and opened there, never in the workbench
  // that happens to be on screen.
  auto here = [&](const std::string& space) { return shown_space && *shown_space == space; };
  return std::visit(
      [&](const auto& ev) -> PanelAction {
        using E = std::decay_t<decltype(ev)>;
        if constexpr (std::is_same_v<E, e::OpenConversationFile>) {
          if (here(ev.space)) return a::OpenConversationFile{ev.path, ev.conversation};
          return a::CreateSpaceFile{ev.space, ev.conversation, ev.path};
        } else if constexpr (std::is_same_v<E, e::OpenFile>) {
          if (here(ev.space)) return a::OpenFile{ev.path, ev.keep};
          // The event carries no conversation, so none is passed, and `keep` is dropped because
          // CreateSpaceFile has no field for it.
          return a::CreateSpaceFile{ev.space, std::nullopt, ev.path};
        } else if constexpr (std::is_same_v<E, e::OpenFileBeside>) {
          if (here(ev.space)) return a::OpenFileBeside{ev.path, ev.conversation};
          return a::CreateSpaceFile{ev.space, ev.conversation, ev.path};
        } else if constexpr (std::is_same_v<E, e::OpenPullRequest>) {
          return a::OpenItem{state::SavedPage(state::saved::PullRequest{ev.space, ev.number})};
        } else if constexpr (std::is_same_v<E, e::OpenDocument>) {
          return a::OpenItem{state::SavedPage(state::saved::Document{ev.id})};
        } else if constexpr (std::is_same_v<E, e::OpenIssue>) {
          return a::OpenItem{state::SavedPage(state::saved::Issue{ev.id})};
        } else if constexpr (std::is_same_v<E, e::OpenSpace>) {
          return a::OpenItem{state::SavedPage(state::saved::Space{ev.id, std::nullopt, std::nullopt})};
        } else if constexpr (std::is_same_v<E, e::TabChanged>) {
          layout.agent_panel_tab = ev.codebase ? "codebase" : "library";
          return a::WriteLayout{};
        } else {
          // Only ScopeChanged is left for this branch. A new event type without its own branch
          // would land here too, and fail to compile if it had no `scope`.
          layout.library_scope = std::string(scope_text(ev.scope));
          return a::WriteLayout{};
        }
      },
      event);
}

}  // namespace views::workbench
