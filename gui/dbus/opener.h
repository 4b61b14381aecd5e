#pragma once
// Opening addresses and files with the desktop's default handler, and revealing a file in the
// file manager: the file manager's own interface, then the portal, then xdg-open.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/platform.h"

namespace gui::dbus {

class Bus;

// What an open request names once checked: a web or mail address to hand over as it is, or a
// local file. None for anything else (other schemes are refused: a handler for an arbitrary
// scheme can run programs).
struct OpenTarget {
  enum class Kind : uint8_t { Uri, File } kind;
  std::string uri;             // Uri: the address
  std::filesystem::path path;  // File: absolute
};
std::optional<OpenTarget> classify_open_target(std::string_view url_or_path);

// Starts a program without a shell; the launcher of the last resort (replaced in tests).
using Launcher = std::function<bool(const std::vector<std::string>& argv)>;

class DesktopOpener {
 public:
  // `bus` may be null: everything goes to the launcher ("xdg-open").
  DesktopOpener(std::shared_ptr<Bus> bus, std::shared_ptr<Dispatcher> dispatcher, Launcher launcher = nullptr);
  ~DesktopOpener();

  // Main thread; the work happens on the background executor and its outcome is not reported.
  // `url_or_path`: an http, https or mailto address, a file:// URI or a path.
  void open(std::string_view url_or_path);
  void reveal(const std::filesystem::path& path);

  // The same, blocking (the background side; tests). False when nothing could be asked.
  bool open_now(std::string_view url_or_path);
  bool reveal_now(const std::filesystem::path& path);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace gui::dbus
