#pragma once
// The seat's data device (clipboard by type, drags from other programs), primary selection and
// pinch gestures on Wayland. They live on SDL's display but on an event queue and thread of their
// own, so SDL's dispatch neither takes their events nor waits for their transfers; contents are
// read through pipes on background threads.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gui/clipboard.h"

struct wl_display;

namespace gui::wayland {

// A step of a drag from another program, in the surface's logical pixels. A drop ends the drag
// (no leave follows it); its paths are empty when the source gave no files.
struct DragStep {
  enum class Kind { Enter, Motion, Leave, Drop } kind = Kind::Enter;
  void* surface = nullptr;  // the wl_surface under the drag
  double x = 0, y = 0;
  std::vector<std::string> types;            // Enter: the offered MIME types
  std::vector<std::filesystem::path> paths;  // Drop
};

// A step of a touchpad pinch; `scale` is since the gesture began, the position the pointer's.
struct PinchStep {
  enum class Phase { Begin, Update, End } phase = Phase::Begin;
  void* surface = nullptr;
  double x = 0, y = 0;
  double scale = 1;
  bool cancelled = false;
};

// Called on the seat's thread or a transfer's background thread, never on the caller's.
struct SeatCallbacks {
  std::function<void(DragStep)> on_drag;
  std::function<void(PinchStep)> on_pinch;
};

struct ReadOptions {
  // The longest wait for the source's next bytes.
  std::chrono::milliseconds timeout{2000};
  // Larger contents are dropped rather than held in memory.
  std::size_t max_bytes = std::size_t(256) << 20;
  // Only the text (a caller that waits for it).
  bool text_only = false;
};

class Seat {
 public:
  // None when the display offers no seat or no data device manager.
  static std::unique_ptr<Seat> start(wl_display* display, SeatCallbacks callbacks);
  ~Seat();
  Seat(const Seat&) = delete;
  Seat& operator=(const Seat&) = delete;

  // What the compositor gives beside the data device.
  bool has_primary_selection() const;
  bool has_pinch() const;

  // The selection's contents by type; `done` runs once, on a background thread, with none when
  // nothing is offered to this program (it has no keyboard focus) or nothing could be read.
  // What this program offers itself is answered without the compositor.
  void read(ClipboardKind kind, std::function<void(std::optional<ClipboardItem>)> done, ReadOptions options = {});
  // Offers an item as the selection until another client (or SDL, for this program's text) takes
  // it. False when that selection is not available here.
  bool offer(ClipboardKind kind, ClipboardItem item);
  // Gives up what `offer` set, before SDL sets its text.
  void withdraw(ClipboardKind kind);

  struct State;

 private:
  explicit Seat(std::unique_ptr<State> state);
  std::unique_ptr<State> s_;
};

// The MIME types worth reading from what a source offers, in the order they are read: the
// copied-files list and the uri-list, one image (PNG first), one text.
std::vector<std::string> types_to_read(const std::vector<std::string>& offered);
// The item those reads make (a type that could not be read has no bytes); none when empty.
std::optional<ClipboardItem> item_of_reads(const std::vector<std::pair<std::string, std::optional<std::string>>>& reads);
// What an item is offered as: each MIME type with its bytes.
std::vector<std::pair<std::string, std::string>> offers_of(const ClipboardItem& item);

}  // namespace gui::wayland
