// The tab bar: one chip per tab, the new-tab button, and the drag rules of the strip.
#include "kit/menu.h"
#include "views/workbench/workbench.h"
#include "views/workbench/menus.h"
#include "views/workbench/status.h"
#include "views/ui/entity_icons.h"
#include "views/ui/rows.h"
#include "views/workbench/details.h"
#include "views/workbench/view.h"

namespace views::workbench {

namespace {

using gui::px;
using Hint = workbench_drops::TabDropHint;

// The status badge of a chip, or none.
std::optional<StatusMark> chip_status(const Workbench& me, const api::TabSummary& tab) {
  // No activity means no badge at all, which differs from the Idle mark an idle tab can still get
  // at the end.
  if (!tab.activity) return std::nullopt;
  if (*tab.activity == api::AgentActivity::Idle) {
    // An idle agent may still be waiting for something. One queued pane outweighs the others: with
    // one pane Queued and one waiting on another kind the mark is Queued, without the queued one
    // it is Background. Waits of kind Other do not count.
    bool any = false, queued = false;
    for (const auto& p : tab.panes) {
      if (p.activity != api::AgentActivity::Idle || !p.waiting || p.waiting->kind == api::WaitingKind::Other) continue;
      any = true;
      queued = queued || p.waiting->kind == api::WaitingKind::Queued;
    }
    if (any) return queued ? StatusMark::Queued : StatusMark::Background;
  }
  // Done needs every pane that reports an activity to have a finished, unseen conversation. Of two
  // agent panes with one already seen, the tab falls back to its plain activity mark, and so does
  // a pane with an activity but no conversation id. `agents` keeps a tab without such panes from
  // passing as done.
  bool agents = false, done = true;
  for (const auto& p : tab.panes) {
    if (!p.activity) continue;
    agents = true;
    done = done && conversation_done_not_seen(me.conversations(), p.conversation_id);
  }
  if (agents && done) return StatusMark::Done;
  return activity_mark(*tab.activity);
}

// Puts the separator before a part only once there is text, so {"a", "b"} gives "a · b" and an
// empty first part leaves no separator at the front.
std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) {
    if (!out.empty()) out += " \u00b7 ";
    out += p;
  }
  return out;
}

// Declared ahead because the chip's right press calls it; the body stands in the second unnamed
// namespace below, which is the same one within this source.
void open_tab_menu(Workbench& me, const api::TabSummary& tab, gui::Point<gui::Pixels> at, gui::Window& w,
                   gui::Context<Workbench>& cx);

}  // namespace

// The one id under which a tab's menu is opened, drawn by its chip and looked up to hold back the
// tooltip. These uses must agree, or the menu would open without its chip drawing it.
std::string tab_menu_id(const std::string& tab) { return "context-menu-tab." + tab; }

// Gives one label per pane, in pane order: a file's name, the space's path for a plain shell, and
// the title for an agent, or "Agent" while it has none.
std::vector<std::string> pane_labels(const std::vector<api::PaneSummary>& panes, const Workbench& me) {
  std::vector<std::string> out;
  for (const auto& p : panes) {
    if (p.file) out.push_back(p.file->name);
    else if (!p.conversation_id && !p.tool) out.push_back(me.space().path);
    else out.push_back(p.title.value_or("Agent"));
  }
  return out;
}

// Builds one chip from the current summary. The handlers run later, when the tab list may have
// changed, so they capture the tab's id and a weak handle to the workbench, never the `tab`
// reference. `index` must be the tab's place in me.tabs(), since the drop hint and the recorded
// chip bounds are both read by it. The group name "tab-{id}" lets the badge's ring and the close
// control react to a hover anywhere on the chip.
gui::AnyElement tab_element(Workbench& me, const api::TabSummary& tab, std::size_t index, gui::Window&,
                            gui::Context<Workbench>& cx) {
  const auto& pal = theme::palette();
  auto self = cx.weak_entity();
  const bool active = me.active_tab() == tab.id;
  // Two separate drop marks: the workbench's drop target is matched by tab id, the tab drop hint
  // by position. Either one gives the chip the accent colour, ahead of its active look.
  const bool target = me.tab_drop_target() == tab.id;
  const auto& hint = me.tab_drop_hint();
  const bool onto = hint && hint->kind == Hint::Kind::OnTab && hint->index == index;
  const std::string id = tab.id;

  auto chip = gui::div()
                  .id("tab." + id)
                  .group("tab-" + id)
                  .relative_()
                  .flex()
                  .flex_none()
                  .items_center()
                  .rounded(zoomed(6))
                  .h(zoomed(28))
                  .max_w(zoomed(224))
                  .pl(zoomed(10))
                  .pr(zoomed(6))
                  .text_size(zoomed(12))
                  .font_weight(gui::FontWeight::Medium)
                  .cursor_pointer();
  if (target || onto) chip.bg(pal.accent.opacity(0.18f)).text_color(pal.fg);
  else if (active) chip.bg(pal.control_active).text_color(pal.fg);
  else chip.text_color(pal.fg_subtle).hover([p = pal](gui::StyleRefinement& s) { s.bg(p.hover).text_color(p.fg_muted); });

  // Kind icon and status badge.
  const gui::Hsla icon_colour = active ? pal.fg : pal.fg_subtle;
  auto badged = gui::div().id("tab-icon-" + id).relative_().flex().flex_none();
  // The order of the tests decides: two or more panes get the split icon whatever they hold, and a
  // single pane's tool goes before its file. A tab with no panes ends up with the terminal icon,
  // so panes[0] is never read on an empty list.
  if (tab.panes.size() >= 2) badged.child(icon(cx.app(), "split-right", 14, icon_colour));
  else if (tab.panes.size() == 1 && tab.panes[0].tool) badged.child(tool_logo(*tab.panes[0].tool, 14));
  else if (tab.panes.size() == 1 && tab.panes[0].file) badged.child(gui::AnyElement(ui::file_icon(tab.panes[0].file->name, zoomed(14).value)));
  else badged.child(icon(cx.app(), "terminal", 14, icon_colour));
  if (auto mark = chip_status(me, tab)) {
    // The ring takes the chip's background, hovered too, so that it reads as a cut-out.
    auto ring = gui::div().absolute().right(zoomed(-2)).bottom(zoomed(-2)).rounded(px(9999)).p(px(1));
    if (active) ring.bg(pal.control_active);
    else ring.bg(pal.panel).group_hover("tab-" + id, [h = pal.hover](gui::StyleRefinement& s) { s.bg(h); });
    badged.child(std::move(ring.child(status_dot("tab-status-" + id + "-", *mark, 9))));
  }

  // A number label keeps 18 units free on its right, and the chip's own padding adds 6, which
  // makes 24. The close control reaches 4 + 16 + 2 = 22 units in from the chip's edge, so it
  // appears beside the number and not over it. Other labels keep only 4 and are covered.
  auto content = gui::div()
                     .flex()
                     .min_w(px(0))
                     .items_center()
                     .py(gui::rems(0.25f))
                     .gap(zoomed(6))
                     .pr(zoomed(tab.label_source == api::LabelSource::Number ? 18 : 4));
  // A one-agent tab's glyph tells the agent's status on hover.
  std::optional<agent_status::AgentSummary> glyph_status;
  if (tab.panes.size() == 1 && tab.panes[0].tool) glyph_status = pane_status(me.conversations(), tab.panes[0]);
  // `badged` is moved into exactly one of the two branches, so it must not be used after this
  // point.
  if (glyph_status) content.child(entity_icon::glyph(gui::AnyElement(std::move(badged)), gui::SharedString("glyph.tab." + id), *glyph_status));
  else content.child(std::move(badged));
  if (tab.label_source == api::LabelSource::Number) {
    content.child(gui::div().id("tab-label-" + id).flex_none().child(tab.label));
  } else {
    const bool one_tool = tab.panes.size() == 1 && tab.panes[0].tool;
    // The number goes in front of the label only when the naming asks for both, and then only for
    // a label from the agent or for a given name on a tab with a single tool pane. A named tab
    // with two panes shows just its name.
    if (tab.naming == api::TabNaming::Both &&
        (tab.label_source == api::LabelSource::Agent || (tab.label_source == api::LabelSource::Name && one_tool)))
      content.child(gui::div().id("tab-number-" + id).flex_none().text_color(pal.fg_faint).child(std::to_string(tab.number)));
    auto label = gui::div().id("tab-label-" + id).overflow_hidden().whitespace_nowrap().text_ellipsis().child(tab.label);
    if (tab.preview) label.italic();
    content.child(std::move(label));
  }
  if (me.tab_has_unsaved(tab))
    content.child(gui::div().id("tab-unsaved-" + id).size(zoomed(6)).flex_none().rounded(px(9999)).bg(pal.fg_muted));
  chip.child(std::move(content));

  // Close control, shown while the chip is hovered.
  const gui::Hsla control_bg = active ? pal.control_active : pal.hover;
  // Placed absolutely and hidden through its opacity, so showing it on hover does not change the
  // chip's width or shift its neighbours.
  auto close = gui::div()
                   .id("close-tab-" + id)
                   .absolute()
                   .top(px(0))
                   .bottom(px(0))
                   .right(zoomed(4))
                   .pl(zoomed(2))
                   .flex()
                   .items_center()
                   .bg(control_bg)
                   .opacity(0)
                   .group_hover("tab-" + id, [](gui::StyleRefinement& s) { s.opacity(1); });
  // A cut label fades out under the control; a number stands whole in the room kept beside it,
  // where a fade would all but hide it.
  if (tab.label_source != api::LabelSource::Number)
    close.child(gui::div()
                    .absolute()
                    .top(px(0))
                    .bottom(px(0))
                    .left(zoomed(-16))
                    .w(zoomed(16))
                    .bg(gui::linear_gradient(90, control_bg.opacity(0), control_bg)));
  chip.child(close
                 .child(gui::div()
                            .id("close-tab-button-" + id)
                            .size(zoomed(16))
                            .rounded(zoomed(4))
                            .flex()
                            .items_center()
                            .justify_center()
                            .cursor_pointer()
                            .hover([h = pal.hover](gui::StyleRefinement& s) { s.bg(h); })
                            .tooltip_text("Close tab")
                            .on_click(gui::listener(self, [id](Workbench& wb, const gui::ClickEvent&, gui::Window& w,
                                                               gui::Context<Workbench>& c) {
                              // Without this the click would go on to the chip's own handler,
                              // which would select the tab that is being closed.
                              w.stop_propagation();
                              wb.close_tab(id, w, c);
                            }))
                            .child(icon(cx.app(), "tab-close", 12, pal.fg_faint))));

  // Insertion marker of a tab dragged into a gap beside this chip.
  if (hint && hint->kind == Hint::Kind::InsertAt) {
    // Gaps are numbered 0 to count, and each is drawn by the chip to its right. The last gap has
    // no such chip, so the last chip draws it on its far side: with 3 tabs, index 1 shows "before"
    // on chip 1, and index 3 shows "after" on chip 2.
    const std::size_t count = me.tabs().size();
    auto bar = [&](const char* which) {
      return gui::div().id(std::string("tab-insert-") + which + "-" + id).absolute().top(zoomed(4)).bottom(zoomed(4)).w(zoomed(2)).bg(pal.accent);
    };
    if (hint->index == index) chip.child(bar("before").left(zoomed(-3)));
    else if (index + 1 == count && hint->index == count) chip.child(bar("after").right(zoomed(-3)));
  }

  // No hint while the chip's own menu or a workbench menu is open: it would cover the menu.
  if (!me.popup_open() && !kit::open_menu_of(gui::SharedString(tab_menu_id(id)), cx.app()))
    chip.tooltip_text(joined(pane_labels(tab.panes, me)));
  // Taken when the chip is drawn, so a double click acts on the preview state that was on screen.
  const bool preview = tab.preview;
  chip.on_click(gui::listener(self, [id, preview](Workbench& wb, const gui::ClickEvent& e, gui::Window& w, gui::Context<Workbench>& c) {
    // The first click of a double click arrives here with a count of 1 and selects the tab; the
    // second then keeps a preview tab or opens the rename dialog for any other. A third quick
    // click only selects again.
    if (e.click_count() != 2) {
      wb.select_tab(id, std::nullopt, c);
      return;
    }
    if (preview) {
      wb.pin_tab(id, w, c);
    } else if (const api::TabSummary* t = wb.find_tab(id)) {
      rename_tab(wb, *t, w, c);
    }
  }));
  // Like a pane, a chip closes on the middle button's press.
  chip.on_mouse_down(gui::MouseButton::Middle, gui::listener(self, [id](Workbench& wb, const gui::MouseDownEvent&, gui::Window& w,
                                                                        gui::Context<Workbench>& c) {
    w.stop_propagation();
    wb.close_tab(id, w, c);
  }));
  chip.on_mouse_down(gui::MouseButton::Right, gui::listener(self, [id](Workbench& wb, const gui::MouseDownEvent& e, gui::Window& w,
                                                                       gui::Context<Workbench>& c) {
    if (const api::TabSummary* t = wb.find_tab(id)) {
      w.stop_propagation();
      // Hands over a copy of the summary, since `t` points at the workbench's own record and
      // should not have to stay valid while the menu is being opened. The press is stopped only
      // when the tab still exists.
      open_tab_menu(wb, api::TabSummary(*t), e.position, w, c);
    }
  }));
  // The chip draws its own menu while it is open.
  chip.child(kit::open_menu_layer(cx.app(), gui::SharedString(tab_menu_id(id))));
  // Only the active tab carries a focused pane in its drag data; for any other tab the field stays
  // empty.
  std::optional<std::string> focused = active ? me.focused_pane() : std::nullopt;
  chip.on_drag<TabDrag>(TabDrag{id, me.space().id, focused, tab.label},
                        [](const TabDrag& d, gui::Point<gui::Pixels>, gui::Window&, gui::App& a) { return tab_ghost(a, d.label); });
  // Shared with the probe at the end of this function: the probe writes each chip's visible
  // bounds, and the drag handler reads them later. Until an entry exists for this index, the
  // chip's full bounds stand in.
  auto cells = me.tab_chip_bounds();
  chip.on_drag_move<PaneDrag>(gui::listener(self, [id, cells, index](Workbench& wb, const gui::DragMoveEvent& e, gui::Window&,
                                                                     gui::Context<Workbench>& c) {
    // Only the part of the chip the strip shows takes the pane.
    const auto shown = index < cells->size() ? (*cells)[index] : e.bounds;
    wb.pane_drag_over_chip(id, e.drag<PaneDrag>().tab, shown, e.position, c);
  }));
  chip.on_drop<PaneDrag>(gui::listener(self, [id](Workbench& wb, const PaneDrag& d, gui::Window& w, gui::Context<Workbench>& c) {
    // The target is read before the drop is carried out. When this chip is the target, the drop
    // stops here so that the bar's handler does not treat the same pane a second time, and the
    // bar's highlight has to be cleared here as well. Otherwise the event goes on to the bar after
    // the chip's call.
    if (wb.tab_drop_target() == id) {
      w.stop_propagation();
      wb.set_strip_detach_hover(false);
    }
    wb.drop_pane_on_chip(id, d.tab, d.pane, w, c);
  }));

  // The part of the chip the strip shows: a chip scrolled or cut off at the strip's end reaches on
  // under the new-tab button, where a drop must not land on a tab out of sight.
  chip.child(gui::AnyElement(gui::probe([cells, index](gui::Bounds<gui::Pixels> b, gui::Window& w, gui::App&) {
                               // Guards the write below, should the vector be shorter than this
                               // index when the probe runs.
                               if (cells->size() <= index) cells->resize(index + 1);
                               const auto mask = w.content_mask().bounds;
                               const float s = w.scale_factor();
                               // The content mask is in device pixels while `b` is in logical
                               // ones, hence the division. At scale 2 a mask from 0 to 800 becomes
                               // 0 to 400, and a chip lying from 380 to 480 is recorded as 380 to
                               // 400.
                               const gui::Bounds<gui::Pixels> clip{{px(mask.origin.x / s), px(mask.origin.y / s)},
                                                                   {px(mask.size.width / s), px(mask.size.height / s)}};
                               (*cells)[index] = b.intersect(clip);
                             })
                                 .absolute()
                                 .inset(px(0))));
  return gui::AnyElement(std::move(chip));
}

// Lays out the strip from left to right: the scrolling chips, the new-tab button and, where there
// is one, the details toggle. It also writes to the workbench while drawing: it resizes the chip
// bounds and updates the scroll position and the key of what was last revealed.
gui::AnyElement tab_bar(Workbench& me, gui::Window& w, gui::Context<Workbench>& cx) {
  const auto& pal = theme::palette();
  auto self = cx.weak_entity();
  // The whole bar lights up only while no chip is the target, so just one drop place is marked at
  // a time.
  const bool highlight = me.strip_detach_hover() && !me.tab_drop_target();
  // Drops the bounds left over from closed tabs before the chips are built, so the vector has one
  // entry per tab.
  me.tab_chip_bounds()->resize(me.tabs().size());

  auto bar = gui::div()
                 .id("tab-bar")
                 .flex()
                 .flex_none()
                 .items_center()
                 .h(zoomed(45))
                 .gap(gui::rems(0.25f))
                 .pl(zoomed(8))
                 .pr(zoomed(8))
                 .border_b(px(1))
                 .border_color(pal.line);
  if (highlight) bar.bg(pal.accent.opacity(0.08f));
  bar.on_drag_move<TabDrag>(gui::listener(self, [](Workbench& wb, const gui::DragMoveEvent& e, gui::Window&, gui::Context<Workbench>& c) {
    wb.tab_drag_over_bar(e.drag<TabDrag>().tab, e.bounds, e.position, c);
  }));
  bar.on_drag_move<PaneDrag>(gui::listener(self, [](Workbench& wb, const gui::DragMoveEvent& e, gui::Window&, gui::Context<Workbench>& c) {
    wb.pane_drag_over_bar(e.drag<PaneDrag>().tab, e.bounds, e.position, c);
  }));
  bar.on_drop<TabDrag>(gui::listener(self, [](Workbench& wb, const TabDrag& d, gui::Window& w, gui::Context<Workbench>& c) {
    // The drop hands over only the drag data, so the place in the strip comes from the window's
    // mouse position.
    wb.drop_tab_on_bar(d.tab, w.mouse_position(), w, c);
  }));
  bar.on_drop<PaneDrag>(gui::listener(self, [](Workbench& wb, const PaneDrag& d, gui::Window& w, gui::Context<Workbench>& c) {
    wb.drop_pane_on_tab_bar(d.tab, d.pane, w, c);
  }));

  if (!me.tabs().empty()) {
    // The active tab is brought into view when it changes (by key, from the sidebar, by a drop), and
    // the last tab while a dragged tab would land after it, so its marker shows.
    const auto& tabs_list = me.tabs();
    const auto& hint = me.tab_drop_hint();
    std::optional<std::size_t> reveal;
    bool to_end = false;
    // Names what should be in view. The strip scrolls only when the key changes, so a redraw does
    // not undo the user's own scrolling. The index is part of it: a tab "a" moved from 0 to 3
    // changes "a\n0" to "a\n3" and is revealed again. The leading newline keeps the end marker's
    // key apart from a tab's.
    std::string key;
    if (hint && hint->kind == Hint::Kind::InsertAt && hint->index == tabs_list.size()) {
      to_end = true;
      key = "\n" + tabs_list.back().id;
    } else if (me.active_tab()) {
      for (std::size_t i = 0; i < tabs_list.size(); ++i) {
        if (tabs_list[i].id != *me.active_tab()) continue;
        reveal = i;
        key = tabs_list[i].id + "\n" + std::to_string(i);
      }
    }
    if (key != me.tab_strip_revealed()) {
      // Stored even when it is empty. Once a drag past the end is over, the key goes back to the
      // active tab's, which brings that tab into view again.
      me.tab_strip_revealed() = key;
      // Taken up when the strip is next laid out, with its chips where they are then.
      if (reveal) me.tab_scroll().s_->pending_child = *reveal;
      // The marker sits past the last chip, in the strip's end padding: all the way, which the
      // strip's layout holds to its end.
      if (to_end) me.tab_scroll().set_offset({px(1e9f), me.tab_scroll().offset().y});
    }
    // The negative margins cancel the padding, so the chips stay in place while the clipped area
    // grows by 4 units on each side. That leaves room for an insertion marker, which lies 3 to 1
    // units outside its chip and would otherwise be cut off at the strip's ends.
    auto tabs = gui::div().id("tabs").flex().items_center().gap(gui::rems(0.25f)).ml(zoomed(-4)).mr(zoomed(-4)).pl(zoomed(4)).pr(zoomed(4))
                    .min_w(px(0)).overflow_x_scroll().track_scroll(me.tab_scroll());
    for (std::size_t i = 0; i < me.tabs().size(); ++i) tabs.child(tab_element(me, me.tabs()[i], i, w, cx));
    bar.child(std::move(tabs));
  }

  auto cell = me.new_tab_button_bounds();
  auto open_tab = gui::div()
                      .id("open-tab")
                      .size(zoomed(28))
                      .flex()
                      .flex_none()
                      .items_center()
                      .justify_center()
                      .rounded(px(9999))
                      .cursor_pointer()
                      .child(icon(cx.app(), "plus", 14, pal.fg_muted))
                      .child(gui::AnyElement(gui::probe([cell](gui::Bounds<gui::Pixels> b, gui::Window&, gui::App&) { *cell = b; })
                                                 .absolute()
                                                 .inset(px(0))));
  // Its hint would cover the menu it opened.
  if (!me.popup_open()) open_tab.tooltip_text("Open a tab");
  // The drop highlight goes before the open menu's look, and the hover style is set only when
  // neither applies, so hovering does not replace them.
  if (highlight) open_tab.bg(pal.accent.opacity(0.15f));
  else if (me.popup_open()) open_tab.bg(pal.control_active);
  else open_tab.hover([c = pal.control_active](gui::StyleRefinement& s) { s.bg(c); });
  open_tab.on_click(gui::listener(self, [](Workbench& wb, const gui::ClickEvent& e, gui::Window& w, gui::Context<Workbench>& c) {
    // The second click of a double click would close the menu its first click opened.
    if (e.click_count() >= 2 && wb.popup_open()) return;
    wb.toggle_new_menu(w, c);
  }));
  bar.child(std::move(open_tab));
  if (auto toggle = details_toggle(me, cx)) bar.child(std::move(*toggle));
  return gui::AnyElement(std::move(bar));
}

namespace {

// Builds the menu's actions around the tab's id and a weak handle, because they run after this
// function has returned and the tab may have gone by then.
void open_tab_menu(Workbench& me, const api::TabSummary& tab, gui::Point<gui::Pixels> at, gui::Window& w,
                   gui::Context<Workbench>& cx) {
  auto self = cx.weak_entity();
  // Turns a function on the workbench into a menu action. `f` is captured by copy, as the action
  // outlives this call; the inner lambda can take references because it is used only during the
  // update.
  auto with = [self](std::function<void(Workbench&, gui::Window&, gui::Context<Workbench>&)> f) {
    return [self, f](gui::Window& win, gui::App& a) { self.update(a, [&](Workbench& wb, gui::Context<Workbench>& c) { f(wb, win, c); }); };
  };
  // A split targets the focused pane when it belongs to this tab, else the tab's first pane.
  std::optional<std::string> pane;
  // The focused pane is compared with the tab's own panes and is used only when found there.
  if (me.active_tab() == tab.id && me.focused_pane()) {
    for (const auto& p : tab.panes) {
      if (p.id == *me.focused_pane()) pane = p.id;
    }
  }
  // A tab without panes leaves `pane` empty, and the split action then stays unset.
  if (!pane && !tab.panes.empty()) pane = tab.panes.front().id;
  const std::string id = tab.id;
  TabMenuActions actions;
  actions.keep = with([id](Workbench& wb, gui::Window& win, gui::Context<Workbench>& c) { wb.pin_tab(id, win, c); });
  actions.rename = with([id](Workbench& wb, gui::Window& win, gui::Context<Workbench>& c) {
    // Looks the tab up again when the entry is chosen; if it was closed while the menu was open,
    // nothing happens.
    if (const api::TabSummary* t = wb.find_tab(id)) rename_tab(wb, *t, win, c);
  });
  actions.close = with([id](Workbench& wb, gui::Window& win, gui::Context<Workbench>& c) { wb.close_tab(id, win, c); });
  if (pane) {
    const std::string p = *pane;
    // Fixes the tab and pane when the menu opens, so a later change of focus does not redirect the
    // split. The new pane is asked for as a shell.
    actions.split = [self, id, p](api::SplitDirection d, gui::Window& win, gui::App& a) {
      self.update(a, [&](Workbench& wb, gui::Context<Workbench>& c) { wb.split_pane(id, p, d, NewTabKind::Shell, win, c); });
    };
  }
  // Must equal the id passed to open_menu below, so that the "Copy ID" entry finds its own open
  // menu.
  actions.menu = tab_menu_id(tab.id);
  kit::open_menu(tab_menu_id(tab.id), tab_context_menu(tab, false, std::move(actions)), at, w, cx.app());
}

}  // namespace

}  // namespace views::workbench
