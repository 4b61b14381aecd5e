/*
 * Reads and writes the code display settings as JSON and works out the sizes and colours drawn
 * from them. Loading goes through parse, and both kinds of save hand over the same shape function,
 * so the font step is clamped on the way in and again on the text going out. The metrics clamp it
 * once more, so a struct filled in by hand is fine there too. The colour functions are independent
 * of the settings.
 */
#include "state/file_view/code_view_prefs.h"

#include <algorithm>
#include <cmath>

#include "json/json.h"
#include "json/record.h"
#include "state/shell_prefs.h"
#include "base/state_files.h"
#include "state/object_file.h"

namespace code_view {

// The quoted names are the keys in the file. Renaming one leaves the value a user stored under the
// old key unread.
JSON_TYPE(CodeViewPrefs) {
  static const auto r = json::Record<CodeViewPrefs>("CodeViewPrefs")
                            .defaulted("wrap", &CodeViewPrefs::wrap)
                            .defaulted("whitespace", &CodeViewPrefs::whitespace)
                            .defaulted("lineNumbers", &CodeViewPrefs::line_numbers)
                            .defaulted("fontStep", &CodeViewPrefs::font_step)
                            .defaulted("hideWhitespaceChanges", &CodeViewPrefs::hide_whitespace_changes)
                            .defaulted("hideViewed", &CodeViewPrefs::hide_viewed);
  return r;
}

// The range is applied in 64 bits, before the narrowing. Narrowed first, 4294967296 would turn
// into 0 instead of ending at 8.
std::int32_t clamp_step(std::int64_t step) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(step, kMinFontStep, kMaxFontStep));
}

std::filesystem::path path() { return state::pref_path("code-view.json"); }

CodeViewPrefs parse(std::string_view text) {
  auto read = json::from_text<CodeViewPrefs>(text);
  if (!read) return {};
  CodeViewPrefs prefs = *read;
  prefs.font_step = clamp_step(prefs.font_step);
  return prefs;
}

CodeViewPrefs load(const std::filesystem::path& file) {
  auto text = state::read_file(file);
  CodeViewPrefs prefs = text.status == state::ReadStatus::Ok ? parse(text.text) : CodeViewPrefs{};
  // What is handed on is the value in use after clamping, which is the defaults when the file
  // could not be read.
  state::object_file::seen(file, json::to_value(prefs));
  return prefs;
}

std::string to_text(const CodeViewPrefs& prefs) { return json::to_pretty(prefs); }

namespace {
// The merged file read as this process reads it (a font step kept in range) and written back.
std::optional<std::string> shape(const json::Value& merged) {
  auto read = json::from_value<CodeViewPrefs>(merged);
  // Unlike parse, an unreadable value gives nothing here, not the defaults.
  if (!read) return std::nullopt;
  // Both saves pass the step on as the caller set it, so this is where the written text gets its
  // range.
  read->font_step = clamp_step(read->font_step);
  return to_text(*read);
}
}  // namespace

void save(const CodeViewPrefs& prefs, const std::filesystem::path& file) {
  (void)state::object_file::write(file, json::to_value(prefs), shape);
}

void save_soon(const CodeViewPrefs& prefs, const std::filesystem::path& file, gui::App& app) {
  state::object_file::write_soon(app, file, json::to_value(prefs), shape);
}

gui::Hsla hsla_of(std::uint32_t c) {
  const float r = static_cast<float>((c >> 16) & 255) / 255.f;
  const float g = static_cast<float>((c >> 8) & 255) / 255.f;
  const float b = static_cast<float>(c & 255) / 255.f;
  const float max = std::max({r, g, b});
  const float min = std::min({r, g, b});
  const float l = (max + min) / 2;
  const float d = max - min;
  float s = 0;
  // Black and white are left out because their divisors, 2 * l and 2 - 2 * l, would be zero.
  if (l != 0 && l != 1) s = l < 0.5f ? d / (2 * l) : d / (2 - 2 * l);
  float h = 0;
  if (d != 0) {
    if (max == r) {
      // fmod keeps the sign, so hues between magenta and red come out negative. 0xFF0080 gives
      // about -0.5, which becomes 5.5 and a hue near 0.916.
      float sector = std::fmod((g - b) / d, 6.f);
      if (sector < 0) sector += 6;
      h = sector / 6;
    } else if (max == g) {
      h = ((b - r) / d + 2) / 6;
    } else {
      h = ((r - g) / d + 4) / 6;
    }
  }
  return gui::Hsla{h, s, l, 1};
}

std::vector<std::pair<std::pair<std::size_t, std::size_t>, gui::Hsla>> color_runs(const std::vector<highlight::ColorRun>& runs) {
  std::vector<std::pair<std::pair<std::size_t, std::size_t>, gui::Hsla>> out;
  out.reserve(runs.size());
  for (const auto& r : runs) out.push_back({{static_cast<std::size_t>(r.start), static_cast<std::size_t>(r.end)}, hsla_of(r.color)});
  return out;
}

CodeMetrics metrics(std::int32_t font_step) {
  CodeMetrics m;
  m.font_size = 12.f + static_cast<float>(clamp_step(font_step));
  // Step 2 gives a 14 font, a line of 23.33 rounded to 23, and a character width of about 8.52.
  m.line_height = std::round(m.font_size * 20.f / 12.f);
  m.char_width = m.font_size * 7.3f / 12.f;
  return m;
}

float gutter_width(const CodeMetrics& m, std::size_t line_count) {
  std::size_t digits = 1;
  // 1000 lines make 4 digits, so 45.2 wide at a character width of 7.3. Zero to 99 lines share the
  // two-digit width of 30.6.
  for (std::size_t n = line_count; n >= 10; n /= 10) ++digits;
  return m.char_width * static_cast<float>(std::max<std::size_t>(digits, 2)) + 16.f;
}

}  // namespace code_view
