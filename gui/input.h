#pragma once
// Input events as the platform delivers them to a window, in logical pixels of the window.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "gui/geometry.h"

namespace gui {

struct Modifiers {
  bool control = false;
  bool alt = false;
  bool shift = false;
  bool platform = false;  // Super on Linux
  bool function = false;
  bool operator==(const Modifiers&) const = default;
  bool any() const { return control || alt || shift || platform || function; }
};

// One key press: the modifiers and the key's name ("a", "enter", "left", "f5", "-", "+", "space").
// `key_char` is the text the key types (with shift applied) when it types any.
struct Keystroke {
  Modifiers modifiers;
  std::string key;
  std::optional<std::string> key_char;

  // Parses the binding notation: modifiers "ctrl", "alt", "shift", "super" (also "cmd", "win",
  // "platform"), "fn", joined to the key by "-": "ctrl-shift-k", "ctrl--" (the minus key),
  // "ctrl-+" (the plus key), "escape". None for an empty or malformed text.
  static std::optional<Keystroke> parse(std::string_view text);
  // "ctrl-shift-k": the notation `parse` reads.
  std::string text() const;
  // Does a typed keystroke match this binding stroke? Keys compare by name; a binding of a
  // character key ("?") also matches the key that types it when shift was needed for it.
  bool matches(const Keystroke& typed) const;
  bool operator==(const Keystroke& o) const { return modifiers == o.modifiers && key == o.key; }
};

enum class MouseButton : uint8_t { Left, Right, Middle, Back, Forward };

struct KeyDownEvent {
  Keystroke keystroke;
  bool is_held = false;  // auto-repeat
};
struct KeyUpEvent {
  Keystroke keystroke;
};
struct ModifiersChangedEvent {
  Modifiers modifiers;
};
struct MouseDownEvent {
  MouseButton button = MouseButton::Left;
  Point<Pixels> position;
  Modifiers modifiers;
  int click_count = 1;  // the platform's count of quick presses at one spot
  bool first_mouse = false;
};
struct MouseUpEvent {
  MouseButton button = MouseButton::Left;
  Point<Pixels> position;
  Modifiers modifiers;
  int click_count = 1;
};
struct MouseMoveEvent {
  Point<Pixels> position;
  std::optional<MouseButton> pressed_button;
  Modifiers modifiers;
};
struct MouseExitEvent {
  Point<Pixels> position;
  Modifiers modifiers;
};

enum class TouchPhase : uint8_t { Started, Moved, Ended };
// Either lines (a wheel's notches) or pixels (a touchpad).
// Lines of text one notch of a mouse wheel scrolls, as desktop toolkits do.
inline constexpr float kWheelScrollLines = 3;

struct ScrollDelta {
  enum class Kind : uint8_t { Lines, Pixels };
  Kind kind = Kind::Lines;
  Point<float> lines;
  Point<Pixels> pixels;
  static ScrollDelta of_lines(float x, float y) { return {Kind::Lines, {x, y}, {}}; }
  static ScrollDelta of_pixels(Pixels x, Pixels y) { return {Kind::Pixels, {}, {x, y}}; }
  Point<Pixels> to_pixels(Pixels line_height) const {
    return kind == Kind::Pixels ? pixels : Point<Pixels>{line_height * lines.x, line_height * lines.y};
  }
};
struct ScrollWheelEvent {
  Point<Pixels> position;
  ScrollDelta delta;
  Modifiers modifiers;
  TouchPhase touch_phase = TouchPhase::Moved;
};

// Files dragged in from outside the program.
struct FileDropEvent {
  enum class Phase : uint8_t { Entered, Moved, Dropped, Exited };
  Phase phase = Phase::Entered;
  Point<Pixels> position;
  std::vector<std::filesystem::path> paths;  // set on Entered and Dropped
};

using PlatformInput = std::variant<KeyDownEvent, KeyUpEvent, ModifiersChangedEvent, MouseDownEvent,
                                   MouseUpEvent, MouseMoveEvent, MouseExitEvent, ScrollWheelEvent,
                                   FileDropEvent>;

enum class CursorStyle : uint8_t {
  Arrow, IBeam, PointingHand, ClosedHand, OpenHand, Crosshair, ResizeLeftRight, ResizeUpDown,
  ResizeColumn, ResizeRow, ResizeUpLeftDownRight, ResizeUpRightDownLeft, OperationNotAllowed,
  DragCopy, DragLink, None,
};

}  // namespace gui
