#include "kit/popover.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "gui/lists.h"
#include "gui/tooltip_slot.h"
#include "kit/root.h"
#include "kit/theme.h"

namespace kit {

using gui::px;

namespace {

// What one trigger keeps between frames: whether its popover is open, and the hover timers.
struct TriggerState {
  bool open = false;
  PopoverContent content;
  PopoverTriggerOptions options;
  // What it opens beside: the trigger's bounds, or the pointer when the trigger was not laid out.
  gui::Bounds<gui::Pixels> around;
  gui::WindowId window{};
  std::optional<gui::FocusHandle> focus;
  std::optional<gui::FocusId> restore;
  bool trigger_hovered = false, card_hovered = false;
  // A hover card: the window's hiding generation when the pointer came (it hides once another
  // opens over the window, until the pointer comes again).
  uint64_t generation = 0;
  std::shared_ptr<gui::Task<void>> open_timer, close_timer;
};
using States = std::unordered_map<std::string, std::shared_ptr<TriggerState>>;
struct PopoverRegistry {
  std::shared_ptr<States> states = std::make_shared<States>();
};

States& states(gui::App& cx) {
  if (!cx.has_global<PopoverRegistry>()) cx.set_global(PopoverRegistry{});
  return *cx.global<PopoverRegistry>().states;
}

std::shared_ptr<TriggerState> state(gui::App& cx, const std::string& id) {
  auto& s = states(cx)[id];
  if (!s) s = std::make_shared<TriggerState>();
  return s;
}

std::shared_ptr<TriggerState> find(gui::App& cx, const std::string& id) {
  auto& s = states(cx);
  auto it = s.find(id);
  return it == s.end() ? nullptr : it->second;
}

// A hover card takes the window's one tooltip place while it shows: the tooltip of the element
// it opened from (or around it) hides under it.
uint64_t slot_owner(const std::string& id) { return std::hash<std::string>{}("kit-hover-card:" + id) | (uint64_t{1} << 63); }

// Runs `f` after `d` on the main thread, unless the returned task is dropped first.
std::shared_ptr<gui::Task<void>> after(gui::App& cx, std::chrono::milliseconds d, std::function<void(gui::App&)> f) {
  auto t = cx.spawn([d, f = std::move(f)](gui::AsyncApp a) -> gui::Task<void> {
    co_await a.timer(d);
    a.update([&](gui::App& app) { f(app); });
  });
  return std::make_shared<gui::Task<void>>(std::move(t));
}

// A hover card closes once neither the element nor the card has had the pointer for a moment.
void schedule_hover_close(gui::App& cx, const std::string& id, TriggerState& st) {
  st.close_timer = after(cx, st.options.close_delay, [id](gui::App& app) {
    auto s = find(app, id);
    if (s && s->open && !s->trigger_hovered && !s->card_hovered) close_popover(gui::SharedString(id), app);
  });
}

gui::AnyElement card(gui::App& cx, const std::string& id, TriggerState& st, gui::Window& w) {
  const Theme& t = theme(cx);
  gui::SharedString sid(id);
  auto d = gui::div();
  d.id(gui::SharedString("popover-" + id)).key_context("Popover").occlude();
  if (st.focus) d.track_focus(*st.focus);
  if (st.options.framed)
    d.p(t.px(12)).rounded(t.corner()).bg(t.popover).text_color(t.popover_foreground).border_1().border_color(t.overlay_border())
        .text_size(t.font_size).font_family(t.font_family)
        .shadow({gui::BoxShadow{t.shadow, {px(0), t.px(4)}, t.px(16), px(0)}});
  d.on_action<dialog::Cancel>([sid](const dialog::Cancel&, gui::Window&, gui::App& app) { close_popover(sid, app); })
      .on_mouse_down_out([sid](const gui::MouseDownEvent& e, gui::Window& win, gui::App& app) {
        // A press on the trigger is its own toggle, not an outside click.
        if (auto b = win.bounds_of(sid.view()); b && b->contains(e.position)) return;
        close_popover(sid, app);
      });
  if (st.options.open_on_hover)
    d.on_hover([id](const bool& hovered, gui::Window&, gui::App& app) {
      auto s = find(app, id);
      if (!s || !s->open) return;
      s->card_hovered = hovered;
      if (hovered) s->close_timer.reset();
      else schedule_hover_close(app, id, *s);
    });
  d.child(st.content(w, cx));
  return d;
}

}  // namespace

void open_popover(gui::SharedString id, PopoverContent content, gui::Window& w, gui::App& cx, PopoverTriggerOptions options,
                  bool take_focus) {
  auto st = state(cx, id.str());
  auto b = w.bounds_of(id.view());
  st->around = b ? *b : gui::Bounds<gui::Pixels>{w.mouse_position(), {}};
  st->content = std::move(content);
  st->options = options;
  st->window = w.id();
  st->open_timer.reset();
  st->close_timer.reset();
  if (!st->open) st->restore = w.focused();
  st->open = true;
  st->card_hovered = false;
  if (options.open_on_hover) st->generation = gui::tooltip_slot::generation(cx, w.id());
  // Anything else opened over the window takes the place of its tooltips and hover cards.
  else gui::tooltip_slot::hide_all(cx, w.id());
  if (take_focus) {
    st->focus = cx.focus_handle();
    w.focus(*st->focus);
  } else {
    st->focus.reset();
  }
  // The trigger's bounds: a tooltip of an element around it, shown later, does not cover the card.
  if (options.open_on_hover) gui::tooltip_slot::take(cx, w.id(), slot_owner(id.str()), st->around);
  w.refresh();
}

void close_popover(const gui::SharedString& id, gui::App& cx) {
  auto st = find(cx, id.str());
  if (!st || !st->open) return;
  st->open = false;
  st->open_timer.reset();
  st->close_timer.reset();
  st->card_hovered = false;
  st->content = nullptr;
  gui::tooltip_slot::release(cx, st->window, slot_owner(id.str()));
  if (gui::Window* w = cx.window(st->window)) {
    if (st->focus && st->focus->contains_focused(*w)) {
      if (st->restore) w->focus_id(*st->restore);
      else w->blur();
    }
    w->refresh();
  }
  st->focus.reset();
  st->restore.reset();
  if (!st->trigger_hovered) states(cx).erase(id.str());
}

bool is_popover_open(const gui::SharedString& id, gui::App& cx) {
  auto st = find(cx, id.str());
  return st && st->open;
}

bool close_unfocused_popovers(gui::Window& w, gui::App& cx) {
  std::vector<std::string> ids;
  for (const auto& [id, st] : states(cx))
    if (st->open && !st->focus && st->window == w.id()) ids.push_back(id);
  for (const auto& id : ids) close_popover(gui::SharedString(id), cx);
  return !ids.empty();
}

gui::AnyElement popover_trigger(gui::App& cx, gui::SharedString id, gui::AnyElement child, PopoverContent content,
                                PopoverTriggerOptions o) {
  std::string key = id.str();
  auto d = gui::div();
  d.id(id).child(std::move(child));
  if (o.open_on_click)
    d.on_click([id, content, o](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
      if (is_popover_open(id, app)) close_popover(id, app);
      else open_popover(id, content, w, app, o, true);
    });
  if (o.open_on_hover)
    d.on_hover([id, key, content, o](const bool& hovered, gui::Window& w, gui::App& app) {
      auto st = state(app, key);
      st->trigger_hovered = hovered;
      if (hovered) {
        st->close_timer.reset();
        st->generation = gui::tooltip_slot::generation(app, w.id());
        if (st->open) return;
        gui::WindowId wid = w.id();
        st->open_timer = after(app, o.hover_delay, [id, key, content, o, wid](gui::App& a) {
          auto s = find(a, key);
          gui::Window* win = a.window(wid);
          if (s && s->trigger_hovered && !s->open && win && s->generation == gui::tooltip_slot::generation(a, wid))
            open_popover(id, content, *win, a, o, false);
        });
      } else {
        st->open_timer.reset();
        if (st->open) schedule_hover_close(app, key, *st);
        else states(app).erase(key);
      }
    });
  if (auto st = find(cx, key); st && st->open && st->content) {
    gui::Window* w = cx.window(st->window);
    // A hover card that something opened over stays hidden until the pointer comes again.
    if (w && st->options.open_on_hover && st->generation != gui::tooltip_slot::generation(cx, w->id())) w = nullptr;
    // Drawn, an open hover card keeps the window's tooltip place.
    if (w && st->options.open_on_hover) gui::tooltip_slot::shows(cx, w->id(), slot_owner(key), st->around);
    if (w)
      d.child(gui::deferred(gui::anchored().around(st->around, st->options.gap.value_or(theme(cx).px(4))).child(card(cx, key, *st, *w))).priority(8));
  }
  return d;
}

gui::AnyElement hover_card(gui::App& cx, gui::SharedString id, gui::AnyElement child, PopoverContent content,
                           std::chrono::milliseconds delay, bool framed) {
  PopoverTriggerOptions o;
  o.open_on_click = false;
  o.open_on_hover = true;
  o.hover_delay = delay;
  o.framed = framed;
  return popover_trigger(cx, std::move(id), std::move(child), std::move(content), o);
}

}  // namespace kit
