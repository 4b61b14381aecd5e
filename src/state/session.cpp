/*
 * Defines the JSON form of the session record and moves that record between memory and disk. load
 * reads the file into a Session, record_page changes it in memory and tells whether anything
 * differs, and write_json stores the whole record again. Neither load nor write_json reports a
 * failure to its caller: a bad read gives a default session, and a failed write is dropped.
 */
#include "state/session.h"

#include <system_error>

#include "json/json.h"
#include "json/record.h"
#include "base/state_files.h"

namespace state {

namespace fs = std::filesystem;

JSON_TYPE(Pin) {
  static const auto r = json::Record<Pin>("Pin").required("space_id", &Pin::space_id).required("tab_id", &Pin::tab_id);
  return r;
}

JSON_TYPE(Folds) {
  static const auto r = json::Record<Folds>("Folds")
                            .defaulted("collapsed", &Folds::collapsed)
                            .defaulted("open_folders", &Folds::open_folders)
                            .defaulted("tab_pins", &Folds::tab_pins)
                            .omit_empty();
  return r;
}

namespace {
bool no_app_tabs(const Session& s) { return s.app_tabs.empty(); }
}  // namespace

// Each modifier applies to the field named just before it: write_null goes with workspace, and
// omit_if with app_tabs, its predicate being handed the whole Session.
JSON_TYPE(Session) {
  static const auto r = json::Record<Session>("Session")
                            .optional("workspace", &Session::workspace)
                            .write_null()
                            .defaulted("pages", &Session::pages)
                            .defaulted("folds", &Session::folds)
                            .defaulted("issue_views", &Session::issue_views)
                            .omit_empty()
                            .defaulted("muted_agents", &Session::muted_agents)
                            .omit_empty()
                            .defaulted("closed_tabs", &Session::closed_tabs)
                            .omit_empty()
                            .defaulted("app_tabs", &Session::app_tabs)
                            .omit_if(&no_app_tabs);
  return r;
}

Session Session::load(const fs::path& path) {
  FileText file = read_file(path);
  if (file.status != ReadStatus::Ok) return {};
  auto session = json::from_text<Session>(file.text);
  // Text that parses into a Session must also pass is_object_text, or the default is returned.
  if (session && is_object_text(file.text)) return std::move(*session);
  // The next write (SessionWrites) keeps the file aside before it replaces it.
  return {};
}

void Session::write_json(const fs::path& path) const { (void)write_file_atomic(path, json::to_pretty(*this)); }

bool Session::record_page(const std::string& key, const SavedPage& page) {
  // An unset workspace differs from every key, so the first call on a new session returns true.
  // Repeating a call with the same key and page returns false.
  bool changed = workspace != key;
  workspace = key;
  auto it = pages.find(key);
  if (it == pages.end()) {
    pages.emplace(key, page);
    changed = true;
  } else if (!(it->second == page)) {
    it->second = page;
    changed = true;
  }
  return changed;
}

}  // namespace state
