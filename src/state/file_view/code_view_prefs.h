#pragma once
// How code is shown wherever the client draws it (file views, the pull-request diff): six values
// kept in "{app id}.code-view.json", and the conversion of hub-coloured runs into text colours.
// Reading never fails (defaults); writing drops its failures. Main thread only.
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>

#include "gui/color.h"
#include "json/fwd.h"
#include "state/documents/written_files.h"

namespace gui {
class App;
}

namespace code_view {

inline constexpr std::int32_t kMinFontStep = -3, kMaxFontStep = 8;

struct CodeViewPrefs {
  bool wrap = false;
  bool whitespace = false;
  bool line_numbers = true;
  std::int32_t font_step = 0;  // kept within -3..8
  bool hide_whitespace_changes = false;
  bool hide_viewed = false;
  bool operator==(const CodeViewPrefs&) const = default;
};
JSON_TYPE(CodeViewPrefs);

std::int32_t clamp_step(std::int64_t step);

// "{app id}.code-view.json" beside the state file.
std::filesystem::path path();
// A missing, unreadable or malformed file gives the defaults; the step is clamped.
CodeViewPrefs load(const std::filesystem::path& file);
CodeViewPrefs parse(std::string_view text);
// Pretty JSON through "code-view.json.tmp" and a rename; failures are dropped.
void save(const CodeViewPrefs& prefs, const std::filesystem::path& file);
// The same on the background executor; the newest of them is what the file ends with.
void save_soon(const CodeViewPrefs& prefs, const std::filesystem::path& file, gui::App& app);
std::string to_text(const CodeViewPrefs& prefs);

// 0xRRGGBB to HSLA with alpha 1 (hue and saturation 0 for greys).
gui::Hsla hsla_of(std::uint32_t rgb);
// Byte ranges of a line with their text colour, order and count kept.
std::vector<std::pair<std::pair<std::size_t, std::size_t>, gui::Hsla>> color_runs(const std::vector<highlight::ColorRun>& runs);

// Code metrics at 100 % zoom for a font step.
struct CodeMetrics {
  float font_size = 12;
  float line_height = 20;
  float char_width = 7.3f;
};
CodeMetrics metrics(std::int32_t font_step);
// The line-number gutter: character width times the digits of the line count (at least 2) + 16.
float gutter_width(const CodeMetrics& m, std::size_t line_count);

}  // namespace code_view
