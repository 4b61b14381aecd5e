#pragma once
// A small Wayland compositor of the tests' own, on a thread of its own: one seat with a pointer,
// a data device manager, the primary selection and pointer gestures (which weston's X11 back end
// lacks), enough to drive a client's pinches and selections.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace gui::test {

class MiniCompositor {
 public:
  MiniCompositor();
  ~MiniCompositor();
  MiniCompositor(const MiniCompositor&) = delete;
  MiniCompositor& operator=(const MiniCompositor&) = delete;

  // Listens on a socket in $XDG_RUNTIME_DIR; false when it cannot.
  bool start();
  const std::string& socket() const;

  // The pointer enters the client's last surface at (x, y), then pinches through `scales` (since
  // the start) and ends. False when the client has no surface, pointer or pinch gesture yet.
  bool pinch(double x, double y, const std::vector<double>& scales, bool cancelled);
  // Offers a clipboard selection of these types and bytes to the client.
  bool set_selection(std::vector<std::pair<std::string, std::string>> offers);
  // Offers a primary selection of these types and bytes to the client.
  bool set_primary(std::vector<std::pair<std::string, std::string>> offers);
  // The types of the client's primary selection source, once it set one.
  std::vector<std::string> primary_source_types();
  // Asks the client's primary source for `type`; none when it gives nothing within 2 s.
  std::optional<std::string> read_primary_source(const std::string& type);

  struct State;

 private:
  std::unique_ptr<State> s_;
};

}  // namespace gui::test
