/*
 * Translates between SDL's input values and the gui's own types, with functions that keep no
 * state. For a key press, keystroke_from combines the key's name, its modifiers and the text it
 * typed, if that is known. typed_as_character compares the text with key_name's result to tell
 * whether it is more than the plain or shifted key. The rest map mouse buttons both ways and
 * cursor styles to SDL's cursors.
 */
#include "gui/platform_sdl/sdl_events.h"

#include "gui/clipboard.h"

#include <cctype>
#include <cstdio>

namespace gui::sdl {

// Each mask covers the left and the right key. Caps lock, num lock and AltGr are not carried over.
Modifiers modifiers_from(Uint16 mod) {
  Modifiers m;
  m.control = (mod & KMOD_CTRL) != 0;
  m.alt = (mod & KMOD_ALT) != 0;
  m.shift = (mod & KMOD_SHIFT) != 0;
  m.platform = (mod & KMOD_GUI) != 0;
  return m;
}

bool is_modifier_key(SDL_Keycode key) {
  switch (key) {
    case SDLK_LCTRL: case SDLK_RCTRL: case SDLK_LSHIFT: case SDLK_RSHIFT: case SDLK_LALT:
    case SDLK_RALT: case SDLK_LGUI: case SDLK_RGUI: case SDLK_MODE: case SDLK_CAPSLOCK:
    case SDLK_NUMLOCKCLEAR: case SDLK_SCROLLLOCK:
      return true;
    default:
      return false;
  }
}

// Gives nothing for modifiers and for keys without a name here, and keystroke_from then makes no
// keystroke.
std::optional<std::string> key_name(SDL_Keycode key) {
  if (is_modifier_key(key)) return std::nullopt;
  switch (key) {
    case SDLK_RETURN: case SDLK_KP_ENTER: case SDLK_RETURN2: return "enter";
    case SDLK_ESCAPE: return "escape";
    case SDLK_BACKSPACE: return "backspace";
    case SDLK_TAB: return "tab";
    case SDLK_SPACE: return "space";
    case SDLK_DELETE: return "delete";
    case SDLK_INSERT: return "insert";
    case SDLK_HOME: return "home";
    case SDLK_END: return "end";
    case SDLK_PAGEUP: return "pageup";
    case SDLK_PAGEDOWN: return "pagedown";
    case SDLK_LEFT: return "left";
    case SDLK_RIGHT: return "right";
    case SDLK_UP: return "up";
    case SDLK_DOWN: return "down";
    case SDLK_MENU: case SDLK_APPLICATION: return "menu";
    case SDLK_PRINTSCREEN: return "printscreen";
    case SDLK_PAUSE: return "pause";
    case SDLK_KP_DIVIDE: return "/";
    case SDLK_KP_MULTIPLY: return "*";
    case SDLK_KP_MINUS: return "-";
    case SDLK_KP_PLUS: return "+";
    case SDLK_KP_PERIOD: return ".";
    case SDLK_KP_EQUALS: return "=";
    default: break;
  }
  if (key >= SDLK_F1 && key <= SDLK_F12) return "f" + std::to_string(key - SDLK_F1 + 1);
  // A range of its own because SDL's codes for F13 and up do not follow F12; the third key in it
  // gives 2 + 13, so f15.
  if (key >= SDLK_F13 && key <= SDLK_F24) return "f" + std::to_string(key - SDLK_F13 + 13);
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return std::string(1, char('1' + (key - SDLK_KP_1)));
  // SDL puts keypad 0 after 9, so the formula above would give ':' for it.
  if (key == SDLK_KP_0) return "0";
  // Character keys: SDL's keycode is the character the layout gives the key without shift.
  if (key > 0x20 && key < 0x7F) {
    char c = static_cast<char>(key);
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return std::string(1, c);
  }
  // Keys without a character carry SDLK_SCANCODE_MASK in their code and must not be read as code
  // points.
  if (key >= 0xA0 && !(key & SDLK_SCANCODE_MASK)) {
    // A non-ASCII character key (é, ß, ...): its UTF-8.
    return utf8_of(static_cast<char32_t>(key));
  }
  return std::nullopt;
}

// c has to be a valid code point; its size alone picks the number of bytes.
std::string utf8_of(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // The euro sign, 0x20AC, gives 0xE2, 0x82, 0xAC: the top 4 bits, then 6 and 6.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

std::optional<Keystroke> keystroke_from(const SDL_Keysym& keysym, std::optional<std::string> typed) {
  auto name = key_name(keysym.sym);
  if (!name) return std::nullopt;
  Keystroke k;
  k.modifiers = modifiers_from(keysym.mod);
  k.key = *name;
  if (typed && !typed->empty()) {
    k.key_char = std::move(typed);
  } else if (k.key == "space" && !k.modifiers.control && !k.modifiers.alt && !k.modifiers.platform) {
    // Space gets its text even when none was passed in, but not with control, alt or platform
    // held. Shift does not prevent it.
    k.key_char = " ";
  }
  return k;
}

// True when the text tells something that the key's name and shift do not.
bool typed_as_character(const SDL_Keysym& keysym, std::string_view typed) {
  if (typed.empty()) return false;
  if (keysym.mod & KMOD_MODE) return true;  // AltGr as the third level's shift
  // Keys that are no character key of the layout (the keypad's digits) type their own text.
  const SDL_Keycode sym = keysym.sym;
  if ((sym & SDLK_SCANCODE_MASK) || sym <= 0x20 || sym == 0x7F) return false;
  auto own = key_name(sym);
  if (!own) return false;
  if (typed == *own) return false;
  // A letter's capital (shift or caps lock).
  if (typed.size() == 1 && own->size() == 1 && std::tolower(static_cast<unsigned char>(typed[0])) == (*own)[0]) return false;
  if (keysym.mod & KMOD_SHIFT) {
    // The key's shifted character: a letter's capital, or one character of the same script
    // (shift-1 types "!" on a US layout); which one the layout has is not known here.
    const auto first = static_cast<unsigned char>(typed[0]);
    // Length from the UTF-8 lead byte: 0xC3 >> 5 is 6, so 2 bytes. 0 marks a byte that cannot
    // start a character, and it never equals the size of the text, which is not empty here.
    const std::size_t len = first < 0x80 ? 1 : (first >> 5) == 6 ? 2 : (first >> 4) == 14 ? 3 : (first >> 3) == 30 ? 4 : 0;
    const bool ascii_key = sym < 0x80;
    // One character, ASCII exactly when the key is: "!" from shift-1 is just the shifted key,
    // while "£" from shift-3, 2 bytes on an ASCII key, counts as typed.
    if (len == typed.size() && (len == 1) == ascii_key) return false;
  }
  return true;
}

std::optional<MouseButton> mouse_button(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return MouseButton::Left;
    case SDL_BUTTON_RIGHT: return MouseButton::Right;
    case SDL_BUTTON_MIDDLE: return MouseButton::Middle;
    case SDL_BUTTON_X1: return MouseButton::Back;
    case SDL_BUTTON_X2: return MouseButton::Forward;
    default: return std::nullopt;
  }
}

Uint8 sdl_button(MouseButton button) {
  switch (button) {
    case MouseButton::Left: return SDL_BUTTON_LEFT;
    case MouseButton::Right: return SDL_BUTTON_RIGHT;
    case MouseButton::Middle: return SDL_BUTTON_MIDDLE;
    case MouseButton::Back: return SDL_BUTTON_X1;
    case MouseButton::Forward: return SDL_BUTTON_X2;
  }
  // Left stands in for a value that no case names.
  return SDL_BUTTON_LEFT;
}

SDL_SystemCursor system_cursor(CursorStyle style) {
  switch (style) {
    case CursorStyle::IBeam: return SDL_SYSTEM_CURSOR_IBEAM;
    case CursorStyle::PointingHand: case CursorStyle::DragLink: return SDL_SYSTEM_CURSOR_HAND;
    // SDL has no open or closed hand, so its four-way move cursor serves for both.
    case CursorStyle::ClosedHand: case CursorStyle::OpenHand: return SDL_SYSTEM_CURSOR_SIZEALL;
    case CursorStyle::Crosshair: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case CursorStyle::ResizeLeftRight: case CursorStyle::ResizeColumn: return SDL_SYSTEM_CURSOR_SIZEWE;
    case CursorStyle::ResizeUpDown: case CursorStyle::ResizeRow: return SDL_SYSTEM_CURSOR_SIZENS;
    case CursorStyle::ResizeUpLeftDownRight: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case CursorStyle::ResizeUpRightDownLeft: return SDL_SYSTEM_CURSOR_SIZENESW;
    case CursorStyle::OperationNotAllowed: return SDL_SYSTEM_CURSOR_NO;
    default: return SDL_SYSTEM_CURSOR_ARROW;
  }
}

std::string file_url(const std::string& path) { return clipboard_format::file_uri(path); }

}  // namespace gui::sdl
