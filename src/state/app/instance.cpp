/*
 * Reads and writes the one-line requests between instances, and holds the process-wide channel for
 * pairing links. Quit has no line form, so parse never yields it.
 */
#include "state/app/instance.h"

#include <mutex>

#include "base/unicode_text.h"

namespace instance {

std::optional<InstanceMessage> InstanceMessage::parse(std::string_view line) {
  std::string_view text = unicode_text::trim(line);
  if (text == "show") return Show{};
  constexpr std::string_view kPair = "pair ";
  // Trimming comes first, so "pair " with no link has shrunk to "pair" and is refused; a parsed
  // Pair has a non-empty link.
  if (text.size() > 4 && text.substr(0, kPair.size()) == kPair)
    return Pair{std::string(unicode_text::trim(text.substr(kPair.size())))};
  return std::nullopt;
}

std::string request_line(const std::optional<std::string>& deep_link) {
  if (!deep_link) return "show";
  return "pair " + std::string(unicode_text::trim(*deep_link));
}

}  // namespace instance

namespace pending_links {

namespace {
struct Channel {
  std::pair<gui::Sender<std::string>, gui::Receiver<std::string>> ends = gui::channel<std::string>();
};
Channel& channel() {
  static Channel c;  // made once, by whichever thread comes first
  return c;
}
}  // namespace

// Senders are handed out by value, while receiver() gives a reference to the single stored end.
gui::Sender<std::string> sender() { return channel().ends.first; }
gui::Receiver<std::string>& receiver() { return channel().ends.second; }

}  // namespace pending_links
