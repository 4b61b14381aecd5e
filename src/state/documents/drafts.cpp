/*
 * Keeps drafts as entries of one JSON object keyed by document id, each holding a title and a
 * content string. save and remove change the object inside the update_file callback, working from
 * the text handed to them there, while load reads the file directly. All three hold the same
 * mutex, which is not recursive, so none of them may call another while holding it.
 */
#include "state/documents/drafts.h"

#include <mutex>

#include "json/json.h"
#include "json/value.h"
#include "base/state_files.h"
#include "state/shell_prefs.h"

namespace document_drafts {
namespace {

// Reads and rewrites of the file are one step each, so two saves never lose each other's drafts.
std::mutex& file_mutex() {
  static std::mutex m;
  return m;
}

// Text that was not read, does not parse or is not an object counts as no drafts, so callers can
// use find, set and erase without checking the type.
json::Value object_of(const state::FileText& t) {
  if (t.status != state::ReadStatus::Ok) return json::Value::object();
  auto v = json::parse(t.text);
  if (!v || !v->is_object()) return json::Value::object();
  return std::move(*v);
}

json::Value read_all(const std::filesystem::path& path) { return object_of(state::read_file(path)); }

}  // namespace

std::filesystem::path file() { return state::pref_path("document-drafts.json"); }

std::optional<Draft> load(const std::string& id, const std::filesystem::path& path) {
  std::lock_guard lock(file_mutex());
  json::Value all = read_all(path);
  const json::Value* d = all.find(id);
  if (!d || !d->is_object()) return std::nullopt;
  const json::Value* title = d->find("title");
  const json::Value* content = d->find("content");
  // Both fields must be strings; half a draft is treated as none.
  if (!title || !title->is_string() || !content || !content->is_string()) return std::nullopt;
  return Draft{title->as_string(), content->as_string()};
}

// The file is read again under the lock every process takes, so another process's drafts stay.
corvex::Result<void> save(const std::string& id, const Draft& draft, const std::filesystem::path& path) {
  std::lock_guard lock(file_mutex());
  return state::update_file(path, [&](const state::FileText& current) -> std::optional<std::string> {
    json::Value all = object_of(current);
    // Replaces an earlier draft of the same id and leaves the other entries in place.
    all.set(id, json::Value::object({{"title", draft.title}, {"content", draft.content}}));
    return json::to_pretty(all);
  });
}

corvex::Result<void> remove(const std::string& id, const std::filesystem::path& path) {
  std::lock_guard lock(file_mutex());
  return state::update_file(path, [&](const state::FileText& current) -> std::optional<std::string> {
    json::Value all = object_of(current);
    // With no entry under this id there is no new text to hand back, and json::to_pretty is not
    // run.
    if (!all.erase(id)) return std::nullopt;
    return json::to_pretty(all);
  });
}

}  // namespace document_drafts
