// The header row of a pane (tabs of two or more panes), its right-hand controls, its context menu
// and the rename-pane dialog.
#include "json/json.h"
#include "kit/menu.h"
#include "state/workbench/titles.h"
#include "views/workbench/workbench.h"
#include "views/workbench/badge.h"
#include "views/workbench/dialogs.h"
#include "views/workbench/menus.h"
#include "views/workbench/status.h"
#include "views/ui/entity_icons.h"
#include "views/ui/rows.h"
#include "views/workbench/view.h"

namespace views::workbench {

namespace {

using gui::px;

// Works down from the most specific state. A pane with no activity gets its file's icon, or the
// terminal icon if it has no file, and colour matters in that last case alone. A pane with an
// activity gets a status dot, whose id prefix carries the pane id so that the dots of two panes
// stay apart.
gui::AnyElement leading_icon(const Workbench& me, const api::PaneSummary& pane, gui::Hsla colour, gui::App& cx) {
  const std::string prefix = "pane-status-" + pane.id + "-";
  if (!pane.activity) return pane.file ? gui::AnyElement(ui::file_icon(pane.file->name, zoomed(12).value)) : icon(cx, "terminal", 12, colour);
  // An idle agent that still waits for something shows what it waits for. This comes before the
  // check for an unseen finish, so an idle pane with a queued wait shows Queued even when its
  // conversation is also done and not yet seen. A wait of kind Other, or a wait while the activity
  // is not Idle, falls through to the lines below.
  if (*pane.activity == api::AgentActivity::Idle && pane.waiting && pane.waiting->kind != api::WaitingKind::Other)
    return status_dot(prefix, pane.waiting->kind == api::WaitingKind::Queued ? StatusMark::Queued : StatusMark::Background, 8);
  // A finish that has not been seen replaces the mark of the activity itself.
  const bool done = conversation_done_not_seen(me.conversations(), pane.conversation_id);
  return status_dot(prefix, done ? StatusMark::Done : activity_mark(*pane.activity), 8);
}

// Builds one small icon button. The action is copied into the press handler, so it must own what
// it needs: it runs long after the caller's references to the tab and pane may have gone.
gui::AnyElement control_button(const std::string& id, const char* icon_name, const char* tip,
                               std::function<void(gui::Window&, gui::App&)> act, gui::App& cx) {
  const auto& pal = theme::palette();
  return gui::div()
      .id(id)
      .size(zoomed(20))
      .flex()
      .flex_none()
      .items_center()
      .justify_center()
      .rounded(zoomed(4))
      .cursor_pointer()
      .hover([h = pal.hover](gui::StyleRefinement& s) { s.bg(h); })
      .tooltip_text(std::string(tip))
      // On the press: the pane's own press (which focuses it and may move the header) never gets
      // it, so one click acts on an unfocused pane too.
      .on_mouse_down(gui::MouseButton::Left, [act](const gui::MouseDownEvent& e, gui::Window& w, gui::App& a) {
        // Stopped before the click count is looked at, so a second press that is ignored below
        // does not reach the pane either.
        w.stop_propagation();
        // The second press of a double click may land here only because the panes moved under
        // the pointer after the first (a focused agent brings its details panel in or out).
        if (e.click_count > 1) return;
        act(w, a);
      })
      .child(icon(cx, icon_name, 12, pal.fg_faint));
}

// The activity of a listed conversation; idle when it is not listed.
api::AgentActivity conversation_activity(const Workbench& me, const std::string& id) {
  // A plain search over the listed conversations, where the first match wins.
  for (const auto& c : me.conversations()) {
    if (c.id == id) return c.activity;
  }
  return api::AgentActivity::Idle;
}

}  // namespace

// Builds the entries from the state of the pane at the moment of the call. Each action keeps
// copies of the ids and a weak handle to the workbench, because it runs after this function has
// returned and the references tab and pane may no longer hold.
std::vector<kit::MenuItem> split_menu_entries(const Workbench& me, const api::TabSummary& tab, const api::PaneSummary& pane,
                                              gui::WeakEntity<Workbench> self) {
  std::vector<kit::MenuItem> out;
  // Turns a function on the workbench into a menu callback. The weak handle lets a menu hold its
  // entries without keeping the workbench alive.
  auto with = [self](std::function<void(Workbench&, gui::Window&, gui::Context<Workbench>&)> f) {
    return [self, f](gui::Window& w, gui::App& cx) { self.update(cx, [&](Workbench& me2, gui::Context<Workbench>& c) { f(me2, w, c); }); };
  };
  const std::string tab_id = tab.id, pane_id = pane.id;
  // A preview tab gets no split entries and no separator after them, so its menu starts with the
  // mode or rename entry.
  if (!tab.preview) {
    struct Row {
      const char* label;
      const char* icon;
      api::SplitDirection direction;
      NewTabKind kind;
    };
    // The icon name also ends the entry's id, as in "split-menu-split-right" or "split-menu-plus".
    // Two rows with the same icon would therefore share an id.
    const Row rows[] = {{"Split right", "split-right", api::SplitDirection::Right, NewTabKind::Shell},
                        {"Split down", "split-down", api::SplitDirection::Down, NewTabKind::Shell},
                        {"New agent on the right", "plus", api::SplitDirection::Right, NewTabKind::Agent},
                        {"New chat on the right", "comment", api::SplitDirection::Right, NewTabKind::Chat}};
    for (const Row& r : rows) {
      if (r.kind == NewTabKind::Chat && !me.default_tool_offers_chat()) continue;
      // The row is captured by value because the array ends with this block. Its two char pointers
      // stay good since they point at string literals.
      out.push_back(kit::MenuItem::action(std::string("split-menu-") + r.icon, std::string(r.label),
                                          with([tab_id, pane_id, r](Workbench& wb, gui::Window& w, gui::Context<Workbench>& c) {
                                            wb.split_pane(tab_id, pane_id, r.direction, r.kind, w, c);
                                          }))
                        .with_icon(std::string(r.icon)));
    }
    out.push_back(kit::MenuItem::separator());
  }
  if (pane.conversation_id) {
    // The entry offers the mode the pane is not in: a pane in Chat gets "Open as terminal", and a
    // pane in any other mode gets "Open as chat".
    const bool to_chat = pane.mode != api::ConversationMode::Chat;
    const std::string conversation = *pane.conversation_id;
    out.push_back(kit::MenuItem::action("split-menu-mode", std::string(to_chat ? "Open as chat" : "Open as terminal"),
                                        with([conversation, to_chat](Workbench& wb, gui::Window& w, gui::Context<Workbench>& c) {
                                          // The activity is looked up when the entry is chosen,
                                          // not when the menu is built, so the warning fits an
                                          // agent that started or stopped while the menu was open.
                                          // A conversation that is no longer listed counts as
                                          // idle. The mode change is handed on as the step to
                                          // follow the question.
                                          wb.ask_then(w, c, restart_warning(conversation_activity(wb, conversation)),
                                                      [conversation, to_chat](Workbench& wb2, gui::Window& w2, gui::Context<Workbench>& c2) {
                                                        wb2.set_conversation_mode(conversation, to_chat, w2, c2);
                                                      });
                                        }))
                      .with_icon(std::string(to_chat ? "comment" : "terminal")));
  }
  // The rename dialog needs the number, name and ids, so the whole summaries are copied into the
  // action. The dialog then starts from the name as it was when the menu was built.
  api::TabSummary tab_copy = tab;
  api::PaneSummary pane_copy = pane;
  out.push_back(kit::MenuItem::action("split-menu-rename", "Rename\u2026",
                                      with([tab_copy, pane_copy](Workbench& wb, gui::Window& w, gui::Context<Workbench>& c) {
                                        rename_pane(wb, tab_copy, pane_copy, w, c.app());
                                      }))
                    .with_icon("pencil"));
  // Passing the menu's id selects the kind of copy entry that stays open to say "Copied". The id
  // must be the one open_pane_menu opens the menu under, or the entry can't find its menu to close
  // it.
  out.push_back(copy_item("split-menu-copy-id", "Copy ID", pane_id, pane_menu_id(pane_id)));
  // Offered just for a pane with neither a conversation nor a file.
  if (!pane.conversation_id && !pane.file)
    out.push_back(kit::MenuItem::action("split-menu-space", "Make this folder a space",
                                        with([tab_id, pane_id](Workbench& wb, gui::Window& w, gui::Context<Workbench>& c) {
                                          wb.pane_to_space(tab_id, pane_id, w, c);
                                        }))
                      .with_icon("space"));
  out.push_back(kit::MenuItem::separator());
  out.push_back(destructive_item("split-menu-close", "Close pane", "close",
                                 with([tab_id, pane_id](Workbench& wb, gui::Window& w, gui::Context<Workbench>& c) {
                                   wb.close_pane(tab_id, pane_id, w, c);
                                 })));
  return out;
}

// Lays out the waiting badge, if there is one, followed by the buttons. The full flag makes a
// difference on preview tabs alone: without it they stop after the badge, with it they also get
// the close button. pane_header passes true.
gui::AnyElement pane_controls(Workbench& me, const api::TabSummary& tab, const api::PaneSummary& pane, bool hovered,
                              bool full, const std::string& group, gui::Context<Workbench>& cx) {
  auto row = gui::div().id("pane-controls-" + pane.id).flex().flex_none().items_center().gap(zoomed(4));
  // A press here is the control's, not the pane's: focusing an agent's pane brings in its details
  // panel, which would move the control away from under the pointer before the release.
  row.on_mouse_down(gui::MouseButton::Left, [](const gui::MouseDownEvent&, gui::Window& w, gui::App&) { w.stop_propagation(); });
  auto self = cx.weak_entity();
  // Beside a waiting badge the buttons show only while the pane is hovered, in room kept for them
  // so that the badge stays where the pointer goes for it; a preview tab of one pane has no
  // buttons, but its agent's wait is still shown.
  const std::optional<api::InboxEntry> entry = pane_inbox_entry(pane, cx.app());
  if (entry) row.child(waiting_badge(*entry, pane.id, self, me.popup_open()));
  if (tab.preview && !full) return gui::AnyElement(std::move(row));
  const std::string tab_id = tab.id, pane_id = pane.id;
  auto with = [self](std::function<void(Workbench&, gui::Window&, gui::Context<Workbench>&)> f) {
    return [self, f](gui::Window& w, gui::App& a) { self.update(a, [&](Workbench& wb, gui::Context<Workbench>& c) { f(wb, w, c); }); };
  };
  auto buttons = gui::div().flex().items_center().gap(zoomed(4));
  // Two ways to hide the buttons, both by opacity so that their room stays in the layout. With no
  // badge, the style reacts to the pointer over the named group, which an enclosing element has to
  // declare under the same name. With a badge, the caller's hovered flag decides: false gives
  // opacity 0, true leaves the buttons visible.
  if (!entry) buttons.opacity(0).group_hover(group, [](gui::StyleRefinement& s) { s.opacity(1); });
  else if (!hovered) buttons.opacity(0);
  // Splitting is left out for a preview tab, as in the context menu, while closing is offered for
  // both kinds of tab.
  if (!tab.preview) {
    buttons.child(control_button("split-right-" + pane.id, "split-right", "Split right",
                                 with([tab_id, pane_id](Workbench& wb, gui::Window& w, gui::Context<Workbench>& c) {
                                   wb.split_pane(tab_id, pane_id, api::SplitDirection::Right, NewTabKind::Shell, w, c);
                                 }),
                                 cx.app()));
    buttons.child(control_button("split-down-" + pane.id, "split-down", "Split down",
                                 with([tab_id, pane_id](Workbench& wb, gui::Window& w, gui::Context<Workbench>& c) {
                                   wb.split_pane(tab_id, pane_id, api::SplitDirection::Down, NewTabKind::Shell, w, c);
                                 }),
                                 cx.app()));
  }
  buttons.child(control_button("close-pane-" + pane.id, "close", "Close pane",
                               with([tab_id, pane_id](Workbench& wb, gui::Window& w, gui::Context<Workbench>& c) {
                                 wb.close_pane(tab_id, pane_id, w, c);
                               }),
                               cx.app()));
  return gui::AnyElement(std::move(row.child(std::move(buttons))));
}

// Builds the row from left to right: leading icon, title block, focus dot, then the controls. The
// title block holds up to four parts, whose presence depends on the tab's naming and on what the
// pane has.
gui::AnyElement pane_header(Workbench& me, const api::TabSummary& tab, const api::PaneSummary& pane, bool hovered,
                            gui::Context<Workbench>& cx) {
  const auto& pal = theme::palette();
  const bool focused = me.focused_pane() == pane.id;
  // Icon and title share a colour in the focused pane. In the others the icon takes the faint
  // colour and the title the subtle one.
  const gui::Hsla text = focused ? pal.fg : pal.fg_faint;
  const gui::Hsla title_colour = focused ? pal.fg : pal.fg_subtle;
  auto self = cx.weak_entity();

  auto row = gui::div()
                 .id("pane-header-" + pane.id)
                 .w_full()
                 .flex()
                 .flex_none()
                 .items_center()
                 .pl(zoomed(8))
                 .pr(zoomed(8))
                 .gap(zoomed(6))
                 .h(zoomed(28))
                 .text_size(zoomed(12))
                 .text_color(text)
                 .cursor(gui::CursorStyle::OpenHand);
  row.child(leading_icon(me, pane, text, cx.app()));

  // An empty result means the pane has no label of its own to show, and its general label then
  // stands before the tool logo. Otherwise the label goes after the logo, and the number goes
  // before it when the naming is Both: pane 2 labelled "api" reads 2, logo, "api".
  const std::optional<std::string> own = tab_rows::pane_label(pane, tab.naming);
  // The side margins of -4 cancel the padding of 4, so the text stays in line while the hover
  // background reaches past it. The zero minimum width lets the block shrink below its text, which
  // the ellipsis on the label and subtitle needs.
  auto title = gui::div()
                   .id("pane-title-" + pane.id)
                   .flex()
                   .min_w(px(0))
                   .items_center()
                   .h(zoomed(20))
                   .pl(zoomed(4))
                   .pr(zoomed(4))
                   .gap(zoomed(6))
                   .ml(zoomed(-4))
                   .mr(zoomed(-4))
                   .rounded(zoomed(4))
                   .hover([h = pal.hover](gui::StyleRefinement& s) { s.bg(h); });
  if (!own) {
    title.child(gui::div().flex_none().font_weight(gui::FontWeight::Medium).text_color(title_colour).child(pane.label));
  } else if (tab.naming == api::TabNaming::Both) {
    title.child(gui::div().id("pane-number-" + pane.id).flex_none().text_color(pal.fg_faint).child(std::to_string(pane.number)));
  }
  if (pane.tool) {
    // With a known status the logo is drawn as a glyph that carries it, otherwise as the bare
    // logo.
    if (auto status = pane_status(me.conversations(), pane))
      title.child(entity_icon::glyph(tool_logo(*pane.tool, 12), gui::SharedString("pane-glyph-" + pane.id), *status));
    else
      title.child(tool_logo(*pane.tool, 12));
  }
  if (own)
    title.child(gui::div()
                    .id("pane-label-" + pane.id)
                    .min_w(px(0))
                    .overflow_hidden()
                    .whitespace_nowrap()
                    .text_ellipsis()
                    .font_weight(gui::FontWeight::Medium)
                    .text_color(title_colour)
                    .child(*own));
  // A pane with both a name and a title shows the title as a fainter second text. With Number
  // naming the title is left out.
  if (pane.name && pane.title && tab.naming != api::TabNaming::Number)
    title.child(gui::div()
                    .id("pane-subtitle-" + pane.id)
                    .min_w(px(0))
                    .overflow_hidden()
                    .whitespace_nowrap()
                    .text_ellipsis()
                    .text_color(pal.fg_faint)
                    .child(*pane.title));
  row.child(std::move(title));
  // The radius is far larger than the 4 px square, which makes it a round dot.
  if (focused) row.child(gui::div().id("pane-focus-" + pane.id).size(zoomed(4)).flex_none().rounded(px(9999)).bg(pal.accent));
  // The automatic left margin takes up all the free width and so pushes the controls to the right
  // edge. The last string is the hover group the buttons listen to, so it must change together
  // with the group name on the pane.
  row.child(gui::div().ml(gui::auto_length()).flex().flex_none().child(pane_controls(me, tab, pane, hovered, true, "pane-" + pane.id, cx)));

  // The click handler outlives this call, so it gets copies instead of the references.
  const api::TabSummary tab_copy = tab;
  const api::PaneSummary pane_copy = pane;
  row.on_click([self, tab_copy, pane_copy](const gui::ClickEvent& e, gui::Window& w, gui::App& a) {
    // Exactly two clicks open the dialog. A third quick click counts as 3 and is ignored, so it
    // does not ask for a second prompt.
    if (e.keyboard || e.click_count() != 2) return;
    self.update(a, [&](Workbench& wb, gui::Context<Workbench>& c) { rename_pane(wb, tab_copy, pane_copy, w, c.app()); });
  });
  return gui::AnyElement(std::move(row));
}

// The single source of the menu's id, shared by the opening of the menu and its copy entry.
std::string pane_menu_id(const std::string& pane) { return "context-menu-pane." + pane; }

// The entries are built afresh for each opening, so they show the pane as it is now.
void open_pane_menu(Workbench& me, const api::TabSummary& tab, const api::PaneSummary& pane, gui::Point<gui::Pixels> at,
                    gui::Window& w, gui::Context<Workbench>& cx) {
  kit::open_menu(pane_menu_id(pane.id), split_menu_entries(me, tab, pane, cx.weak_entity()), at, w, cx.app());
}

// Both ids are percent-encoded because they become segments of a request path, where a reserved
// character would otherwise change which path is meant.
void rename_pane(const Workbench& me, const api::TabSummary& tab, const api::PaneSummary& pane, gui::Window& w, gui::App& cx) {
  const std::string path = "/api/tabs/" + api::percent_encode(tab.id) + "/panes/" + api::percent_encode(pane.id);
  // A refused name keeps the prompt open with the user's text and why, to be fixed and sent again.
  auto submit = [send = rename_submit(me.api_client(), path)](std::string text) -> api::Result<void> {
    auto r = send(std::move(text));
    if (r) return {};
    // The user's text is made from the failure as it arrived and then replaces its message. The
    // failure's other fields go back to the prompt unchanged.
    api::Failure f = r.take_error();
    f.message = api::failure_text("Pane name not saved", f);
    return f;
  };
  // The field starts with the pane's own name, or empty if it has none, and the placeholder shows
  // what an empty name leads to. An unnamed pane 3 thus opens with an empty field and a "3" behind
  // it.
  auto prompt = dialogs::PromptOptions::make("Rename pane", std::move(submit))
                    .with_placeholder(gui::SharedString(std::to_string(pane.number)))
                    .with_value(gui::SharedString(pane.name.value_or("")))
                    .with_confirm_label("Rename")
                    .with_hint("Leave it empty to show its number again.");
  dialogs::open_prompt(std::move(prompt), w, cx);
}

}  // namespace views::workbench
