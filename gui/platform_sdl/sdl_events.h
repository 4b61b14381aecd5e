#pragma once
// Translation of SDL's keyboard and mouse vocabulary into the framework's events. Kept apart from
// the platform so that it can be tested without a display.
#include <SDL2/SDL.h>

#include <optional>
#include <string>
#include <string_view>

#include "gui/input.h"

namespace gui::sdl {

Modifiers modifiers_from(Uint16 mod);
// The framework's name of a key ("a", "enter", "f5", "-", "space"); none for keys it has no name
// for and for the modifier keys themselves.
std::optional<std::string> key_name(SDL_Keycode key);
bool is_modifier_key(SDL_Keycode key);
std::optional<MouseButton> mouse_button(Uint8 button);
Uint8 sdl_button(MouseButton button);
// A character's UTF-8.
std::string utf8_of(char32_t c);
// A keystroke for a key event; `typed` is the text the key produced (SDL_TEXTINPUT) if any.
std::optional<Keystroke> keystroke_from(const SDL_Keysym& keysym, std::optional<std::string> typed);
// Is `typed` a character the layout composed for the key (AltGr, a dead key, compose) rather
// than the key's own character or its shifted one? SDL reports AltGr as alt on some layouts.
bool typed_as_character(const SDL_Keysym& keysym, std::string_view typed);

// Cursor shapes SDL has; None hides the cursor.
SDL_SystemCursor system_cursor(CursorStyle style);

// "file://" URL of a local path, with the bytes that URLs cannot hold percent-encoded.
std::string file_url(const std::string& path);

}  // namespace gui::sdl
