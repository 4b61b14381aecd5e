#include "base/object_writes.h"

#include "json/json.h"

namespace state {

ObjectWrites::ObjectWrites(json::Value seen, Whole whole) : last_(std::move(seen)), whole_(std::move(whole)) {
  if (!last_.is_object()) last_ = json::Value(json::Value::Object{});
}

void ObjectWrites::record(const Path& path, const json::Value* value) {
  // A member set whole supersedes what was set inside it before.
  for (auto it = set_.lower_bound(path); it != set_.end();) {
    const Path& p = it->first;
    if (p.size() <= path.size() || !std::equal(path.begin(), path.end(), p.begin())) {
      if (p == path) {
        ++it;
        continue;
      }
      break;
    }
    it = set_.erase(it);
  }
  set_.insert_or_assign(path, value ? std::optional<json::Value>(*value) : std::nullopt);
}

void ObjectWrites::note(const json::Value* before, const json::Value* after, Path& path) {
  const bool nested = before && after && before->is_object() && after->is_object() &&
                      (path.empty() || !whole_ || !whole_(path));
  if (!nested) {
    if (before && after && *before == *after) return;
    if (!before && !after) return;
    record(path, after);
    return;
  }
  for (const json::Member& m : before->as_object()) {
    path.push_back(std::string(m.key.view()));
    note(&m.value, after->find(m.key.view()), path);
    path.pop_back();
  }
  for (const json::Member& m : after->as_object()) {
    if (before->find(m.key.view())) continue;
    path.push_back(std::string(m.key.view()));
    note(nullptr, &m.value, path);
    path.pop_back();
  }
}

json::Value ObjectWrites::merged(json::Value base) const {
  if (!base.is_object()) base = json::Value(json::Value::Object{});
  for (const auto& [path, value] : set_) {
    json::Value* at = &base;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
      json::Value* next = at->find(path[i]);
      if (!next || !next->is_object()) {
        if (!value) {  // removing inside what is not there: nothing to remove
          at = nullptr;
          break;
        }
        at->set(path[i], json::Value(json::Value::Object{}));
        next = at->find(path[i]);
      }
      at = next;
    }
    if (!at) continue;
    if (value) at->set(path.back(), *value);
    else at->erase(path.back());
  }
  return base;
}

void ObjectWrites::reread(json::Value now) {
  if (!now.is_object()) now = json::Value(json::Value::Object{});
  for (auto it = set_.begin(); it != set_.end();) {
    const json::Value* at = &now;
    for (const std::string& key : it->first) {
      at = at->is_object() ? at->find(key) : nullptr;
      if (!at) break;
    }
    const bool same = it->second ? at && *at == *it->second : !at;
    it = same ? std::next(it) : set_.erase(it);
  }
  last_ = std::move(now);
}

corvex::Result<void> ObjectWrites::write(const std::filesystem::path& path, const json::Value& object, FileMode mode,
                                         const Shape& shape) {
  if (!object.is_object()) return corvex::fail(path.string() + " holds one object; this is none");
  Path at;
  note(&last_, &object, at);
  last_ = object;
  return update_file(
      path,
      [&](const FileText& current) -> std::optional<std::string> {
        if (current.status == ReadStatus::Ok)
          if (auto parsed = json::parse(current.text); parsed && parsed->is_object()) {
            json::Value laid = merged(std::move(*parsed));
            if (!shape) return json::to_pretty(laid);
            if (auto text = shape(laid)) return text;
          }
        // Nobody's members to keep (or no record in their merge): the writer's whole object, not
        // only what it changed.
        if (shape)
          if (auto text = shape(object)) return text;
        return json::to_pretty(object);
      },
      mode);
}

}  // namespace state
