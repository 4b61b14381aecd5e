#pragma once
// Requests to the running instance: from a second start (over the single-instance socket) and
// from the tray. They reach the main thread through the instance channel.
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "gui/channel.h"

namespace instance {

struct Show {
  bool operator==(const Show&) const = default;
};
struct Pair {
  std::string link;
  bool operator==(const Pair&) const = default;
};
struct Quit {
  bool operator==(const Quit&) const = default;
};

struct InstanceMessage : std::variant<Show, Pair, Quit> {
  using std::variant<Show, Pair, Quit>::variant;
  // "show", or "pair " and a link, after trimming white space; anything else gives none.
  static std::optional<InstanceMessage> parse(std::string_view line);
};

using InstanceSender = gui::Sender<InstanceMessage>;
using InstanceReceiver = gui::Receiver<InstanceMessage>;

// The socket line for a request: "show", or "pair " and the link trimmed of white space.
std::string request_line(const std::optional<std::string>& deep_link);

}  // namespace instance

namespace pending_links {
// The process-wide channel of pairing links waiting for a root view, made on first use.
gui::Sender<std::string> sender();
// Its one receiving end (the root view's pairing-link task takes links from it).
gui::Receiver<std::string>& receiver();
}  // namespace pending_links
