#pragma once
// The pile of floating notice cards in the window's bottom-right corner: one slot per agent
// (keyed by conversation id or pane id), the newest in front. Finished notices leave after 8 s
// of attended time; notices that need the user stay. Collapsed into a deck, fanned out into a
// column while the user points at it or works in a card; every move is an eased tween.
//
//   auto stack = notices::NoticeStack::make(app, sidebar, client, {.forget = ..., .open = ...});
//   root.child(gui::AnyView(stack));   // a child of the window's positioned root
//   stack.update(app, [&](auto& s, auto& cx) { s.sync(removed_keys, new_entries, cx); });
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "api/client.h"
#include "gui/app.h"
#include "state/app/attention.h"
#include "views/notices/card.h"
#include "views/notices/texts.h"

namespace sidebar {
class Sidebar;
}

namespace notices {

struct NoticeHooks {
  // The notice with this key and stamp started leaving (called after the stack's update).
  std::function<void(const std::string& key, std::uint64_t stamp, gui::App&)> forget;
  // A click on a card: open the agent's conversation or tab.
  OpenAgent open;
  // How many cards show at once; the notification preferences' "cardsOnScreen" when not given.
  std::function<std::size_t(gui::App&)> cards_on_screen;
  // Every tween jumps, as it does while the desktop asks for no motion (the app's reduced motion).
  bool animations_disabled = false;
  // An element drawn along the window's bottom (the reconnecting banner): while a frame draws it
  // reaching into the cards' column, the cards stand clear above it.
  std::string keep_above;
};

struct Leave {
  gui::Instant since{};
  gui::Duration slide{};
  gui::Duration fade{};
  float from_y = 0;
  float to_percent = 100;
  float scale = 1.0f;
};

struct NoticeSlot {
  std::string key;
  std::uint64_t stamp = 0;
  bool needs_you = false;
  Tween y, scale, height, opacity, content_opacity, drag_x, drag_y;
  std::optional<gui::Instant> countdown_since;
  gui::Duration remaining = std::chrono::seconds(8);
  std::optional<Leave> leaving;
  std::optional<gui::Entity<NoticeCard>> card;
  std::size_t position = 0;
  float expanded_y = 0;
  gui::Subscription card_events;
  bool placed = false;
  bool behind = false;
};

class NoticeStack {
 public:
  static gui::Entity<NoticeStack> make(gui::App& app, gui::Entity<sidebar::Sidebar> sidebar, api::ApiClient client,
                                       NoticeHooks hooks = {});
  NoticeStack(gui::Entity<sidebar::Sidebar> s, api::ApiClient c, NoticeHooks h)
      : sidebar(std::move(s)), client(std::move(c)), hooks_(std::move(h)) {}
  NoticeStack(NoticeStack&&) = default;

  // The root's update: `removed` leave first, then `added` are pushed from the last to the first,
  // so the first of them ends in front.
  void sync(const std::vector<std::string>& removed, const std::vector<NoticeEntry>& added,
            gui::Context<NoticeStack>& cx);
  void push(const NoticeEntry& entry, gui::Context<NoticeStack>& cx);
  void dismiss(const std::string& key, gui::Context<NoticeStack>& cx);
  void begin_drag(gui::Context<NoticeStack>& cx);
  void end_drag(gui::Context<NoticeStack>& cx);
  // Whether the user attends to the pile: points at it, presses a card or types in one.
  bool is_held(const gui::Window& w, gui::App& cx) const;
  // One step of the countdown; false when the ticker should end.
  bool tick(gui::Window& w, gui::Context<NoticeStack>& cx);
  gui::AnyElement render(gui::Window& w, gui::Context<NoticeStack>& cx);

  // The slots' keys front first, leaving ones included (tests and the root).
  std::vector<std::string> keys() const;
  const NoticeSlot* slot(const std::string& key) const;

  std::vector<NoticeSlot> slots;
  gui::Entity<sidebar::Sidebar> sidebar;
  api::ApiClient client;
  std::set<std::string> hovered_cards;
  std::shared_ptr<std::map<std::string, float>> heights = std::make_shared<std::map<std::string, float>>();
  bool hovered = false;
  bool dragging = false;
  bool held = false;
  bool ticking = false;

 private:
  // `d`, or zero while the tweens jump.
  gui::Duration anim(gui::Duration d, const gui::App& cx) const {
    return hooks_.animations_disabled || cx.reduced_motion() ? gui::Duration::zero() : d;
  }
  std::size_t limit(gui::App& cx) const;
  void start_ticker(gui::Context<NoticeStack>& cx);

  NoticeHooks hooks_;
  float clear_top_ = -1;  // the top edge of `keep_above` in the last frame, where it is in the way; -1: not
  std::optional<gui::WindowId> window_;
  gui::Task<void> ticker_;
};

}  // namespace notices
