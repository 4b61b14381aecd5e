#include "state/documents/drafts.h"

#include <mutex>

#include "json/json.h"
#include "json/value.h"
#include "base/state_files.h"

namespace document_drafts {
namespace {

// Reads and rewrites of the file are one step each, so two saves never lose each other's drafts.
std::mutex& file_mutex() {
  static std::mutex m;
  return m;
}

json::Value read_all(const std::filesystem::path& path) {
  state::FileText t = state::read_file(path);
  if (t.status != state::ReadStatus::Ok) return json::Value::object();
  auto v = json::parse(t.text);
  if (!v || !v->is_object()) return json::Value::object();
  return std::move(*v);
}

}  // namespace

std::filesystem::path file() { return state::state_path("document-drafts"); }

std::optional<Draft> load(const std::string& id, const std::filesystem::path& path) {
  std::lock_guard lock(file_mutex());
  json::Value all = read_all(path);
  const json::Value* d = all.find(id);
  if (!d || !d->is_object()) return std::nullopt;
  const json::Value* title = d->find("title");
  const json::Value* content = d->find("content");
  if (!title || !title->is_string() || !content || !content->is_string()) return std::nullopt;
  return Draft{title->as_string(), content->as_string()};
}

corvex::Result<void> save(const std::string& id, const Draft& draft, const std::filesystem::path& path) {
  std::lock_guard lock(file_mutex());
  json::Value all = read_all(path);
  all.set(id, json::Value::object({{"title", draft.title}, {"content", draft.content}}));
  return state::write_file_atomic(path, json::to_pretty(all));
}

corvex::Result<void> remove(const std::string& id, const std::filesystem::path& path) {
  std::lock_guard lock(file_mutex());
  json::Value all = read_all(path);
  if (!all.erase(id)) return {};
  return state::write_file_atomic(path, json::to_pretty(all));
}

}  // namespace document_drafts
