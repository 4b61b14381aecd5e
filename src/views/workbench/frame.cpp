// The workbench page: the header with the crumb trail, the tab bar, and the main area (the canvas,
// the load error, the pane grid of the active tab or the empty state). The open menu floats above.
#include <cmath>

#include "kit/controls.h"
#include "views/menu/menu.h"
#include "views/ui/buttons.h"
#include "views/ui/icons.h"
#include "state/lookups.h"
#include "views/ui/entity_icons.h"
#include "views/ui/page_header.h"
#include "views/ui/page_link.h"
#include "views/ui/placeholders.h"
#include "views/ui/segmented.h"
#include "views/ui/status.h"
#include "views/workbench/workbench.h"
#include "views/terminal/pool.h"
#include "views/workbench/details.h"
#include "views/workbench/menus.h"
#include "views/workbench/pane_views.h"
#include "views/workbench/status.h"
#include "views/workbench/view.h"
#include "views/workbench/listeners.h"

namespace views::workbench {

namespace {

using gui::px;

struct Crumb {
  std::string label;
  CanvasEvent target;
  enum class Icon { None, Branch, Entity } icon = Icon::None;
  std::string icon_key;  // the space whose cached icon an Entity crumb shows
};

// How the root of the trail reads: the space alone (no branch known), the space then its branch,
// or, for a linked worktree, which is about its branch, the branch alone.
int trail_style(const api::SpaceSummary& space) {
  if (!space.git || !space.git->branch) return 0;
  return space.git->linked_worktree ? 2 : 1;
}

std::vector<Crumb> crumbs(const Workbench& me, const api::TabSummary* tab) {
  std::vector<Crumb> out;
  for (const auto& a : me.space_path()) out.push_back({a.name, canvas_event::OpenSpace{a.id}, Crumb::Icon::Entity, a.id});
  const api::SpaceSummary& space = me.space();
  const std::optional<std::string> branch = space.git ? space.git->branch : std::nullopt;
  switch (trail_style(space)) {
    case 0: out.push_back({space.name, canvas_event::OpenCanvas{}, Crumb::Icon::Entity, space.id}); break;
    case 1:
      out.push_back({space.name, canvas_event::OpenCanvas{}, Crumb::Icon::Entity, space.id});
      out.push_back({*branch, canvas_event::OpenCanvas{}, Crumb::Icon::Branch, {}});
      break;
    default: out.push_back({branch.value_or(space.name), canvas_event::OpenCanvas{}, Crumb::Icon::Branch, {}}); break;
  }
  if (tab && !me.canvas_shown()) {
    out.push_back({tab->label, canvas_event::ShowTab{tab->id}, Crumb::Icon::None, {}});
    if (me.focused_pane() && tab->panes.size() >= 2) {
      for (const auto& p : tab->panes) {
        if (p.id == *me.focused_pane()) out.push_back({p.label, canvas_event::ShowPane{tab->id, p.id}, Crumb::Icon::None, {}});
      }
    }
  }
  return out;
}

// The page a crumb stands for, opened elsewhere from its link.
state::SavedPage crumb_page(const Workbench& me, const CanvasEvent& target) {
  return std::visit(
      [&](const auto& t) -> state::SavedPage {
        using T = std::decay_t<decltype(t)>;
        if constexpr (std::is_same_v<T, canvas_event::OpenSpace>) return state::saved::Space{t.id, std::nullopt, std::nullopt};
        else if constexpr (std::is_same_v<T, canvas_event::ShowTab>) return state::saved::Space{me.space().id, t.tab, std::nullopt};
        else if constexpr (std::is_same_v<T, canvas_event::ShowPane>) return state::saved::Space{me.space().id, t.tab, t.pane};
        else return state::saved::Space{me.space().id, std::nullopt, std::nullopt};
      },
      target);
}

std::optional<gui::AnyElement> crumb_icon(const Crumb& c, const theme::ThemePalette& pal, gui::App& cx) {
  if (c.icon == Crumb::Icon::Branch) return icon(cx, "branch", 14, pal.fg_muted);
  if (c.icon == Crumb::Icon::Entity) {
    auto cached = entity_icon::cached_icon(c.icon_key);
    if (cached && cached->appearance)
      return entity_icon::icon_element({*cached->appearance, cached->name, nullptr, entity_icon::EntityIconKind::Space},
                                       zoomed(14).value);
  }
  return std::nullopt;
}

gui::AnyElement trail(const Workbench& me, const api::TabSummary* tab, gui::Context<Workbench>& cx) {
  const auto& pal = theme::palette();
  auto self = cx.weak_entity();
  auto list = crumbs(me, tab);
  const std::size_t last = list.size() - 1;
  // The current place stays readable longest: the crumbs between the first and the last cut their
  // labels first, down to their first character and "…", then the first crumb, then the last;
  // the row clips what even that cannot fit from its start.
  auto one = [&](std::size_t i) {
    const bool end = i == last;
    auto row = gui::div().flex().items_center().gap(zoomed(6)).flex_grow(0).flex_basis(gui::auto_length());
    gui::Pixels keeps = ui::cut_label_min(cx.app(), list[i].label, zoomed(13).value, gui::FontWeight::Medium);
    if (i > 0) {
      row.child(icon(cx.app(), "chevron", 14, pal.fg_faint));
      keeps += zoomed(20);
    }
    if (auto shown = crumb_icon(list[i], pal, cx.app())) {
      row.child(std::move(*shown));
      keeps += zoomed(20);
    }
    // Shrink factors of three tiers: each takes the whole shortfall before the next one gives any.
    row.min_w(keeps).flex_shrink(end ? 1.f : i == 0 ? 1e10f : ui::kGivesWayFirst);
    const std::string id = "crumb-" + std::to_string(i);
    auto label = gui::div()
                     .id(gui::SharedString(id))
                     .cursor_pointer()
                     .min_w(px(0))
                     .overflow_hidden()
                     .whitespace_nowrap()
                     .text_ellipsis()
                     .child(list[i].label);
    if (end) label.text_color(pal.fg);
    else label.text_color(pal.fg_muted).hover([c = pal.fg](gui::StyleRefinement& s) { s.text_color(c); });
    auto click = std::make_shared<const std::function<void(gui::Window&, gui::App&)>>(
        [self, target = list[i].target](gui::Window&, gui::App& a) {
          self.update(a, [&](Workbench& wb, gui::Context<Workbench>& c) { wb.on_canvas_event(target, c); });
        });
    row.child(page_link::host(cx.app(), gui::SharedString(id), std::move(label), crumb_page(me, list[i].target),
                              gui::SharedString(list[i].label), std::move(click)));
    return gui::AnyElement(std::move(row));
  };
  auto out = gui::div().id("crumbs").flex().items_center().justify_end().gap(zoomed(6)).min_w(px(0)).overflow_hidden()
                 .font_weight(gui::FontWeight::Medium);
  for (std::size_t i = 0; i <= last; ++i) out.child(one(i));
  return gui::AnyElement(std::move(out));
}

// The activity of a listed conversation, if it is listed.
const api::ConversationSummary* listed(const Workbench& me, const std::string& id) {
  for (const auto& c : me.conversations()) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

// The header's width, at 100 %, below which its controls give room up to the trail.
constexpr float kFullHeaderWidth = 640;
// Below this, at 100 %, the trail keeps the room the linked documents' chip would take.
constexpr float kTrailFirstWidth = 480;
bool narrow_header(const Workbench& me) { return me.row_width() > 0 && me.row_width() < zoomed(kFullHeaderWidth).value; }

gui::AnyElement restart_button(const Workbench& me, const api::TabSummary* tab, gui::Context<Workbench>& cx) {
  if (!tab || !me.focused_pane()) return gui::AnyElement(gui::div());
  const api::PaneSummary* pane = nullptr;
  for (const auto& p : tab->panes) {
    if (p.id == *me.focused_pane()) pane = &p;
  }
  if (!pane) return gui::AnyElement(gui::div());
  auto self = cx.weak_entity();
  // In a narrow workbench the button gives its label up to the trail; its tooltip still says it.
  const gui::SharedString label = narrow_header(me) ? gui::SharedString() : gui::SharedString("Restart");
  // A conversation the workbench does not list falls back to the pane's terminal agent, if any.
  if (const api::ConversationSummary* c = pane->conversation_id ? listed(me, *pane->conversation_id) : nullptr) {
    const std::string id = c->id;
    return ui::button("restart-agent", "restart", label, ui::ButtonStyle::Outlined)
        .tooltip_text("Restart the agent on this same session, to load new MCP servers, settings or updates")
        .on_click([self, id](const gui::ClickEvent&, gui::Window& w, gui::App& a) {
          self.update(a, [&](Workbench& wb, gui::Context<Workbench>& c2) {
            const api::ConversationSummary* now = listed(wb, id);
            wb.ask_then(w, c2, restart_warning(now ? now->activity : api::AgentActivity::Idle),
                        [id](Workbench& wb2, gui::Window& w2, gui::Context<Workbench>& c3) { wb2.restart_conversation(id, w2, c3); });
          });
        });
  }
  for (const auto& agent : me.agents()) {
    if (agent.pane_id != pane->id) continue;
    const std::string tab_id = agent.tab_id, pane_id = agent.pane_id;
    return ui::button("restart-agent", "restart", label, ui::ButtonStyle::Outlined)
        .tooltip_text("Restart the agent on this folder's last session, to load new MCP servers, settings or updates")
        .on_click([self, tab_id, pane_id, drawn = agent.activity](const gui::ClickEvent&, gui::Window& w, gui::App& a) {
          self.update(a, [&](Workbench& wb, gui::Context<Workbench>& c2) {
            // The activity as the click finds it, not as the button was drawn.
            api::AgentActivity activity = drawn;
            for (const auto& now : wb.agents())
              if (now.pane_id == pane_id) activity = now.activity;
            wb.ask_then(w, c2, restart_warning(activity), [tab_id, pane_id](Workbench& wb2, gui::Window& w2, gui::Context<Workbench>& c3) {
              wb2.restart_pane_agent(tab_id, pane_id, w2, c3);
            });
          });
        });
  }
  return gui::AnyElement(gui::div());
}

// The view switch between the tabs ("view-tabs") and the canvas ("view-canvas"); in a narrow
// header two round icon buttons, which leave the trail its room.
gui::AnyElement view_switch(const Workbench& me, gui::Context<Workbench>& cx) {
  if (narrow_header(me)) {
    auto self = cx.weak_entity();
    auto one = [&](const char* id, const char* icon, bool canvas, const char* tip) {
      return ui::round_icon_button(gui::SharedString(std::string(id)), icon, me.canvas_shown() == canvas, true, gui::SharedString(std::string(tip)))
          .on_click([self, canvas](const gui::ClickEvent&, gui::Window&, gui::App& a) {
            self.update(a, [&](Workbench& wb, gui::Context<Workbench>& c) { wb.set_canvas(canvas, c); });
          });
    };
    return gui::AnyElement(gui::div().flex().items_center().gap(zoomed(2))
                               .child(one("view-tabs", "terminal", false, "Tabs"))
                               .child(one("view-canvas", "canvas", true, "Canvas")));
  }
  std::vector<ui::SegmentItem> items(2);
  items[0].label = "Tabs";
  items[0].value = "tabs";
  items[0].icon = "terminal";
  items[1].label = "Canvas";
  items[1].value = "canvas";
  items[1].icon = "canvas";
  auto self = cx.weak_entity();
  return ui::segmented_control("view", items, me.canvas_shown() ? 1 : 0, false,
                               [self](std::size_t i, gui::Window&, gui::App& a) {
                                 self.update(a, [&](Workbench& wb, gui::Context<Workbench>& c) { wb.set_canvas(i == 1, c); });
                               });
}

gui::AnyElement linked_docs(Workbench& me, gui::Context<Workbench>& cx) {
  const auto& pal = theme::palette();
  const std::size_t n = me.linked_documents().size();
  if (n == 0) return gui::AnyElement(gui::div());
  auto self = cx.weak_entity();
  auto chip = gui::div().id("linked-docs").relative_().flex().flex_none().cursor_pointer();
  // Its hint would cover the menu it opened.
  if (!me.popup_open()) chip.tooltip_text("Documents linked to this space");
  return chip
      .child(ui::chip(icon(cx.app(), "document", 12, pal.fg_muted), std::to_string(n) + " doc" + (n == 1 ? "" : "s")))
      .on_click(gui::listener(self, [](Workbench& wb, const gui::ClickEvent& e, gui::Window& w, gui::Context<Workbench>& c) {
        wb.open_linked_docs_menu(e.down.position, w, c);
      }))
      .child(gui::AnyElement(ui::bounds_probe(me.linked_docs_bounds()).absolute().inset(px(0))));
}

gui::AnyElement header(Workbench& me, const api::TabSummary* tab, gui::Context<Workbench>& cx) {
  const auto& pal = theme::palette();
  auto left = gui::div().flex().items_center().min_w(px(0)).overflow_hidden().gap(gui::rems(0.75f)).child(trail(me, tab, cx));
  // The linked documents' chip gives way to the trail in the narrowest header.
  if (!(me.row_width() > 0 && me.row_width() < zoomed(kTrailFirstWidth).value)) left.child(linked_docs(me, cx));
  return gui::div()
      .id("workbench-header")
      .flex()
      .flex_none()
      .items_center()
      .justify_between()
      .gap(gui::rems(0.75f))
      .h(zoomed(45))
      .border_b(px(1))
      .border_color(pal.line)
      .pl(zoomed(48))
      // Clear of the frame's context toggle, which sits over the header's right end.
      .pr(zoomed(ui::frame::context_toggle_shown() ? 44 : 8))
      .text_size(zoomed(13))
      .child(std::move(left))
      .child(gui::div().flex().flex_none().items_center().gap(gui::rems(0.5f)).child(restart_button(me, tab, cx)).child(view_switch(me, cx)));
}

gui::AnyElement empty_state(const Workbench& me, gui::Context<Workbench>& cx) {
  auto self = cx.weak_entity();
  auto act = [self](NewTabKind kind) {
    return [self, kind](const gui::ClickEvent&, gui::Window& w, gui::App& a) {
      self.update(a, [&](Workbench& wb, gui::Context<Workbench>& c) { wb.new_tab(kind, w, c); });
    };
  };
  std::vector<gui::AnyElement> actions;
  actions.push_back(gui::AnyElement(ui::button("empty-agent", "plus", "New agent", ui::ButtonStyle::Accent).on_click(act(NewTabKind::Agent))));
  actions.push_back(
      gui::AnyElement(ui::button("empty-terminal", "terminal", "New terminal", ui::ButtonStyle::Filled).on_click(act(NewTabKind::Shell))));
  const std::string_view lines[] = {"A tab holds an agent, a terminal or a file; split it to keep several side by side."};
  return gui::div()
      .id("workbench-empty")
      .flex()
      .flex_grow(1)
      .flex_shrink(1)
      .flex_basis(px(0))
      .min_h(px(0))
      .child(ui::empty_state_with_actions("space", "Nothing open in " + me.space().name, lines, std::move(actions)).size_full());
}

}  // namespace

bool Workbench::tab_has_unsaved(const api::TabSummary& tab) const {
  return std::any_of(tab.panes.begin(), tab.panes.end(), [&](const api::PaneSummary& p) { return has_unsaved(p.id); });
}

gui::AnyElement Workbench::render(gui::Window& w, gui::Context<Workbench>& cx) {
  if (!w.has_active_drag()) forget_drag_targets();
  const api::TabSummary* found = active();
  // The grid works on a copy: a listener may replace the tab while the frame is built.
  std::optional<api::TabSummary> tab;
  if (found) tab = *found;
  auto self = cx.weak_entity();
  if (const auto& pool = services_.pool.live()) pool->sync(wanted_view_keys(*this, tab ? &*tab : nullptr), cx.app());
  if (tab && !canvas_shown_ && w.is_active()) mark_seen(*tab, cx);

  if (!focus_) focus_ = cx.focus_handle();
  auto root = gui::div().id("workbench").track_focus(*focus_).tab_stop(false).relative_().flex().flex_col().size_full().min_w(px(0)).min_h(px(0));
  auto resize = [self](bool vertical, bool grow) {
    return [self, vertical, grow](const auto&, gui::Window& win, gui::App& a) {
      self.update(a, [&](Workbench& wb, gui::Context<Workbench>& c) { wb.resize_focused_pane(vertical, grow, win, c); });
    };
  };
  root.on_action<ResizePaneLeft>(resize(false, false));
  root.on_action<ResizePaneRight>(resize(false, true));
  root.on_action<ResizePaneUp>(resize(true, false));
  root.on_action<ResizePaneDown>(resize(true, true));
  listen_for_details_drag(root, cx);

  root.child(header(*this, tab ? &*tab : nullptr, cx));
  root.child(tab_bar(*this, w, cx));

  // The panes keep a usable width beside the details panel, and clip what they draw at their edge.
  auto main = gui::div().id("workbench-main").flex().flex_grow(1).flex_shrink(1).flex_basis(px(0)).min_w(px(0)).min_h(px(0))
                  .overflow_hidden();
  const auto& pal = theme::palette();
  if (canvas_shown_) {
    auto canvas = gui::div().id("workbench-canvas").flex_grow(1).flex_shrink(1).flex_basis(px(0)).min_w(px(0)).min_h(px(0));
    if (services_.canvas.element)
      if (auto view = services_.canvas.element(w, cx.app())) canvas.child(std::move(*view));
    main.child(std::move(canvas));
  } else if (listing_error_) {
    main.child(gui::div()
                   .id("workbench-error")
                   .flex()
                   .items_center()
                   .justify_center()
                   .flex_grow(1)
                   .flex_shrink(1)
                   .flex_basis(px(0))
                   .text_color(pal.fg_muted)
                   .child(*listing_error_));
  } else if (tab) {
    main.child(pane_grid(*this, *tab, w, cx));
  } else if (listed_ && !pending_conversation_) {
    main.child(empty_state(*this, cx));
  } else {
    main.child(gui::div().flex_grow(1).flex_shrink(1).flex_basis(px(0)));
  }
  auto row = gui::div().id("workbench-row").relative_().flex().flex_grow(1).flex_shrink(1).flex_basis(px(0)).min_w(px(0)).min_h(px(0))
                 .overflow_hidden();
  // The row's width decides whether the details panel fits beside usable panes.
  row.child(gui::AnyElement(gui::probe([self](gui::Bounds<gui::Pixels> b, gui::Window& win, gui::App& app) {
                              self.update(app, [&](Workbench& wb, gui::Context<Workbench>&) {
                                if (wb.row_width() == b.size.width.value) return;
                                wb.set_row_width(b.size.width.value);
                                win.refresh();
                              });
                            })
                                .absolute()
                                .top(px(0))
                                .left(px(0))
                                .size_full()));
  std::optional<gui::AnyElement> details = details_panel(*this, tab.has_value(), w, cx);
  if (details) main.min_w(zoomed(kUsablePaneWidth));
  row.child(std::move(main));
  if (details) row.child(std::move(*details));
  root.child(std::move(row));
  // The open workbench menu, over everything, where it was opened.
  if (popup_menu_)
    root.child(gui::AnyElement(
        gui::deferred(gui::anchored().position(popup_anchor_).snap_to_window().child(gui::AnyElement(gui::AnyView(popup_menu_->menu))))
            .priority(10)));
  return gui::AnyElement(std::move(root));
}

// The finished conversations of the tab on screen count as seen: each is marked once for this copy
// of its record, and the marks go to the hub one after the other.
void Workbench::mark_seen(const api::TabSummary& tab, gui::Context<Workbench>& cx) {
  std::vector<std::string> ids;
  for (const auto& pane : tab.panes) {
    if (!pane.conversation_id) continue;
    for (auto& c : conversations_) {
      if (c.id != *pane.conversation_id || !done_not_seen(c)) continue;
      c.seen = true;
      ids.push_back(c.id);
    }
  }
  if (ids.empty()) return;
  api::ApiClient client = api_;
  cx.background_spawn([client, ids] {
      for (const auto& id : ids) (void)client.post_conversation_seen(id);  // failures are dropped
    }).detach();
}

// ---- the popup slot

void Workbench::close_popup(gui::Context<Workbench>& cx) {
  if (!popup_menu_) return;
  kit::close_menu("workbench-popup", cx.app());
  popup_menu_.reset();
  cx.notify();
}

void Workbench::clear_popup_menu(gui::Context<Workbench>& cx) {
  if (popup_menu_) {
    last_dismissal_ = Dismissal{popup_anchor_, cx.app().now()};
    popup_menu_.reset();
  }
  agent_menu_.reset();
  cx.notify();
}

void Workbench::place_popup(gui::Entity<kit::PopupMenu> menu, gui::Point<gui::Pixels> at, gui::Window& w,
                            gui::Context<Workbench>& cx) {
  popup_menu_.reset();
  PopupSlot slot{menu, cx.subscribe(menu, [window = w.id()](Workbench& me, const gui::Entity<kit::PopupMenu>&, const kit::MenuDismissed& e,
                                                            gui::Context<Workbench>& c) {
                   const bool held = me.popup_menu_.has_value();
                   me.clear_popup_menu(c);
                   if (!held || e.activated || !me.last_dismissal_) return;
                   // Closed by a press outside it (or a key): where the pointer stood.
                   if (gui::Window* win = c.app().window(window)) {
                     me.last_dismissal_->pointer = win->mouse_position();
                     me.last_dismissal_->window = window;
                   }
                 })};
  popup_menu_ = std::move(slot);
  popup_anchor_ = at;
  kit::open_menu("workbench-popup", menu, at, w, cx.app());
  cx.notify();
}

bool Workbench::take_repeat_click(gui::Point<gui::Pixels> anchor, gui::App& cx) { return take_dismissal(anchor, true, cx); }

bool Workbench::take_dismissal(gui::Point<gui::Pixels> anchor, bool by_pointer, gui::App& cx) {
  // The click that chose an entry of any menu there, or the one that dismissed a workbench menu.
  if (menu::is_repeat_click(anchor)) return true;
  if (!last_dismissal_) return false;
  const auto d = *last_dismissal_;
  bool same = menu::near_repeat_point(d.anchor, anchor);
  if (!same && by_pointer && d.pointer)
    if (gui::Window* win = cx.window(d.window)) same = menu::near_repeat_point(*d.pointer, win->mouse_position());
  const bool soon = cx.now() - d.at < std::chrono::milliseconds(500);
  if (!same || !soon) return false;
  last_dismissal_.reset();
  return true;
}

void Workbench::toggle_new_menu(gui::Window& w, gui::Context<Workbench>& cx) {
  if (popup_menu_) {
    close_popup(cx);
    return;
  }
  const auto b = *new_tab_button_bounds_;
  const gui::Point<gui::Pixels> at{b.origin.x, b.origin.y + b.size.height + zoomed(4)};
  if (take_repeat_click(at, cx.app())) {
    cx.notify();
    return;
  }
  kit::MenuOptions o;
  o.min_width = px(0);
  place_popup(kit::PopupMenu::make(cx.app(), new_menu_entries(*this, cx.weak_entity()), o), at, w, cx);
}

void Workbench::open_linked_docs_menu(gui::Point<gui::Pixels> click, gui::Window& w, gui::Context<Workbench>& cx) {
  (void)click;
  const gui::Point<gui::Pixels> at = linked_documents_anchor(*linked_docs_bounds_, static_cast<float>(theme::zoom_percent()));
  // It takes the slot over from any other menu; only its own button's second click closes it.
  if (take_dismissal(at, false, cx.app())) return;
  place_popup(kit::PopupMenu::make(cx.app(), linked_document_menu_items(linked_documents_, cx.weak_entity())), at, w, cx);
}

std::vector<kit::MenuItem> Workbench::linked_document_menu_items(const std::vector<std::pair<std::string, std::string>>& documents,
                                                                 gui::WeakEntity<Workbench> workbench) {
  std::vector<kit::MenuItem> items;
  items.reserve(documents.size());
  for (const auto& doc : documents) {
    items.push_back(kit::MenuItem::action("linked-doc-" + doc.first, doc.second, [workbench, id = doc.first](gui::Window&, gui::App& a) {
                      workbench.update(a, [&](Workbench& wb, gui::Context<Workbench>& c) { wb.open_linked_document(id, c); });
                    }).with_icon("document"));
  }
  return items;
}

void Workbench::open_agent_menu(gui::Window& w, gui::Context<Workbench>& cx) {
  if (!agent_menu_) return;
  auto self = cx.weak_entity();
  std::vector<kit::MenuItem> items;
  items.push_back(kit::MenuItem::heading("Start an agent with"));
  for (const auto& choice : agent_menu_->choices) {
    auto item = kit::MenuItem::action("agent-choice-" + choice.tool, choice.name, [self, tool = choice.tool](gui::Window& win, gui::App& a) {
      self.update(a, [&](Workbench& me, gui::Context<Workbench>& c) { me.choose_agent_entry(tool, win, c); });
    });
    if (choice.is_default) item = std::move(item).with_secondary("Default");
    items.push_back(std::move(item));
  }
  const auto place = agent_menu_placement(*new_tab_button_bounds_, static_cast<float>(theme::zoom_percent()));
  kit::MenuOptions o;
  o.min_width = o.max_width = place.width;
  place_popup(kit::PopupMenu::make(cx.app(), std::move(items), o), place.at, w, cx);
}

}  // namespace views::workbench
