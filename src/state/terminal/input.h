#pragma once
// What a terminal sends for keys, pastes and mouse events, and the links and paths found in its
// text. Pure functions: the view gathers the inputs, including the modes the program switched on.
#include "base/unicode_text.h"
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace terminal_input {

struct KeyInput {
  std::optional<std::string> text;  // what the key types under the layout; may be empty
  std::string key;                  // "a", "7", "enter", "left", "f5", ...
  bool ctrl = false, alt = false, shift = false;
  bool app_cursor = false;
  bool keyboard_protocol = false;  // any kitty keyboard enhancement flag is set
  bool character_input = false;
};

// The bytes for a key press, or none when the key sends nothing.
std::optional<std::string> encode_key(const KeyInput& k);
std::string tilde_key(int m, int n);
std::string function_key(int m, char c);

// Pasted text as the program receives it; `bracketed` is the program's bracketed-paste mode.
std::string paste_bytes(std::string_view text, bool bracketed);
// A paste that holds control characters other than tab, line feed and carriage return (escape
// sequences, ^C, ^D, C1 controls) could steer the program; it is sent only after the user agrees.
bool paste_has_controls(std::string_view text);
// The text with those control characters removed.
std::string strip_paste_controls(std::string_view text);

struct MouseReport {
  std::uint64_t column = 0, line = 0;
  std::uint8_t button = 0;  // 0 left, 1 middle, 2 right, 64/65 wheel up/down
  bool pressed = true;
  bool motion = false;
  bool shift = false, alt = false, ctrl = false;
};
std::optional<std::string> mouse_report(const MouseReport& r, bool sgr);

// ---- links and paths; a line is one character per cell, so indices are columns.
struct UrlMatch {
  std::size_t start = 0, end = 0;
  std::string text;
  bool operator==(const UrlMatch&) const = default;
};
struct PathCandidate {
  std::string path;
  std::optional<std::uint32_t> line, column;
  std::size_t start = 0, end = 0;
  bool operator==(const PathCandidate&) const = default;
};

std::optional<UrlMatch> url_at(const std::u32string& line, std::size_t column);
std::vector<PathCandidate> path_candidates(const std::u32string& line);
std::u32string trim_trailing(std::u32string_view chars);
std::tuple<std::u32string, std::optional<std::uint32_t>, std::optional<std::uint32_t>> split_line_col(
    std::u32string_view chars);
bool is_path_like(std::u32string_view text);
std::optional<std::size_t> path_after_separator(std::u32string_view token, std::size_t from);
// The local path of a "file://" URI (empty host or "localhost"), percent-decoded.
std::optional<std::string> file_url_path(std::string_view uri);
// A target the browser may be handed: http, https or mailto (the scheme in any case). A program's
// hyperlink to any other scheme would start whatever handles that scheme, so it is no link.
bool is_web_url(std::string_view uri);

using unicode_text::to_utf8;

}  // namespace terminal_input
