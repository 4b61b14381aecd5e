/*
 * Turns a set of fold flags into JSON and back and keeps it in a file. Reading and flipping a
 * section go through one lookup from section to flag, so the two cannot disagree. Loading also
 * tells the object file layer what was read, and both ways of saving hand that layer the whole
 * record.
 */
#include "state/context_panel/details_prefs.h"

#include <algorithm>

#include "json/json.h"
#include "json/record.h"
#include "state/shell_prefs.h"
#include "base/state_files.h"
#include "state/object_file.h"

namespace details_prefs {

JSON_TYPE(DetailsPrefs) {
  // Built once, on first use. The quoted names are the keys in the file, and "library_closed" is
  // spelled again in load, where it picks the merge rule, so the two must change together.
  static const auto r = json::Record<DetailsPrefs>("DetailsPrefs")
                            .defaulted("summary_open", &DetailsPrefs::summary_open)
                            .defaulted("steps_open", &DetailsPrefs::steps_open)
                            .defaulted("in_progress_open", &DetailsPrefs::in_progress_open)
                            .defaulted("todo_open", &DetailsPrefs::todo_open)
                            .defaulted("done_open", &DetailsPrefs::done_open)
                            .defaulted("files_open", &DetailsPrefs::files_open)
                            .defaulted("quote_open", &DetailsPrefs::quote_open)
                            .defaulted("library_closed", &DetailsPrefs::library_closed);
  return r;
}

namespace {
bool* flag(DetailsPrefs& p, DetailsSection s) {
  switch (s) {
    case DetailsSection::Summary: return &p.summary_open;
    case DetailsSection::Steps: return &p.steps_open;
    case DetailsSection::InProgress: return &p.in_progress_open;
    case DetailsSection::Todo: return &p.todo_open;
    case DetailsSection::Done: return &p.done_open;
    case DetailsSection::Files: return &p.files_open;
    case DetailsSection::Quote: return &p.quote_open;
  }
  // Reached only by a value outside the enumerators; callers dereference the result without a null
  // test.
  return &p.summary_open;
}
}  // namespace

// The cast lets a const method share the lookup; nothing is written through the pointer here.
bool DetailsPrefs::is_open(DetailsSection section) const { return *flag(const_cast<DetailsPrefs&>(*this), section); }

void DetailsPrefs::flip(DetailsSection section) {
  bool* f = flag(*this, section);
  *f = !*f;
}

bool DetailsPrefs::library_group_closed(std::string_view kind) const {
  return std::find(library_closed.begin(), library_closed.end(), kind) != library_closed.end();
}

std::filesystem::path path() { return state::sibling(state::state_path(state::app_id()), "details.json"); }

DetailsPrefs load(const std::filesystem::path& path) {
  auto file = state::read_file(path);
  // The defaults stay unless both the read and the parse succeed, and whichever values result are
  // reported as seen.
  DetailsPrefs prefs;
  if (file.status == state::ReadStatus::Ok)
    if (auto read = json::from_text<DetailsPrefs>(file.text)) prefs = std::move(*read);
  // Folded groups come and go one by one, so that two processes folding different groups keep both.
  state::object_file::seen(path, json::to_value(prefs), [](const state::ObjectWrites::Path& at) {
    return at.front() == "library_closed" ? state::ObjectWrites::Merge::Elements : state::ObjectWrites::Merge::Members;
  });
  return prefs;
}

void save(const DetailsPrefs& prefs, const std::filesystem::path& path) { (void)state::object_file::write(path, json::to_value(prefs), state::object_file::as_record<DetailsPrefs>);
}

void save_soon(const DetailsPrefs& prefs, const std::filesystem::path& path, gui::App& app) {
  // The record is converted during this call, so later changes to prefs need another save.
  state::object_file::write_soon(app, path, json::to_value(prefs), state::object_file::as_record<DetailsPrefs>);
}

// Unfolding and folding again moves a key to the end: from a, b, toggling a twice gives b, a.
void toggle_key(std::vector<std::string>& list, std::string_view key) {
  auto it = std::find(list.begin(), list.end(), key);
  if (it != list.end()) {
    list.erase(it);
  } else {
    list.emplace_back(key);
  }
}

}  // namespace details_prefs
