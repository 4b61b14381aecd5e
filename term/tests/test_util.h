/*
 * Turns a terminal's grid into plain strings for tests to compare, and keeps what the core reports
 * through its listener callbacks for inspection afterwards. The text helpers carry characters
 * only, no colours or attributes.
 */
#pragma once
// Helpers shared by the terminal tests: screen dumps and a recording listener.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "term/terminal.h"

namespace term::testing {

// The text of a grid line, trailing spaces removed; wide-character spacers are skipped.
inline std::string line_text(const Terminal& t, int line) {
  const Row& r = t.line(line);
  std::string s;
  for (size_t x = 0; x < r.size(); ++x) {
    const Cell& c = r[x];
    if (c.flags & (kWideCharSpacer | kLeadingWideSpacer)) continue;
    // A cell holding 0 reads as a space, so a gap inside the row keeps later text in place, while
    // one at the end is trimmed below.
    append_utf8(s, c.ch == 0 ? U' ' : c.ch);
    for (char32_t z : r.zerowidth(x)) append_utf8(s, z);
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The screen as one string, rows joined with '|'.
inline std::string screen_text(const Terminal& t) {
  std::string s;
  for (size_t y = 0; y < t.screen_lines(); ++y) {
    // Blank rows keep their separator: rows "ab", "" and "c" give "ab||c".
    if (y) s += '|';
    s += line_text(t, int(y));
  }
  return s;
}

struct Recorder : Listener {
  // Successive writes run together, so call boundaries are lost.
  std::string written;
  std::vector<std::string> titles;
  int bells = 0;
  std::vector<std::pair<char, std::string>> stored;
  std::vector<size_t> color_queries;
  // Entry i belongs to color_queries[i], as color_request pushes to both.
  std::vector<std::function<std::string(Rgb)>> color_formatters;
  std::vector<std::function<std::string(std::string_view)>> clipboard_formatters;
  std::vector<size_t> column_changes;

  void pty_write(std::string_view s) override { written += s; }
  void set_title(std::string_view s) override { titles.emplace_back(s); }
  void bell() override { ++bells; }
  void clipboard_store(char sel, std::string_view text) override { stored.emplace_back(sel, std::string(text)); }
  // Drops the selection character and keeps the formatter, which a test can call later with its
  // own text.
  void clipboard_load(char, std::function<std::string(std::string_view)> f) override {
    clipboard_formatters.push_back(std::move(f));
  }
  void color_request(size_t index, std::function<std::string(Rgb)> f) override {
    color_queries.push_back(index);
    color_formatters.push_back(std::move(f));
  }
  void columns_change(size_t columns) override { column_changes.push_back(columns); }
};

}  // namespace term::testing
