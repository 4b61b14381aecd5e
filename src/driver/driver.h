#pragma once
// The test driver: a script (normally a named pipe a harness writes to) steers the first window
// as a user would, through synthesized input, and writes marks on standard error.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "gui/app.h"
#include "gui/input.h"

namespace driver {

namespace step {
struct MouseMove {
  gui::Point<gui::Pixels> position;
  std::optional<gui::MouseButton> held;
  bool operator==(const MouseMove&) const = default;
};
struct MouseDown {
  gui::MouseButton button = gui::MouseButton::Left;
  gui::Point<gui::Pixels> position;
  int click_count = 1;
  bool operator==(const MouseDown&) const = default;
};
struct MouseUp {
  gui::MouseButton button = gui::MouseButton::Left;
  gui::Point<gui::Pixels> position;
  int click_count = 1;
  bool operator==(const MouseUp&) const = default;
};
struct Keystroke {
  std::string text;  // key map notation, "ctrl-s"
  bool operator==(const Keystroke&) const = default;
};
struct TypeChar {
  char32_t c = 0;
  bool operator==(const TypeChar&) const = default;
};
struct Wait {
  std::uint64_t ms = 0;
  bool operator==(const Wait&) const = default;
};
struct Scroll {
  gui::Point<gui::Pixels> position;
  float lines = 0;
  bool control = false;
  bool operator==(const Scroll&) const = default;
};
struct PixelScroll {
  gui::Point<gui::Pixels> position;
  float pixels = 0;
  bool operator==(const PixelScroll&) const = default;
};
struct Resize {
  float width = 0, height = 0;
  bool operator==(const Resize&) const = default;
};
// The interface zoom in percent, as the zoom keys and the settings set it (not stored).
struct Zoom {
  std::uint32_t percent = 100;
  bool operator==(const Zoom&) const = default;
};
// A theme by name: "dark", "light", "system" or a gallery theme's id (not stored).
struct Theme {
  std::string name;
  bool operator==(const Theme&) const = default;
};
}  // namespace step

using Step = std::variant<step::MouseMove, step::MouseDown, step::MouseUp, step::Keystroke, step::TypeChar,
                          step::Wait, step::Scroll, step::PixelScroll, step::Resize, step::Zoom, step::Theme>;

// What one script line asks for: its steps, and the text of a mark to write.
struct Command {
  std::vector<Step> steps;
  std::optional<std::string> mark;
};
Command parse_line(std::string_view line);

// The key press that types `c`.
gui::Keystroke keystroke_for(char32_t c);

// Performs one step on the window (none of the waiting). Zoom and theme steps change the whole
// program, as the settings do.
void apply_step(gui::Window& window, const Step& step);
void apply_step(gui::Window& window, gui::App& app, const Step& step);

// Starts the reader thread and the step task for the window.
void start(gui::App& app, const std::string& script_path, gui::WindowId window);

// The reader thread: sends each line of the script into `lines`. A pipe is opened again at its
// end, to wait for the next writer; a regular file is read once. Ends when the path cannot be
// opened or the step task is gone.
void read_script(std::string path, gui::Sender<std::string> lines);

// The step task: one line's steps at a time, in order.
gui::Task<void> run(gui::AsyncApp cx, gui::Receiver<std::string> lines, gui::WindowId window);

}  // namespace driver
