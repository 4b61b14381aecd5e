#pragma once
// X11 selections by type (CLIPBOARD and PRIMARY), read on a connection of their own so that a
// large (INCR) or slow transfer never holds up the window's event loop, and so that this program's
// own selection (owned through SDL's connection) is served by the loop while it is read.
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "gui/clipboard.h"

namespace gui::x11 {

struct SelectionReadOptions {
  // The longest wait for each answer of the owner (each chunk of an INCR transfer included).
  std::chrono::milliseconds timeout{2000};
  // Larger contents are dropped rather than held in memory.
  std::size_t max_bytes = std::size_t(256) << 20;
};

// What the selection's owner offers, as entries: files (text/uri-list, or the copied-files list
// with its "cut"), an image (PNG first), and text (UTF-8; Latin-1 STRING converted). None when
// the selection has no owner, the display cannot be opened, or the owner answered nothing in
// time. Blocks: call it on a background thread.
// Installs the error handler that keeps a reader's X errors (caused by what an owner answers) from
// ending the process. Call it on the main thread once the video driver has started (SDL installs
// its own handler then); `read_selection` calls it too.
void prepare_selection_reading();

// While it lives, X errors on `display` are ignored (requests about other clients' windows, which
// may be gone); it waits for the server's answer to what was sent before it ends.
class ErrorTrap {
 public:
  explicit ErrorTrap(void* display);
  ~ErrorTrap();
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

 private:
  void* display_;
};

std::optional<ClipboardItem> read_selection(const std::string& display_name, ClipboardKind kind,
                                            SelectionReadOptions options = {});

// Offers an item to other programs: owns the selection on a connection and thread of its own
// until another program (or SDL, for this program's text) takes it, or until it is destroyed.
// Text goes as UTF8_STRING and text/plain, an image under its MIME type, files as text/uri-list,
// the copied-files list and their paths as text; large answers in INCR chunks.
class SelectionServer {
 public:
  // None when the display cannot be opened or the selection could not be taken.
  static std::unique_ptr<SelectionServer> start(const std::string& display_name, ClipboardKind kind, ClipboardItem item);
  ~SelectionServer();
  bool owns() const { return owns_; }

 private:
  SelectionServer() = default;
  void run(void* display, unsigned long window, unsigned long selection);
  ClipboardItem item_;
  std::thread thread_;
  std::atomic<bool> stop_{false}, owns_{false};
};

}  // namespace gui::x11
