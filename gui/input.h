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
  // The key's text is a character the keyboard layout composed (AltGr, a dead key, a compose
  // sequence), not the key's own: the modifiers held went into it and make no shortcut of it.
  bool character_input = false;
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
// `touch_phase`: a touchpad's scroll starts (fingers down), moves and ends (fingers lifted, so
// kinetic scrolling may follow); a wheel's notches are all Moved.
struct ScrollWheelEvent {
  Point<Pixels> position;
  ScrollDelta delta;
  Modifiers modifiers;
  TouchPhase touch_phase = TouchPhase::Moved;
};

// Files dragged in from outside the program: Entered, Moved (any number), then Dropped or
// Exited. Window systems that hand the data over only at the drop (X11's and Wayland's drags)
// give the paths on Dropped alone; Entered and Moved then carry only the offered types.
struct FileDropEvent {
  enum class Phase : uint8_t { Entered, Moved, Dropped, Exited };
  Phase phase = Phase::Entered;
  Point<Pixels> position;
  std::vector<std::filesystem::path> paths;  // on Dropped; on Entered when known before the drop
  std::vector<std::string> mime_types = {};  // what the source offers ("text/uri-list"), when known
};

// A touchpad pinch: `delta` is the change of scale since the last event of the gesture (0.1 is
// ten per cent larger), `position` its centre (the pointer). Started, any number of Moved, Ended.
struct PinchEvent {
  Point<Pixels> position;
  float delta = 0;
  Modifiers modifiers;
  TouchPhase phase = TouchPhase::Moved;
};

using PlatformInput = std::variant<KeyDownEvent, KeyUpEvent, ModifiersChangedEvent, MouseDownEvent,
                                   MouseUpEvent, MouseMoveEvent, MouseExitEvent, ScrollWheelEvent,
                                   FileDropEvent, PinchEvent>;

// ClosedHand and OpenHand are the theme's "grabbing" and "grab", DragCopy and DragLink its "copy"
// and "alias"; each falls back to the nearest cursor the system has.
enum class CursorStyle : uint8_t {
  Arrow, IBeam, PointingHand, ClosedHand, OpenHand, Crosshair, ResizeLeftRight, ResizeUpDown,
  ResizeColumn, ResizeRow, ResizeUpLeftDownRight, ResizeUpRightDownLeft, OperationNotAllowed,
  DragCopy, DragLink, None,
};

}  // namespace gui
