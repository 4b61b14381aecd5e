/*
 * Stores the page's layout choice as a small JSON record and reads it back. Loading turns a failed
 * read or parse into split, so callers have no error to handle; saving either writes at once on
 * the calling thread or hands the record to the app's object writer.
 */
#include "json/json.h"
#include "json/record.h"
#include "state/pull_request/page.h"
#include "state/shell_prefs.h"
#include "base/state_files.h"
#include "state/object_file.h"

namespace pull_request {

JSON_TYPE(DiffLayout) {
  static const json::Enum<DiffLayout> e("DiffLayout", {{"split", DiffLayout::Split}, {"unified", DiffLayout::Unified}});
  return e;
}

JSON_TYPE(PullRequestPrefs) {
  static const auto r = json::Record<PullRequestPrefs>("PullRequestPrefs").defaulted("layout", &PullRequestPrefs::layout);
  return r;
}

std::filesystem::path prefs_path() { return state::pref_path("pull-request.json"); }

corvex::Result<PullRequestPrefs> read_prefs(std::string_view bytes) {
  auto read = json::from_text<PullRequestPrefs>(bytes);
  if (!read) return corvex::Error(read.error().message);
  return *read;
}

// A missing file and a damaged one end alike, so the caller cannot tell them apart.
DiffLayout load_layout(const std::filesystem::path& file) {
  state::FileText text = state::read_file(file);
  if (text.status != state::ReadStatus::Ok) return DiffLayout::Split;
  auto prefs = read_prefs(text.text);
  return prefs ? prefs->layout : DiffLayout::Split;
}

std::string prefs_text(const PullRequestPrefs& prefs) { return json::to_pretty(prefs); }

void save_layout(const std::filesystem::path& file, DiffLayout layout) {
  (void)state::write_file_atomic(file, prefs_text(PullRequestPrefs{layout}));
}

// The JSON value is built before the call, on the calling thread.
void save_layout_soon(const std::filesystem::path& file, DiffLayout layout, gui::App& app) {
  state::object_file::write_soon(app, file, json::to_value(PullRequestPrefs{layout}), state::object_file::as_record<PullRequestPrefs>);
}

}  // namespace pull_request
