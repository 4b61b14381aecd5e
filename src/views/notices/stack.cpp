/*
 * Keeps the pile of notice cards as a vector of slots, front card first, and draws it with tweens
 * that are re-aimed in each render. Pushes and dismissals only change slots and ask for a redraw;
 * render then computes targets, measures content and erases slots whose exit is over. A 100 ms
 * ticker runs the countdowns through the window that render last recorded, so it needs a first
 * draw before it can count. Hover, drag and reply focus together form the held state, which fans
 * the pile out and pauses the countdowns.
 */
#include "views/notices/stack.h"

#include <algorithm>
#include <cmath>

#include "gui/window.h"
#include "views/notices/notifications.h"
#include "views/sidebar/state.h"
#include "views/ui/common.h"

namespace notices {
namespace {

using namespace std::chrono_literals;

// Lengths here are at 100 % zoom; render multiplies them by the zoom when it hands them to the
// layout.
constexpr float kWidth = 360;
constexpr float kPeek = 14;
constexpr float kScaleStep = 0.05f;
// Added to a card's measured content height to cover the frame's border above and below.
constexpr float kFrame = 2;
constexpr gui::Duration kTween = 400ms;
// How long a leaving slot survives. Render erases it after this time even where its slide is set
// to last longer.
constexpr gui::Duration kDrop = 200ms;

// Later matches overwrite earlier ones, so the result is the last pending permission or question
// in message order. A pending permission followed by an answered question still yields the
// permission; with nothing pending the result is empty.
std::optional<api::ChatPart> last_pending(const api::ChatHistory& h) {
  std::optional<api::ChatPart> found;
  for (const auto& m : h.messages)
    for (const auto& p : m.parts) {
      if (const auto* perm = std::get_if<api::ChatPermissionPart>(&p); perm && perm->status == "pending") found = p;
      if (const auto* q = std::get_if<api::ChatQuestionPart>(&p); q && q->status == "pending") found = p;
    }
  return found;
}

// The parameters are taken by value because the coroutine outlives the call that starts it. The
// request runs in the background, and the weak handle keeps the load from holding the card alive.
gui::Task<void> load_pending(gui::WeakEntity<NoticeCard> card, gui::AsyncApp cx, api::ApiClient client, std::string key) {
  auto job = cx.background_spawn([client, key] { return client.get_conversation_chat(key, 0); });
  auto history = co_await job;
  // A failed request leaves the card's pending part as it was, whereas a history with nothing
  // pending clears it below.
  if (!history) co_return;
  auto part = last_pending(history.value());
  card.update(cx, [&](NoticeCard& c, gui::Context<NoticeCard>& ccx) {
    c.pending = std::move(part);
    ccx.notify();
  });
}

}  // namespace

gui::Entity<NoticeStack> NoticeStack::make(gui::App& app, gui::Entity<sidebar::Sidebar> sidebar, api::ApiClient client,
                                           NoticeHooks hooks) {
  return app.new_entity<NoticeStack>([&](gui::Context<NoticeStack>&) {
    return NoticeStack(std::move(sidebar), std::move(client), std::move(hooks));
  });
}

// The hook takes precedence over the preferences. Clamping matters for either source: 0 becomes 1,
// so the front card stays visible, and 25 becomes 10.
std::size_t NoticeStack::limit(gui::App& cx) const {
  std::size_t n = hooks_.cards_on_screen ? hooks_.cards_on_screen(cx)
                                         : notifications::Notifications::global(cx).prefs.cards_on_screen;
  return std::clamp<std::size_t>(n, 1, 10);
}

// Removals must come first. For a key in both lists, dismiss marks the old slot as leaving and
// push then replaces it with a fresh one; in the opposite order the new card would be dismissed.
void NoticeStack::sync(const std::vector<std::string>& removed, const std::vector<NoticeEntry>& added,
                       gui::Context<NoticeStack>& cx) {
  for (const auto& key : removed) dismiss(key, cx);
  for (auto it = added.rbegin(); it != added.rend(); ++it) push(*it, cx);
}

void NoticeStack::push(const NoticeEntry& entry, gui::Context<NoticeStack>& cx) {
  auto self = cx.weak_entity();
  auto card = NoticeCard::make(cx.app(), entry, sidebar, client, self, hooks_.open);
  NoticeSlot slot;
  // Render reads the card's press, drag and swipe state, so a change in the card has to redraw the
  // stack too. The subscription is kept in the slot and goes away with it.
  slot.card_events = cx.app().observe_entity(card.id(), [self](gui::App& app) {
    self.update(app, [](NoticeStack&, gui::Context<NoticeStack>& c) { c.notify(); });
  });
  if (entry.needs_you) {
    const auto& convs = sidebar.read(cx.app()).conversations;
    auto conv = std::find_if(convs.begin(), convs.end(), [&](const auto& c) { return c.id == entry.agent; });
    if (conv != convs.end() && conv->mode == api::ConversationMode::Chat) {
      card.update(cx.app(), [&](NoticeCard& c, gui::Context<NoticeCard>& ccx) {
        // Storing the task in the card ties the load to that card: when a newer notice replaces
        // it, the old load has no slot to write to.
        c.load_ = ccx.spawn([client = client, key = entry.agent](gui::WeakEntity<NoticeCard> s, gui::AsyncApp acx) {
          return load_pending(s, acx, client, key);
        });
      });
    }
  }
  gui::Instant now = cx.app().now();
  auto old = std::find_if(slots.begin(), slots.end(), [&](const NoticeSlot& s) { return s.key == entry.agent; });
  if (old != slots.end()) {
    // A replacement takes over the old slot's tweens and position, so the card moves to the front
    // from where it stands instead of entering again. The countdown and the leaving mark are not
    // copied: the new notice starts with its full time and revives a slot that was on its way out.
    slot.y = old->y;
    slot.scale = old->scale;
    slot.height = old->height;
    slot.opacity = old->opacity;
    slot.content_opacity = old->content_opacity;
    slot.drag_x = old->drag_x;
    slot.drag_y = old->drag_y;
    slot.position = old->position;
    slot.expanded_y = old->expanded_y;
    slot.placed = old->placed;
    slot.behind = old->behind;
    slots.erase(old);
  } else {
    // Provisional values until the content is measured; render sets the real starting point when
    // it first places the slot.
    slot.y = slot.height = slot.opacity = slot.drag_x = slot.drag_y = Tween::at(0, now);
    slot.scale = slot.content_opacity = Tween::at(1, now);
  }
  slot.key = entry.agent;
  slot.stamp = entry.generation;
  slot.needs_you = entry.needs_you;
  slot.card = std::move(card);
  slots.insert(slots.begin(), std::move(slot));
  if (!ticking) start_ticker(cx);
  cx.notify();
}

// Callers check `ticking` first so that one loop runs at a time. Each path that ends the loop
// while the stack exists must clear the flag, or a later push would not start a new one.
void NoticeStack::start_ticker(gui::Context<NoticeStack>& cx) {
  ticking = true;
  ticker_ = cx.spawn([](gui::WeakEntity<NoticeStack> self, gui::AsyncApp acx) -> gui::Task<void> {
    while (true) {
      auto wait = acx.timer(100ms);
      co_await wait;
      bool go_on = false;
      bool alive = self.update(acx, [&](NoticeStack& s, gui::Context<NoticeStack>& c) {
        if (!s.window_) {
          // Not drawn yet: nothing can be attended to, so only an empty stack stops.
          go_on = !s.slots.empty();
          if (!go_on) s.ticking = false;
          return;
        }
        // The result is false when the window can't be reached. `go_on` then keeps its false value
        // and the loop ends.
        bool found = c.app().update_window(*s.window_, [&](gui::Window& w, gui::App&) { go_on = s.tick(w, c); });
        if (!found) s.ticking = false;
      });
      if (!alive || !go_on) co_return;
    }
  });
}

// Marks the slot as leaving and leaves the erasing to render. Slots already leaving are skipped,
// so repeated calls for one key neither restart the exit nor run the forget hook twice.
void NoticeStack::dismiss(const std::string& key, gui::Context<NoticeStack>& cx) {
  auto it = std::find_if(slots.begin(), slots.end(), [&](const NoticeSlot& s) { return s.key == key && !s.leaving; });
  if (it == slots.end()) return;
  Leave leave;
  leave.since = cx.app().now();
  // The front card slides down by its full height, the default `to_percent` of 100. One behind it
  // in the deck sinks by 40 % and fades faster. In the fanned-out column the exit starts from the
  // card's own place: with `expanded_y` 116 and height 102 it heads for -116 + 102 = -14.
  if (it->position == 0) {
    leave.slide = leave.fade = 400ms;
  } else if (!held) {
    leave.to_percent = 40;
    leave.slide = 500ms;
    leave.fade = 200ms;
  } else {
    leave.from_y = -it->expanded_y;
    leave.slide = leave.fade = 400ms;
  }
  it->leaving = leave;
  if (hooks_.forget) {
    auto forget = hooks_.forget;
    // Deferred so that the hook runs after this update, with copies because the slot may be gone
    // by then. The stamp lets the hook tell this notice from a newer one under the same key.
    cx.app().defer([forget, key = it->key, stamp = it->stamp](gui::App& app) { forget(key, stamp, app); });
  }
  cx.notify();
}

void NoticeStack::begin_drag(gui::Context<NoticeStack>& cx) {
  if (dragging) return;
  dragging = true;
  cx.notify();
}

void NoticeStack::end_drag(gui::Context<NoticeStack>& cx) {
  if (!dragging) return;
  dragging = false;
  cx.notify();
}

bool NoticeStack::is_held(const gui::Window& w, gui::App& cx) const {
  if (hovered || !hovered_cards.empty() || dragging) return true;
  // A leaving card is ignored even if its reply field still has the focus, so it can't keep the
  // pile open.
  for (const auto& s : slots)
    if (!s.leaving && s.card && s.card->read(cx).reply_focused(w, cx)) return true;
  return false;
}

// Unattended time is not counted: the countdown advances while the window is active and the pile
// isn't held. With 8 s left, 3 s of running followed by a hover stores 5 s, and the next running
// tick starts counting those 5 s.
bool NoticeStack::tick(gui::Window& w, gui::Context<NoticeStack>& cx) {
  if (slots.empty()) {
    ticking = false;
    return false;
  }
  bool pressed = false;
  // Ends a drag once no card reports being pressed, which covers a release that never reached
  // `end_drag`. Otherwise `dragging` would hold the pile and stop the countdowns.
  if (dragging) {
    for (const auto& s : slots)
      if (s.card && s.card->read(cx.app()).pressed()) pressed = true;
    if (!pressed) {
      dragging = false;
      cx.notify();
    }
  }
  gui::Instant now = cx.app().now();
  bool running = !pressed && !is_held(w, cx.app()) && w.is_active();
  std::vector<std::string> due;
  for (auto& s : slots) {
    if (s.leaving || s.needs_you) continue;
    if (running) {
      if (!s.countdown_since) s.countdown_since = now;
      if (now - *s.countdown_since >= s.remaining) due.push_back(s.key);
    } else {
      if (s.countdown_since) {
        auto spent = now - *s.countdown_since;
        s.remaining = spent >= s.remaining ? gui::Duration::zero() : s.remaining - spent;
        s.countdown_since.reset();
      }
      // Time that had already run out when the pause was noticed still counts, so such a card
      // leaves although the pile is now held.
      if (s.remaining == gui::Duration::zero()) due.push_back(s.key);
    }
  }
  for (const auto& key : due) dismiss(key, cx);
  return true;
}

std::vector<std::string> NoticeStack::keys() const {
  std::vector<std::string> out;
  for (const auto& s : slots) out.push_back(s.key);
  return out;
}

const NoticeSlot* NoticeStack::slot(const std::string& key) const {
  for (const auto& s : slots)
    if (s.key == key) return &s;
  return nullptr;
}

gui::AnyElement NoticeStack::render(gui::Window& w, gui::Context<NoticeStack>& cx) {
  // The ticker reaches the window through this id; until it is set, no countdown runs.
  window_ = w.id();
  gui::Instant now = cx.app().now();
  std::erase_if(slots, [&](const NoticeSlot& s) { return s.leaving && now >= s.leaving->since && now - s.leaving->since >= kDrop; });
  // Leaving cards get no hover handler below, so their hover-out would never arrive. Keys without
  // a live slot are dropped here, or they would hold the pile for good.
  for (auto it = hovered_cards.begin(); it != hovered_cards.end();) {
    bool live = std::any_of(slots.begin(), slots.end(), [&](const NoticeSlot& s) { return s.key == *it && !s.leaving; });
    it = live ? std::next(it) : hovered_cards.erase(it);
  }
  if (slots.empty()) {
    // The root element disappears with the last slot, so its hover state is reset by hand; a later
    // card would otherwise start out held.
    hovered = false;
    hovered_cards.clear();
    return gui::AnyElement(gui::div());
  }
  // Stored because `dismiss` picks its exit by the layout last drawn.
  held = is_held(w, cx.app());
  std::size_t lim = limit(cx.app());
  const float z = ui::zoom();
  const auto& pal = ui::pal();

  std::vector<std::size_t> visible;
  // Slots without a measured height are left out of the layout, which is also what makes the `at`
  // lookup in `h_of` valid.
  for (std::size_t i = 0; i < slots.size(); ++i)
    if (!slots[i].leaving && heights->count(slots[i].key)) visible.push_back(i);
  auto h_of = [&](std::size_t slot_ix) { return heights->at(slots[slot_ix].key) + kFrame; };
  std::size_t n = std::min(visible.size(), lim);
  float total = 0;
  if (n > 0) {
    // This becomes the root's height and so its hover area, gaps included. For three cards of 102,
    // 82 and 62 it is 28 + 102 = 130 collapsed and 28 + 246 = 274 held.
    total = kPeek * static_cast<float>(n - 1);
    if (held) {
      for (std::size_t i = 0; i < n; ++i) total += h_of(visible[i]);
    } else {
      total += h_of(visible[0]);
    }
  }
  float acc = 0;
  for (std::size_t i = 0; i < visible.size(); ++i) {
    NoticeSlot& s = slots[visible[i]];
    float h = h_of(visible[i]);
    float fi = static_cast<float>(i);
    // Negative y is upwards. With those three cards held, the offsets are 0, -116 and -212;
    // collapsed they are 0, -14 and -28, at scales 1, 0.95 and 0.9, and the rear cards take the
    // front card's height.
    float y = held ? -(acc + kPeek * fi) : -kPeek * fi;
    float scale = (i == 0 || held) ? 1.0f : 1.0f - kScaleStep * fi;
    float height = (i == 0 || held) ? h : h_of(visible[0]);
    float opacity = i < lim ? 1.0f : 0.0f;
    float content = (i == 0 || held) ? 1.0f : 0.0f;
    s.position = i;
    s.expanded_y = acc + kPeek * fi;
    bool behind_changed = false;
    // First placement starts the card one height below its resting edge and transparent; the
    // retargets that follow ease it in.
    if (!s.placed) {
      s.placed = true;
      s.behind = content == 0;
      s.y = Tween::at(height, now);
      s.scale = Tween::at(1, now);
      s.height = Tween::at(height, now);
      s.opacity = Tween::at(0, now);
      s.content_opacity = Tween::at(content, now);
      s.drag_x = s.drag_y = Tween::at(0, now);
    } else if (s.behind != (content == 0)) {
      s.behind = content == 0;
      behind_changed = true;
    }
    // Calling this in each frame is harmless to a running tween, because `retarget` ignores an
    // unchanged target.
    s.y.retarget(y, anim(kTween, cx.app()), kEase, now);
    s.scale.retarget(scale, anim(kTween, cx.app()), kEase, now);
    s.opacity.retarget(opacity, anim(kTween, cx.app()), kEase, now);
    s.content_opacity.retarget(content, anim(kTween, cx.app()), kEase, now);
    // Height eases when a card moves between front and rear roles. Otherwise it jumps, so the
    // frame keeps up with content that grows or shrinks.
    s.height.retarget(height, behind_changed ? anim(kTween, cx.app()) : gui::Duration::zero(), kEase, now);
    acc += h;
  }

  auto self = cx.weak_entity();
  gui::Pixels bottom = ui::zpx(16);
  if (!hooks_.keep_above.empty()) {
    const float right = w.viewport_size().width.value - ui::zpx(16).value, left = right - ui::zpx(kWidth).value;
    // The element's bounds are known once the frame is laid out, so the result applies to the next
    // one. Notifying only on a changed top edge keeps this from redrawing endlessly.
    w.after_frame([self, id = hooks_.keep_above, left, right](gui::Window& win, gui::App& app) {
      auto b = win.bounds_of(id);
      const bool in_way = b && b->size.height.value > 0 && b->right().value > left && b->left().value < right;
      const float top = in_way ? b->origin.y.value : -1;
      self.update(app, [&](NoticeStack& me, gui::Context<NoticeStack>& c) {
        if (me.clear_top_ == top) return;
        me.clear_top_ = top;
        c.notify();
      });
    });
    // Takes the larger of the normal margin and the room needed. At 100 % zoom, a viewport 800
    // high with the element's top at 760 gives 800 - 760 + 8 = 48 instead of 16.
    if (clear_top_ >= 0)
      bottom = gui::px(std::max(bottom.value, w.viewport_size().height.value - clear_top_ + ui::zpx(8).value));
  }
  auto root = gui::div().id("notice-stack").absolute().right(ui::zpx(16)).bottom(bottom).w(ui::zpx(kWidth))
                  .h(gui::px(total * z)).text_size(ui::zpx(13)).text_color(pal.fg_muted);
  root.on_hover(gui::listener(self, [](NoticeStack& me, const bool& in, gui::Window&, gui::Context<NoticeStack>& c) {
    me.hovered = in;
    c.notify();
  }));
  bool animating = false;
  // Goes from back to front, so the newest card is added last and painted on top.
  for (std::size_t ri = slots.size(); ri-- > 0;) {
    NoticeSlot& s = slots[ri];
    if (!s.card) continue;
    const NoticeCard& card = s.card->read(cx.app());
    float h = s.height.value_at(now);
    // Checked before `leaving`, so a swiped card carries on in the direction of its gesture.
    // Released at an x offset of 60, it heads for 60 + 360 = 420.
    if (card.swiped) {
      bool right = *card.swiped == Swipe::Right;
      float tx = card.swipe_offset.x + (right ? kWidth : 0);
      float ty = card.swipe_offset.y + (right ? 0 : h);
      s.drag_x.retarget(tx, anim(200ms, cx.app()), kEaseOut, now);
      s.drag_y.retarget(ty, anim(200ms, cx.app()), kEaseOut, now);
      s.opacity.retarget(0, anim(200ms, cx.app()), kEaseOut, now);
    } else if (s.leaving) {
      s.y.retarget(s.leaving->from_y + s.leaving->to_percent / 100 * h, anim(s.leaving->slide, cx.app()), kEase, now);
      s.scale.retarget(s.leaving->scale, anim(s.leaving->slide, cx.app()), kEase, now);
      s.opacity.retarget(0, anim(s.leaving->fade, cx.app()), kEase, now);
    } else {
      bool following = card.pressed() && card.drag_offset.axis != DragAxis::Undecided;
      // Zero duration pins the card to the pointer while pressed; after release the same targets
      // fall to 0 and ease back.
      gui::Duration d = following ? gui::Duration::zero() : anim(kTween, cx.app());
      s.drag_x.retarget(following ? card.drag_offset.x : 0, d, kEase, now);
      s.drag_y.retarget(following ? card.drag_offset.y : 0, d, kEase, now);
    }
    for (const Tween* t : {&s.y, &s.scale, &s.height, &s.opacity, &s.content_opacity, &s.drag_x, &s.drag_y})
      if (t->running(now)) animating = true;
    // With motion turned off no tween is running, so a leaving slot must request frames itself to
    // be erased when its time is up.
    if (s.leaving) animating = true;
    float y = s.y.value_at(now), sc = s.scale.value_at(now), o = s.opacity.value_at(now);
    float c = s.content_opacity.value_at(now), dx = s.drag_x.value_at(now), dy = s.drag_y.value_at(now);
    // Cards beyond the limit are not built once faded. This comes after the `animating` check
    // because a newly placed card is also transparent in its first frame and needs the next one.
    if (o < 0.01f && s.placed && !card.swiped && !s.leaving) continue;
    float oc = s.placed ? std::clamp(o, 0.0f, 1.0f) : 0.0f;
    float o3 = oc * oc * oc;
    auto frame = gui::div().id("notice-slot-" + s.key).absolute()
                     .bottom(gui::px(((1 - sc) * h / 2 - y - dy) * z))
                     .left(gui::px(((kWidth - kWidth * sc) / 2 + dx) * z))
                     .w(gui::px(kWidth * sc * z))
                     .bg(pal.menu).border_1().border_color(pal.menu_line).rounded(ui::zpx(12))
                     .shadow({gui::BoxShadow{gui::Hsla{0, 0, 0, 0.12f * o3}, {gui::px(0), ui::zpx(4)}, ui::zpx(24), gui::px(0)},
                              gui::BoxShadow{gui::Hsla{0, 0, 0, 0.08f * o3}, {gui::px(0), ui::zpx(1)}, ui::zpx(3), gui::px(0)}});
    // An unplaced frame gets no height and stays invisible, so its content lays out naturally for
    // the probe to measure.
    if (s.placed) frame.h(gui::px(h * sc * z)).opacity(o);
    else frame.opacity(0);
    std::string key = s.key;
    auto heights_cell = heights;
    // `flex_none` keeps the content at its natural height inside the clipped frame. The probe
    // fills the content, not the frame, so animating the frame doesn't alter the measurement.
    auto content = gui::div().relative_().w_full().flex_none().flex().flex_col().opacity(s.placed ? c : 1.0f)
                       .child(gui::AnyView(*s.card))
                       .child(gui::probe([heights_cell, key](gui::Bounds<gui::Pixels> b, gui::Window& win, gui::App&) {
                                float measured = b.size.height.value / ui::zoom();
                                auto it = heights_cell->find(key);
                                // Differences under half a unit are ignored, so rounding can't
                                // cause an endless cycle of measuring and refreshing.
                                if (it == heights_cell->end() || std::fabs(it->second - measured) >= 0.5f) {
                                  (*heights_cell)[key] = measured;
                                  win.refresh();
                                }
                              }).absolute().top(gui::px(0)).left(gui::px(0)).size_full());
    auto clip = gui::div().w_full().h_full().overflow_hidden().rounded(ui::zpx(12)).flex().flex_col().child(std::move(content));
    frame.child(std::move(clip));
    if (!card.swiped && !s.leaving) {
      frame.on_hover(gui::listener(self, [key](NoticeStack& me, const bool& in, gui::Window&, gui::Context<NoticeStack>& c2) {
        if (in) me.hovered_cards.insert(key);
        else me.hovered_cards.erase(key);
        c2.notify();
      }));
    }
    root.child(std::move(frame));
  }
  if (animating) w.request_animation_frame();
  return gui::AnyElement(std::move(root));
}

}  // namespace notices
