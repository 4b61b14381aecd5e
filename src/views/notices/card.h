#pragma once
// One floating notice card: an agent finished or needs the user. It shows the agent's logo and
// state, "Finished" or "Needs you", its title, place, waiting command and summary or question,
// and, while the pointer is over it or its reply field has the focus, Allow and Deny or the
// reply field with Send. It can be thrown away to the right or downwards. The stack owns it.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "api/client.h"
#include "api/records/chat_part.h"
#include "gui/app.h"
#include "kit/text_editor.h"
#include "views/notices/texts.h"

namespace sidebar {
class Sidebar;
}
namespace attention {
struct NoticeEntry;
}

namespace notices {

class NoticeStack;
// A notice the root hands the stack: the agent's key (conversation id or pane id), the root's
// generation as its stamp, and whether the agent needs the user.
using NoticeEntry = attention::NoticeEntry;

// Opens the conversation or tab a notice is about (the application root's business).
using OpenAgent = std::function<void(const std::string& key, gui::App&)>;

enum class Swipe { Right, Down };

class NoticeCard {
 public:
  static gui::Entity<NoticeCard> make(gui::App& app, const NoticeEntry& entry, gui::Entity<sidebar::Sidebar> sidebar,
                                      api::ApiClient client, gui::WeakEntity<NoticeStack> stack, OpenAgent open);
  NoticeCard(std::string k, bool needs, gui::Entity<sidebar::Sidebar> s, api::ApiClient c)
      : key(std::move(k)), needs_you(needs), sidebar(std::move(s)), client(std::move(c)) {}
  NoticeCard(NoticeCard&&) = default;

  gui::AnyElement render(gui::Window& w, gui::Context<NoticeCard>& cx);

  void send_reply(gui::Context<NoticeCard>& cx);
  void answer(bool allow, gui::Context<NoticeCard>& cx);
  void dismiss(gui::Context<NoticeCard>& cx);
  bool reply_focused(const gui::Window& w, gui::App& cx) const;
  bool pressed() const { return press_time.has_value(); }
  // The result step of Send, Allow and Deny: a success dismisses the card, a failure shows it.
  void apply_action_result(const std::optional<std::string>& error, gui::Context<NoticeCard>& cx);

  void press(gui::Point<gui::Pixels> at, gui::Context<NoticeCard>& cx);
  void drag(gui::Point<gui::Pixels> at, bool left_held, gui::Context<NoticeCard>& cx);
  void release(gui::Context<NoticeCard>& cx);

  std::optional<api::ChatPart> pending;
  std::string key;
  bool needs_you = false;
  std::optional<std::string> error;
  std::optional<gui::Instant> press_time;
  notices::DragStep drag_offset;  // its axis is the drag's axis
  gui::Point<gui::Pixels> press_position{};
  gui::Entity<sidebar::Sidebar> sidebar;
  gui::WeakEntity<NoticeStack> stack;
  api::ApiClient client;
  std::optional<gui::Entity<kit::TextEditor>> reply;
  std::optional<Swipe> swiped;
  DragStep swipe_offset;
  bool hovered = false;
  // The pointer is over the close button, and the pointer has engaged the card: growing a card
  // raises its header, so a pointer that came in over the close button engages it only once it
  // moves on to the rest of the card, and it stays engaged until the pointer leaves the card.
  bool close_hovered = false;
  bool pointer_engaged = false;
  bool dragged = false;
  bool busy = false;

 private:
  OpenAgent open_;
  gui::Subscription reply_events_;
  gui::Subscription sidebar_changes_;
  gui::Task<void> action_;
  gui::Task<void> load_;
  friend class NoticeStack;
};

}  // namespace notices
