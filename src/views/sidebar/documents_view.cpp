// The Documents view: replaces the spaces tab's content while it is open.
#include "views/sidebar/create_buttons.h"
#include "views/sidebar/doc_rows.h"
#include "views/sidebar/menu_create.h"
#include "views/sidebar/menus.h"
#include "views/sidebar/open.h"
#include "views/sidebar/render_parts.h"
#include "views/sidebar/section_frame.h"
#include "views/sidebar/tree_brain.h"
#include "views/sidebar/tree_conversation.h"
#include "views/sidebar/tree_drag.h"
#include "views/sidebar/tree_row.h"
#include "views/ui/common.h"
#include "views/ui/extras.h"
#include "views/ui/icons.h"

namespace sidebar {

using gui::px;
using gui::rems;

// Stacks the back and graph rows, the conversations and the document tree into one column, built
// anew from the sidebar's state on each call. The click handlers hold a weak handle and act on the
// sidebar as it is at the time of the click.
gui::AnyElement render_documents_view(Sidebar& s, gui::Window& w, gui::Context<Sidebar>& cx) {
  const auto& c = colors();
  auto weak = cx.weak_entity();
  auto col = gui::div();
  col.flex().flex_col().gap(px(1));

  auto create = gui::div();
  // Invisible until the pointer is over the back row. The group name here must match the one given
  // to that row below, or the button would never appear.
  create.id("brain-create").relative_().size(zpx(24)).flex_none().flex().items_center().justify_center().rounded(px(9999))
      .opacity(0).group_hover("brain-back", [](gui::StyleRefinement& st) { st.opacity(1); })
      .hover([bg = c.hover](gui::StyleRefinement& st) { st.bg(bg); }).tooltip(ui::sidebar_tooltip("Create in Documents"))
      .child(ui::icon("plus", c.fg_subtle, 12 * ui::zoom()));
  // The button's bounds are handed on to the menu along with the click.
  create = wire_create_button(std::move(create), weak,
                              [](Sidebar& me, const gui::Bounds<gui::Pixels>& b, gui::Window& w, gui::Context<Sidebar>& c2) {
                                open_documents_create_menu(me, b, w, c2);
                              },
                              true);
  auto back = row_container("brain-back");
  back.group("brain-back").pr(rems(0.25f)).child(ui::icon("chevron-left", c.fg_subtle, 14 * ui::zoom()))
      .child(gui::div().flex_grow(1).flex_shrink(1).flex_basis(px(0)).min_w(px(0)).overflow_hidden().whitespace_nowrap()
                 .text_ellipsis().text_color(c.fg).child("Documents"))
      .child(std::move(create))
      .on_click(on_sidebar(weak, [](Sidebar& me, gui::Context<Sidebar>& c2) {
        // Clearing this flag is what leaves the view; the redraw then shows the spaces tab again.
        me.brain_open = false;
        c2.notify();
      }));
  auto graph = row_container("graph");
  if (std::holds_alternative<state::page::Graph>(s.open_target)) select_row(graph);
  graph.child(ui::icon("graph", c.fg_subtle, 14 * ui::zoom())).child(text_label("Graph"))
      .on_click(on_sidebar(weak, [](Sidebar& me, gui::Context<Sidebar>& c2) { open_target(me, state::page::Graph{}, c2); }));
  // The width has to be set before the next line, which moves the row into its menu host.
  graph.w_full();
  auto graph_host = with_row_menu(cx.app(), "graph", gui::AnyElement(std::move(graph)), weak, OpenRequest(SidebarTarget(state::page::Graph{})));
  back.w_full();
  auto back_host = context_menu_host(cx.app(), "brain-back", gui::AnyElement(std::move(back)), weak, documents_context_menu());
  col.child(gui::div().flex().flex_col().gap(px(1)).child(std::move(back_host)).child(std::move(graph_host)));

  // The brain's agents: conversations with their workspace (in the General view) as trailing
  // text, and agents found in plain terminals.
  std::vector<gui::AnyElement> talks;
  BrainAgents agents = brain_agents(s);
  for (const auto& e : agents.entries) {
    if (const auto* conv = std::get_if<api::ConversationSummary>(&e.item)) {
      talks.push_back(render_conversation_item(s, *conv, e.label, cx));
    } else {
      // Relies on an entry holding either a conversation or a shell agent: std::get throws for any
      // other alternative.
      talks.push_back(render_shell_agent_row(s, std::get<api::ShellAgent>(e.item), e.label, cx));
    }
  }
  // A note stands in for the rows, so the section is not left blank.
  if (agents.entries.empty()) talks.push_back(empty_note("No conversations yet."));
  col.child(gui::div().id("brain-conversations").flex().flex_col().child(render_section(s, "conversations", "Conversations", std::move(talks), {}, w, cx)));

  std::vector<gui::AnyElement> docs = render_document_tree(s, w, cx);
  // A load error is shown only when there are no rows. If documents from an earlier load are still
  // held, they stay visible and the error is not mentioned here.
  if (docs.empty()) docs.push_back(empty_note(s.documents_error ? gui::SharedString(*s.documents_error) : gui::SharedString("No documents yet.")));
  // Rows dropped on each other: the drop goes to the zone of the row under the pointer.
  col.child(tree_drop_area(gui::div().id("brain-documents").flex().flex_col().child(
                               render_section(s, "documents", "Documents", std::move(docs), {}, w, cx)),
                           cx));
  return col;
}

}  // namespace sidebar
