/*
 * Reads and writes the terminal font size as a small JSON file, and computes zoom steps. load
 * falls back to the default at each check, so callers get a size within the limits.
 */
#include "state/terminal/prefs.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "json/json.h"
#include "json/record.h"
#include "state/shell_prefs.h"
#include "base/state_files.h"

namespace terminal_prefs {
namespace {
struct Prefs {
  // Held as a raw JSON value; load does the conversion to a number.
  std::optional<json::Value> font_points;
};
JSON_TYPE(Prefs) {
  static const auto r = json::Record<Prefs>("TerminalPrefs").optional_default("font_points", &Prefs::font_points);
  return r;
}
}  // namespace

std::filesystem::path path() { return state::pref_path("terminal.json"); }

float load() {
  auto file = state::read_file(path());
  if (file.status != state::ReadStatus::Ok) return kDefaultPoints;
  auto prefs = json::from_text<Prefs>(file.text);
  if (!prefs || !prefs->font_points) return kDefaultPoints;
  auto v = prefs->font_points->get_double();
  // Written as a negated range so that NaN, which fails both comparisons, also gives the default.
  if (!v || !(*v >= kMinPoints && *v <= kMaxPoints)) return kDefaultPoints;
  return static_cast<float>(*v);
}

void save(float points) {
  json::Value v = json::Value::object({{"font_points", static_cast<double>(points)}});
  (void)state::write_file_atomic(path(), json::to_pretty(v));
}

float stepped(float points, Step step) {
  // Rounding comes before the step: 11.5 becomes 12, and In gives 13.
  float r = std::round(points);  // half away from zero
  switch (step) {
    case Step::In: return std::min(r + 1, kMaxPoints);
    case Step::Out: return std::max(r - 1, kMinPoints);
    case Step::Reset: return kDefaultPoints;
  }
  return points;
}

}  // namespace terminal_prefs
