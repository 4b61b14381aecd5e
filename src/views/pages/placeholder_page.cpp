/*
 * Turns page kinds and locations into display text and draws a simple page from it. The name
 * functions look up fixed tables by position, location_detail picks the ids out of the location
 * variant, and title joins kind and detail for render. select_target records what was asked of the
 * page without requesting a redraw itself.
 */
#include "views/pages/placeholder_page.h"

#include "gui/window.h"
#include "theme/palette.h"

namespace app {

std::string_view page_kind_name(PageKind kind) {
  // Indexed by the enumerator's value, so the names must keep the order of PageKind: Workbench is
  // 5 and yields the sixth entry. A new kind needs its name at the same position, or the lookup
  // gives a wrong name or reads past the array.
  static constexpr std::string_view kNames[] = {
      "Home", "Graph", "Document", "Settings", "AppSettings", "Workbench", "Editor", "SpaceOverview",
      "Listing", "Issues", "Issue", "Pipeline", "PullRequest", "FreeTerminal", "StudioConversation", "Dashboard",
  };
  return kNames[static_cast<std::size_t>(kind)];
}

std::string_view location_kind_name(const state::PageLocation& location) {
  // Follows the order of the alternatives in state::PageLocation, since the variant's index picks
  // the entry. Reordering the variant alone would still compile but mislabel pages.
  static constexpr std::string_view kNames[] = {
      "Home", "Graph", "Document file", "Space", "Workspace settings", "Settings", "Document", "Canvas",
      "List", "Folder", "Issues", "Issue", "Pipeline", "Pull request", "Overview", "Terminal",
      "Conversation", "Dashboard",
  };
  return kNames[location.index()];
}

std::string location_detail(const state::PageLocation& location) {
  using namespace state::page;
  // Alternatives without a branch of their own give an empty string, which title takes as no
  // detail.
  return std::visit(
      [](const auto& p) -> std::string {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, Doc>) return p.path;
        else if constexpr (std::is_same_v<P, Space> || std::is_same_v<P, Overview>) return p.space;
        else if constexpr (std::is_same_v<P, Settings>) return p.workspace;
        else if constexpr (std::is_same_v<P, AppSettings>) return std::string(state::section_text(p.section));
        else if constexpr (std::is_same_v<P, List>) return std::string(state::section_text(p.section));
        else if constexpr (std::is_same_v<P, Issues>) return p.view;
        else if constexpr (std::is_same_v<P, PullRequest>) return p.space + " #" + std::to_string(p.number);
        else if constexpr (std::is_same_v<P, Document> || std::is_same_v<P, Folder> || std::is_same_v<P, Issue> ||
                           std::is_same_v<P, FreeTerminal> || std::is_same_v<P, Conversation> ||
                           std::is_same_v<P, Dashboard>)
          return p.id;
        else
          return std::string();
      },
      location);
}

void PlaceholderPage::select_target(std::optional<std::string> tab, std::optional<std::string> pane,
                                    std::optional<std::string> conversation) {
  // A pane counts only together with a tab: without a tab both stay as they were, while a tab
  // without a pane clears the focused pane.
  if (tab) {
    active_tab = std::move(tab);
    focused_pane = std::move(pane);
  }
  requested_conversation = std::move(conversation);
  ++refreshes;
}

std::string PlaceholderPage::title() const {
  std::string detail = location_detail(location);
  std::string name(location_kind_name(location));
  return detail.empty() ? name : name + " " + detail;
}

gui::AnyElement PlaceholderPage::render(gui::Window&, gui::Context<PlaceholderPage>&) {
  const auto& pal = theme::palette();
  return gui::div()
      .id("placeholder-page")
      .track_focus(focus)
      .size_full()
      .flex()
      .flex_col()
      .items_center()
      .justify_center()
      .bg(pal.panel)
      .child(section_view ? gui::AnyElement(gui::div().size_full().child(*section_view))
                          : gui::AnyElement(gui::div().id("page-title").text_size(gui::px(20)).text_color(pal.fg).child(title())));
}

}  // namespace app
