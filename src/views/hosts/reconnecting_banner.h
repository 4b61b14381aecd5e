#pragma once
// The pill over the bottom of the window that says the watched host stopped answering, and how
// long ago it last did. It draws nothing while the host answers and offers no action: the
// transport retries by itself. Built once per root view and kept for its whole life.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "gui/app.h"
#include "gui/element.h"
#include "remote/health.h"

namespace corvex::remote {
class Connection;
}

namespace reconnecting {

// The host answered again after a stall.
struct Reconnected {};

// "{} s" under a minute, "{} min" under an hour, "{} h" from then on.
std::string age_text(std::int64_t seconds);

class Reconnecting {
 public:
  using Event = Reconnected;
  static constexpr std::chrono::seconds kTick{1};

  Reconnecting(std::shared_ptr<corvex::remote::Connection> connection, gui::Context<Reconnecting>& cx);

  // Reads the health again: re-renders on a change that shows, emits after a stall ends.
  void update_health(gui::Context<Reconnecting>& cx);
  const corvex::remote::health::HealthSnapshot& health() const { return health_; }

  gui::AnyElement render(gui::Window& window, gui::Context<Reconnecting>& cx);

 private:
  corvex::remote::health::HealthSnapshot read() const;
  // The age of the last answer as the pill shows it; empty when the pill does not show one.
  std::string shown_age(const corvex::remote::health::HealthSnapshot& h) const;

  corvex::remote::health::HealthSnapshot health_;
  std::string shown_age_;
  std::shared_ptr<corvex::remote::Connection> connection_;
  gui::Task<void> poll_;
};

}  // namespace reconnecting
