#include "kit/root.h"

#include <algorithm>
#include <unordered_map>

#include "gui/lists.h"
#include "gui/tooltip_slot.h"
#include "kit/controls.h"
#include "kit/menu.h"
#include "kit/popover.h"
#include "kit/theme.h"

namespace kit {

using gui::px;

namespace {

constexpr std::chrono::milliseconds kFade{250};

// Which kit root each window shows, registered as the root renders.
struct Roots {
  std::shared_ptr<std::unordered_map<gui::WindowId, gui::WeakEntity<Root>>> by_window =
      std::make_shared<std::unordered_map<gui::WindowId, gui::WeakEntity<Root>>>();
};
std::unordered_map<gui::WindowId, gui::WeakEntity<Root>>& roots(gui::App& cx) {
  if (!cx.has_global<Roots>()) cx.set_global(Roots{});
  return *cx.global<Roots>().by_window;
}

}  // namespace

std::optional<gui::Entity<Root>> root_of(gui::Window& w) {
  auto& r = roots(w.app());
  auto it = r.find(w.id());
  if (it == r.end()) return std::nullopt;
  return it->second.upgrade();
}

DialogId open_dialog(gui::Window& w, gui::App& cx, DialogOptions options, DialogBuilder build) {
  auto root = root_of(w);
  if (!root) return 0;
  DialogId id = 0;
  root->update(cx, [&](Root& r, gui::Context<Root>& c) { id = r.open_dialog(options, std::move(build), w, c); });
  return id;
}

bool close_dialog(gui::Window& w, gui::App& cx) {
  auto root = root_of(w);
  if (!root) return false;
  root->update(cx, [&](Root& r, gui::Context<Root>& c) { r.close_dialog(w, c); });
  return true;
}

bool close_dialog(gui::Window& w, gui::App& cx, DialogId id) {
  auto root = root_of(w);
  if (!root) return false;
  bool closed = false;
  root->update(cx, [&](Root& r, gui::Context<Root>& c) { closed = r.close_dialog(id, w, c); });
  return closed;
}

bool dialog_open(gui::Window& w, gui::App& cx, DialogId id) {
  auto root = root_of(w);
  return root && root->read(cx).dialog_open(id);
}

bool push_notification(gui::Window& w, gui::App& cx, gui::SharedString text, std::chrono::milliseconds timeout) {
  auto root = root_of(w);
  if (!root) return false;
  root->update(cx, [&](Root& r, gui::Context<Root>& c) { r.push_notification(std::move(text), c, timeout); });
  return true;
}

bool push_notification(gui::Window& w, gui::App& cx, gui::SharedString key, gui::SharedString text,
                       std::chrono::milliseconds timeout) {
  auto root = root_of(w);
  if (!root) return false;
  root->update(cx, [&](Root& r, gui::Context<Root>& c) { r.push_notification(std::move(key), std::move(text), c, timeout); });
  return true;
}

gui::Entity<Root> Root::make(gui::App& cx, gui::AnyView content) {
  return cx.new_entity<Root>([&](gui::Context<Root>&) { return Root(std::move(content)); });
}

DialogId Root::open_dialog(DialogOptions options, DialogBuilder build, gui::Window& w, gui::Context<Root>& cx) {
  Dialog d{next_id_++, options, std::move(build), cx.focus_handle(), w.focused()};
  DialogId id = d.id;
  w.focus(d.focus);
  dialogs_.push_back(std::move(d));
  // A dialog covers the window's tooltips and hover cards: they go until the pointer comes again.
  gui::tooltip_slot::hide_all(cx.app(), w.id());
  cx.notify();
  return id;
}

bool Root::dialog_open(DialogId id) const {
  return id != 0 && std::any_of(dialogs_.begin(), dialogs_.end(), [id](const Dialog& d) { return d.id == id; });
}

bool Root::close_dialog(DialogId id, gui::Window& w, gui::Context<Root>& cx) {
  auto it = std::find_if(dialogs_.begin(), dialogs_.end(), [id](const Dialog& d) { return d.id == id; });
  if (id == 0 || it == dialogs_.end()) return false;
  if (std::next(it) == dialogs_.end()) {
    close_dialog(w, cx);
    return true;
  }
  // A dialog below the top: the one above was opened from inside it, so it hands the focus back
  // to where this one would have; the top keeps the focus.
  std::next(it)->restore = it->restore;
  close_menus_within(it->focus.id(), w, cx.app());
  dialogs_.erase(it);
  cx.notify();
  return true;
}

void Root::hand_on_focus(gui::FocusId from, std::optional<gui::FocusId> to) {
  for (Dialog& d : dialogs_)
    if (d.restore == from) d.restore = to;
  if (popover_ && popover_->restore == from) popover_->restore = to;
}

void hand_on_focus(gui::Window& w, gui::App& cx, gui::FocusId from, std::optional<gui::FocusId> to) {
  if (auto root = root_of(w)) root->update(cx, [&](Root& r, gui::Context<Root>&) { r.hand_on_focus(from, to); });
}

void Root::close_dialog(gui::Window& w, gui::Context<Root>& cx) {
  if (dialogs_.empty()) return;
  auto restore = dialogs_.back().restore;
  close_menus_within(dialogs_.back().focus.id(), w, cx.app());
  dialogs_.pop_back();
  if (!dialogs_.empty())
    w.focus(dialogs_.back().focus);
  else if (restore)
    w.focus_id(*restore);
  else
    w.blur();
  cx.notify();
}

void Root::open_popover(gui::SharedString id, gui::Point<gui::Pixels> at, std::function<gui::AnyElement(gui::Window&, gui::App&)> build,
                        gui::Window& w, gui::Context<Root>& cx) {
  std::optional<gui::FocusId> restore = popover_ ? popover_->restore : w.focused();
  popover_ = Popover{std::move(id), at, std::move(build), cx.focus_handle(), restore};
  w.focus(popover_->focus);
  gui::tooltip_slot::hide_all(cx.app(), w.id());
  cx.notify();
}

void Root::close_popover(gui::Window& w, gui::Context<Root>& cx) {
  if (!popover_) return;
  auto restore = popover_->restore;
  popover_.reset();
  if (restore) w.focus_id(*restore);
  cx.notify();
}

void Root::push_notification(gui::SharedString text, gui::Context<Root>& cx, std::chrono::milliseconds timeout) {
  push_notification(gui::SharedString(), std::move(text), cx, timeout);
}

void Root::push_notification(gui::SharedString key, gui::SharedString text, gui::Context<Root>& cx,
                             std::chrono::milliseconds timeout) {
  // A fresh id even for a replaced card: the earlier card's timer then finds nothing to fade or remove.
  uint64_t id = next_id_++;
  auto fade = std::min<std::chrono::milliseconds>(kFade, timeout);
  auto task = cx.spawn([id, timeout, fade](gui::WeakEntity<Root> self, gui::AsyncApp acx) -> gui::Task<void> {
    co_await acx.timer(timeout - fade);
    self.update(acx, [id](Root& me, gui::Context<Root>& c) {
      for (auto& t : me.toasts_)
        if (t.id == id) t.fading = true;
      c.notify();
    });
    co_await acx.timer(fade);
    self.update(acx, [id](Root& me, gui::Context<Root>& c) {
      std::erase_if(me.toasts_, [id](const Toast& t) { return t.id == id; });
      c.notify();
    });
  });
  auto same = key.empty() ? toasts_.end()
                          : std::find_if(toasts_.begin(), toasts_.end(), [&](const Toast& t) { return t.key == key; });
  if (same != toasts_.end())
    *same = Toast{id, std::move(key), std::move(text), std::move(task)};
  else
    toasts_.push_back(Toast{id, std::move(key), std::move(text), std::move(task)});
  cx.notify();
}

std::vector<gui::SharedString> Root::notifications() const {
  std::vector<gui::SharedString> v;
  for (const auto& t : toasts_) v.push_back(t.text);
  return v;
}

gui::AnyElement Root::render(gui::Window& w, gui::Context<Root>& cx) {
  roots(cx.app())[w.id()] = cx.weak_entity();
  const Theme& t = theme(cx.app());
  // The theme's interface size is the window's rem, so rem sizes follow the program's zoom.
  if (w.rem_size() != t.font_size) w.set_rem_size(t.font_size);
  gui::TextStyleRefinement base;
  base.font_family = t.font_family;
  base.color = t.foreground;
  w.set_base_text_style(base);
  auto self = cx.weak_entity();
  auto d = gui::div();
  d.id("kit-root").size_full().relative_().bg(t.background).text_color(t.foreground).font_family(t.font_family)
      .text_size(t.font_size).child(gui::div().size_full().child(content_));
  // The root is on every focus path, so a hover card (which holds no focus) hears Escape here
  // first and the field being typed in keeps its focus.
  d.capture_key_down([](const gui::KeyDownEvent& e, gui::Window& w, gui::App& app) {
    if (e.keystroke.key != "escape" || e.keystroke.modifiers.any()) return;
    if (close_unfocused_popovers(w, app)) w.stop_propagation();
  });

  for (std::size_t i = 0; i < dialogs_.size(); ++i) {
    const Dialog& dg = dialogs_[i];
    bool top = i + 1 == dialogs_.size();
    DialogContent content = dg.build(w, cx.app());
    auto box = gui::div();
    box.id(gui::SharedString("dialog-" + std::to_string(dg.id))).key_context("Dialog").track_focus(dg.focus).occlude()
        .relative_().flex().flex_col().w(content.width.value_or(dg.options.width.value_or(t.px(480)))).max_w(gui::relative(1.0f)).bg(t.popover).text_color(t.popover_foreground)
        .border_1().border_color(t.overlay_border()).shadow({gui::BoxShadow{t.shadow, {px(0), t.px(8)}, t.px(32), px(0)}});
    // A press on the dialog's own surface (its title, its words, the space between) is taken here,
    // so the focus stays with the field or button that had it and keys still reach it.
    box.on_mouse_down(gui::MouseButton::Left, [](const gui::MouseDownEvent&, gui::Window&, gui::App&) {});
    if (dg.options.placement == DialogPlacement::Center) box.rounded(t.px(10)).max_h(gui::relative(0.9f));
    else if (dg.options.placement == DialogPlacement::SheetRight) box.h_full();
    else box.w_full().max_h(gui::relative(0.8f)).rounded_t(t.px(10));
    if (top) {
      // Tab walks every tab stop inside the dialog (fields and buttons alike, in the order they
      // are drawn) and never leaves it; the caller's list serves before the first frame.
      auto cycle = [box_focus = dg.focus, listed = content.focus_order](int dir, gui::Window& w) {
        std::vector<gui::FocusId> order;
        for (gui::FocusId f : w.tab_order())
          if (f != box_focus.id() && w.focus_contains(box_focus.id(), f)) order.push_back(f);
        if (order.empty())
          for (const auto& h : listed) order.push_back(h.id());
        if (order.empty()) return;
        const std::size_t n = order.size();
        std::optional<std::size_t> at;
        for (std::size_t i = 0; i < n; ++i)
          if (w.focused() == order[i]) at = i;
        // From the dialog itself (or a part that is no stop) Tab goes to the first stop and
        // Shift-Tab to the last.
        std::size_t next = at ? (*at + (dir > 0 ? 1 : n - 1)) % n : dir > 0 ? 0 : n - 1;
        w.focus_id(order[next]);
      };
      box.on_action<dialog::FocusNext>([cycle](const dialog::FocusNext&, gui::Window& w, gui::App&) { cycle(1, w); });
      box.on_action<dialog::FocusPrevious>([cycle](const dialog::FocusPrevious&, gui::Window& w, gui::App&) { cycle(-1, w); });
      box.on_action<dialog::Cancel>([self, on_cancel = content.on_cancel](const dialog::Cancel&, gui::Window& w, gui::App& app) {
        if (on_cancel && on_cancel(w, app)) return;
        self.update(app, [&](Root& me, gui::Context<Root>& c) { me.close_dialog(w, c); });
      });
    }
    if (content.title) {
      auto title = gui::div();
      title.id("dialog-title").flex_none().px_(t.px(20)).pt(t.px(16)).pb(t.px(8)).text_size(t.px(16))
          .font_weight(gui::FontWeight::Semibold).child(std::move(content.title));
      if (dg.options.close_button) title.pr(t.px(44));  // clear of the close button
      box.child(std::move(title));
    }
    if (content.body) box.child(gui::div().id("dialog-body").flex_1().min_h(px(0)).px_(t.px(20)).py(t.px(8)).child(std::move(content.body)));
    if (content.footer)
      box.child(gui::div().id("dialog-footer").flex_none().flex().justify_end().gap(t.px(8)).px_(t.px(20)).pt(t.px(8)).pb(t.px(16))
                    .child(std::move(content.footer)));
    if (dg.options.close_button)
      box.child(gui::div().absolute().top(t.px(10)).right(t.px(10)).child(
          Button("dialog-close").icon("kit/icons/close.svg").size(ButtonSize::Small).tooltip("Close")
              .on_click([self](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
                self.update(app, [&](Root& me, gui::Context<Root>& c) { me.close_dialog(w, c); });
              })
              .build(cx.app())));
    // The overlay blocks the page below; focus stays inside the top dialog.
    auto overlay = gui::div();
    overlay.id(gui::SharedString("dialog-overlay-" + std::to_string(dg.id))).absolute().inset(px(0)).flex().occlude()
        .bg(gui::rgba(0x00000080));
    if (dg.options.placement == DialogPlacement::Center) overlay.items_center().justify_center();
    else if (dg.options.placement == DialogPlacement::SheetRight) overlay.justify_end();
    else overlay.flex_col().justify_end();
    overlay.on_mouse_down(gui::MouseButton::Left, [self, top, close = dg.options.close_on_overlay_click, box_id = "dialog-" + std::to_string(dg.id)](
                                                      const gui::MouseDownEvent& e, gui::Window& w, gui::App& app) {
      auto b = w.bounds_of(box_id);
      bool inside = b && b->contains(e.position);
      self.update(app, [&](Root& me, gui::Context<Root>& c) {
        if (!top || me.dialogs_.empty()) return;
        if (!inside && close) me.close_dialog(w, c);
        else if (!me.dialogs_.back().focus.contains_focused(w)) w.focus(me.dialogs_.back().focus);
      });
    });
    overlay.child(std::move(box));
    d.child(std::move(overlay));
    if (top) {
      gui::FocusHandle h = dg.focus;
      // Judged once the frame is drawn: while it is being built the tree is half made, and a menu
      // opened from the dialog since the last frame is only in this one. Only while this dialog is
      // still the top one: a dialog closed meanwhile has given the focus back already.
      w.after_frame([h, home = content.home_focus, self, id = dg.id](gui::Window& win, gui::App& app) {
        bool still_top = false;
        self.update(app, [&](Root& me, gui::Context<Root>&) { still_top = !me.dialogs_.empty() && me.dialogs_.back().id == id; });
        if (!still_top) return;
        if (h.is_focused(win) && home && *home && win.focus_contains(h.id(), home->id())) win.focus(*home);
        else if (!h.contains_focused(win) && !h.is_focused(win)) win.focus(h);
      });
    }
  }

  if (popover_) {
    auto pop = gui::div();
    pop.id(gui::SharedString("popover-" + popover_->id.str())).key_context("Popover").track_focus(popover_->focus).occlude()
        .p(t.px(12)).rounded(t.corner()).bg(t.popover).text_color(t.popover_foreground).border_1().border_color(t.overlay_border())
        .shadow({gui::BoxShadow{t.shadow, {px(0), t.px(4)}, t.px(16), px(0)}})
        .on_action<dialog::Cancel>([self](const dialog::Cancel&, gui::Window& w, gui::App& app) {
          self.update(app, [&](Root& me, gui::Context<Root>& c) { me.close_popover(w, c); });
        })
        .on_mouse_down_out([self](const gui::MouseDownEvent&, gui::Window& w, gui::App& app) {
          self.update(app, [&](Root& me, gui::Context<Root>& c) { me.close_popover(w, c); });
        })
        .child(popover_->build(w, cx.app()));
    d.child(gui::deferred(gui::anchored().position(popover_->at).snap_to_window().child(std::move(pop))).priority(5));
  }

  if (!toasts_.empty()) {
    auto list = gui::div();
    // The elements to stay clear of are measured after each frame that shows notifications (only
    // then: a frame with work after it is never drawn as animations alone); until the first
    // measure the list is drawn unseen, so it never shows over them, even for a frame.
    gui::Pixels bottom = t.px(16);
    if (!above_.empty()) {
      // Only what reaches into the list's column is in the way.
      const float right = w.viewport_size().width.value - t.px(16).value, left = right - t.px(320).value;
      w.after_frame([self, ids = above_, left, right](gui::Window& win, gui::App& app) {
        float top = -1;
        for (const auto& id : ids) {
          auto b = win.bounds_of(id);
          if (!b || b->size.height.value <= 0 || b->right().value <= left || b->left().value >= right) continue;
          if (top < 0 || b->origin.y.value < top) top = b->origin.y.value;
        }
        self.update(app, [&](Root& me, gui::Context<Root>& c) {
          if (me.above_measured_ && me.above_top_ == top) return;
          me.above_top_ = top;
          me.above_measured_ = true;
          c.notify();
        });
      });
      if (above_measured_ && above_top_ >= 0)
        bottom = gui::px(std::max(bottom.value, w.viewport_size().height.value - above_top_ + t.px(8).value));
      if (!above_measured_) list.opacity(0);
    }
    list.id("notifications").absolute().right(t.px(16)).bottom(bottom).flex().flex_col().gap(t.px(8)).w(t.px(320));
    for (const Toast& toast : toasts_) {
      std::string tid = "notification-" + std::to_string(toast.id);
      auto card = [&t, tid, text = toast.text](float opacity) {
        auto box = gui::div().id(gui::SharedString(tid)).occlude().flex().flex_col().px_(t.px(14)).py(t.px(10)).opacity(opacity)
                       .rounded(t.corner()).bg(t.popover).text_color(t.popover_foreground).border_1().border_color(t.overlay_border())
                       .shadow({gui::BoxShadow{t.shadow, {px(0), t.px(4)}, t.px(12), px(0)}});
        // Each line of the text is a line of its own; an empty one keeps a line's height.
        std::string_view rest = text.view();
        for (;;) {
          const std::size_t nl = rest.find('\n');
          std::string line(rest.substr(0, nl));
          box.child(gui::SharedString(std::move(line)));
          if (nl == std::string_view::npos) break;
          rest.remove_prefix(nl + 1);
        }
        return gui::AnyElement(std::move(box));
      };
      // The last moments of a toast fade it out.
      if (toast.fading)
        list.child(gui::with_animation(gui::SharedString(tid + ".fade"), gui::Animation(kFade), [card](float p) { return card(1.0f - p); }));
      else
        list.child(card(1.0f));
    }
    d.child(std::move(list));
  } else {
    above_measured_ = false;
  }
  return d;
}

void init_dialogs(gui::App& cx) {
  cx.actions().add<dialog::Cancel>("Close the dialog or popover");
  cx.actions().add<dialog::FocusNext>();
  cx.actions().add<dialog::FocusPrevious>();
  std::vector<gui::KeyBinding> b;
  if (auto kb = gui::KeyBinding::create("tab", std::make_unique<dialog::FocusNext>(), "Dialog")) b.push_back(std::move(kb.value()));
  if (auto kb = gui::KeyBinding::create("shift-tab", std::make_unique<dialog::FocusPrevious>(), "Dialog")) b.push_back(std::move(kb.value()));
  if (auto kb = gui::KeyBinding::create("escape", std::make_unique<dialog::Cancel>(), "Dialog")) b.push_back(std::move(kb.value()));
  if (auto kb = gui::KeyBinding::create("escape", std::make_unique<dialog::Cancel>(), "Popover")) b.push_back(std::move(kb.value()));
  cx.bind_keys(std::move(b));
}

}  // namespace kit
