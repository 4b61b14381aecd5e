/*
 * Shows a pill while the watched connection is stalled. A task owned by the view reads the
 * connection's health once per tick, and the view redraws only when the stall flag or the rounded
 * age text differs from what was shown last. The end of a stall also emits an event to
 * subscribers.
 */
#include "views/hosts/reconnecting_banner.h"

#include "gui/window.h"
#include "remote/clock.h"
#include "remote/connection.h"
#include "state/shell_prefs.h"
#include "theme/palette.h"

namespace reconnecting {

// Units are cut, not rounded: 59 gives "59 s", 119 gives "1 min", 3599 gives "59 min" and 7199
// gives "1 h". A negative age counts as zero.
std::string age_text(std::int64_t seconds) {
  if (seconds < 0) seconds = 0;
  if (seconds < 60) return std::to_string(seconds) + " s";
  if (seconds >= 3600) return std::to_string(seconds / 3600) + " h";
  return std::to_string(seconds / 60) + " min";
}

Reconnecting::Reconnecting(std::shared_ptr<corvex::remote::Connection> connection, gui::Context<Reconnecting>& cx)
    : connection_(std::move(connection)) {
  // The first draw already has a real snapshot instead of waiting a tick for one.
  health_ = read();
  // The task holds the view weakly, so polling does not keep it alive; the loop ends once the
  // update finds no view or the app is gone.
  poll_ = cx.spawn([](gui::WeakEntity<Reconnecting> self, gui::AsyncApp cx) -> gui::Task<void> {
    for (;;) {
      co_await cx.timer(kTick);
      gui::App* app = cx.app();
      if (!app) co_return;
      if (!self.update(*app, [](Reconnecting& me, gui::Context<Reconnecting>& c) { me.update_health(c); })) co_return;
    }
  });
}

corvex::remote::health::HealthSnapshot Reconnecting::read() const {
  return connection_ ? connection_->health() : corvex::remote::health::HealthSnapshot{};
}

std::string Reconnecting::shown_age(const corvex::remote::health::HealthSnapshot& h) const {
  if (!h.stalled || !h.last_success) return {};
  // The connection's own clock is preferred, so the age follows that clock when it differs from
  // the system's steady one.
  auto now = connection_ ? connection_->clock()->now() : std::chrono::steady_clock::now();
  return age_text(std::chrono::duration_cast<std::chrono::seconds>(now - *h.last_success).count());
}

void Reconnecting::update_health(gui::Context<Reconnecting>& cx) {
  corvex::remote::health::HealthSnapshot next = read();
  // Must be read before the new snapshot replaces the old one, or the end of a stall could not be
  // told below.
  bool was_stalled = health_.stalled;
  // Redrawn only when what the pill shows changes: it shows while stalled, with the age of the
  // last answer (each answer of a healthy hub moves `last_success` and shows nothing).
  std::string age = shown_age(next);
  // During a stall, going from 61 to 62 seconds keeps "1 min" and draws nothing; from 119 to 120
  // the text becomes "2 min" and the pill is redrawn.
  bool quiet = next.stalled == health_.stalled && age == shown_age_;
  // Stored even on a quiet tick, so that readers of the health get the latest snapshot.
  health_ = next;
  if (quiet) return;
  shown_age_ = std::move(age);
  cx.notify();
  // The early return cannot swallow this event, since a changed stall flag is never quiet.
  if (was_stalled && !next.stalled) cx.emit(Reconnected{});
}

gui::AnyElement Reconnecting::render(gui::Window&, gui::Context<Reconnecting>&) {
  if (!health_.stalled) return gui::div().id("reconnecting");
  const auto& pal = theme::palette();
  // Zoom is a percentage: at 150 the factor is 1.5 and the 12 px text is drawn at 18 px.
  const float z = static_cast<float>(state::zoom::current()) / 100.0f;
  auto pill = gui::div()
                  .id("reconnecting-pill")
                  .max_w(gui::relative(1.0f))
                  .flex()
                  .flex_row()
                  .items_center()
                  .py(gui::px(6 * z))
                  .px_(gui::rems(0.75f))
                  .gap(gui::rems(0.5f))
                  .border_1()
                  .rounded(gui::px(9999))
                  .bg(pal.menu)
                  .border_color(pal.menu_line)
                  .shadow({gui::BoxShadow{gui::hsla(0, 0, 0, 0.1f), {gui::px(0), gui::px(4 * z)}, gui::px(6 * z), gui::px(-1 * z)},
                           gui::BoxShadow{gui::hsla(0, 0, 0, 0.1f), {gui::px(0), gui::px(2 * z)}, gui::px(4 * z), gui::px(-2 * z)}})
                  .text_size(gui::px(12 * z))
                  .text_color(pal.fg_subtle);
  pill.child(gui::div().id("reconnecting-dot").flex_none().size(gui::px(6 * z)).rounded(gui::px(9999)).bg(pal.warning));
  // In a page narrower than the pill the word stays whole on its line, and the age is cut short.
  pill.child(gui::div().id("reconnecting-text").flex_none().whitespace_nowrap().child("Reconnecting\u2026"));
  // A stall with no answer on record shows the word alone, without an age.
  if (health_.last_success)
    pill.child(gui::div().id("reconnecting-age").min_w(gui::px(0)).truncate().text_color(pal.fg_faint)
                   .child("last answer " + shown_age(health_) + " ago"));
  return gui::div()
      .id("reconnecting")
      .absolute()
      .left(gui::px(0))
      .right(gui::px(0))
      .bottom(gui::px(12 * z))
      .flex()
      .flex_row()
      .justify_center()
      .child(std::move(pill));
}

}  // namespace reconnecting
