#include "views/sidebar/tree_hover.h"

#include "gui/tooltip_slot.h"

namespace sidebar {

using Phase = HoverTracking::Phase;

namespace {

// The card's owner of the window's tooltip place (a div uses its key; this is no div's).
constexpr std::uint64_t kCardSlot = 0x5349444543415244ull;

void start_timer(Sidebar& s, std::string key, bool hide, gui::Context<Sidebar>& cx) {
  s.hover.timer = cx.spawn([key = std::move(key), hide](gui::WeakEntity<Sidebar> self, gui::AsyncApp acx) -> gui::Task<void> {
    co_await acx.timer(hide ? kHoverHideDelay : kHoverShowDelay);
    self.update(acx, [&](Sidebar& me, gui::Context<Sidebar>& c) {
      std::optional<std::string> before = due_hover_key(me);
      if (!hide && me.hover.phase == Phase::Pending && me.hover.key == key) {
        me.hover.phase = Phase::Showing;
      } else if (hide && me.hover.phase == Phase::Leaving && me.hover.key == key) {
        me.hover.phase = Phase::Idle;
        me.hover.key.clear();
        me.hover.last_close = c.app().now();
      }
      sync_hover_preview(me, before, c);
    });
  });
}

bool warm(const Sidebar& s, gui::Instant now) {
  if (!s.hover.last_close) return false;
  auto since = now > *s.hover.last_close ? now - *s.hover.last_close : gui::Duration::zero();
  return since < kHoverWarmWindow;
}

}  // namespace

std::optional<std::string> due_hover_key(const Sidebar& s) {
  if (s.hover.phase == Phase::Showing || s.hover.phase == Phase::Leaving) return s.hover.key;
  return std::nullopt;
}

bool hover_card_shows(const Sidebar& s, gui::App& cx) {
  return !s.hover.window || gui::tooltip_slot::shows(cx, *s.hover.window, kCardSlot);
}

void hover_preview_changed(Sidebar& s, const std::string& key, bool entered, gui::Window& w, gui::Context<Sidebar>& cx) {
  std::optional<std::string> before = due_hover_key(s);
  HoverTracking& h = s.hover;
  if (entered) {
    if (h.window && *h.window != w.id() && due_hover_key(s)) gui::tooltip_slot::release(cx.app(), *h.window, kCardSlot);
    h.window = w.id();
    bool same = h.key == key;
    if ((h.phase == Phase::Showing || h.phase == Phase::Pending) && same) {
      // Already on its way or shown.
    } else if (h.phase == Phase::Showing || h.phase == Phase::Leaving) {
      h.phase = Phase::Showing;
      h.key = key;
    } else if (warm(s, cx.app().now())) {
      h.phase = Phase::Showing;
      h.key = key;
    } else {
      h.phase = Phase::Pending;
      h.key = key;
      start_timer(s, key, false, cx);
    }
    // A card still due takes the place afresh: something that opened over the window meanwhile
    // hid it until the pointer came back.
    if (before && due_hover_key(s)) gui::tooltip_slot::take(cx.app(), *h.window, kCardSlot);
  } else if (h.key == key) {
    if (h.phase == Phase::Showing) {
      h.phase = Phase::Leaving;
      start_timer(s, key, true, cx);
    } else if (h.phase == Phase::Pending) {
      h.phase = Phase::Idle;  // the show timer finds nothing to do
      h.key.clear();
    }
  }
  sync_hover_preview(s, before, cx);
}

void sync_hover_preview(Sidebar& s, const std::optional<std::string>& before, gui::Context<Sidebar>& cx) {
  std::optional<std::string> now = due_hover_key(s);
  if (before == now) return;
  if (s.hover.window) {
    // A card coming up hides the tooltip shown before it; going, it gives the place back.
    if (!now) gui::tooltip_slot::release(cx.app(), *s.hover.window, kCardSlot);
    else if (!before) gui::tooltip_slot::take(cx.app(), *s.hover.window, kCardSlot);
  }
  if (!now) {
    s.agent_card.shown_key.reset();
    s.agent_card.scroll_offset = 0;
  }
  cx.notify();
}

void close_hover_preview(Sidebar& s, gui::Context<Sidebar>& cx) {
  if (s.hover.phase == Phase::Idle) return;
  bool was_due = due_hover_key(s).has_value();
  s.hover.phase = Phase::Idle;
  s.hover.key.clear();
  s.hover.last_close = cx.app().now();
  if (was_due) {
    if (s.hover.window) gui::tooltip_slot::release(cx.app(), *s.hover.window, kCardSlot);
    s.agent_card.shown_key.reset();
    s.agent_card.scroll_offset = 0;
    cx.notify();
  }
}

void track_hover(gui::Div& row, std::string key, gui::Context<Sidebar>& cx) {
  auto self = cx.weak_entity();
  row.on_hover([self, key](const bool& in, gui::Window& w, gui::App& a) {
    self.update(a, [&](Sidebar& s, gui::Context<Sidebar>& c) { hover_preview_changed(s, key, in, w, c); });
  });
  // Any press on the row ends its card at once: a click, a right click that opens the row's menu,
  // a middle click that opens it in a new tab, the start of a drag. In the capture phase, so the
  // row's own press listeners that stop the press cannot keep it.
  for (auto button : {gui::MouseButton::Left, gui::MouseButton::Right, gui::MouseButton::Middle, gui::MouseButton::Back,
                      gui::MouseButton::Forward}) {
    row.capture_mouse_down(button, [self](const gui::MouseDownEvent&, gui::Window&, gui::App& a) {
      self.update(a, [&](Sidebar& s, gui::Context<Sidebar>& c) { close_hover_preview(s, c); });
    });
  }
}

}  // namespace sidebar
