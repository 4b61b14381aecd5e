#include "base/object_writes.h"

#include <algorithm>
#include <map>
#include <set>

#include "json/json.h"

namespace state {
namespace {

// Reads any JSON value, failing on an object that gives a key twice.
struct UniqueKeys {};

bool read_unique(json::Input& in) {
  const auto kind = in.peek();
  if (kind == json::Kind::Object) {
    if (!in.begin_object("an object")) return false;
    std::set<std::string, std::less<>> keys;
    bool ok = true;
    for (;;) {
      std::string_view key;
      const json::Input::Step s = in.next_key(key);
      if (s == json::Input::Step::End) break;
      if (s == json::Input::Step::Fail) {
        ok = false;
        break;
      }
      if (!keys.emplace(key).second) {
        (void)in.duplicate_field(key);
        ok = false;
        break;
      }
      json::Input value = in;
      if (!in.member(value) || !read_unique(value)) {
        ok = false;
        break;
      }
    }
    return in.end_object(ok);
  }
  if (kind == json::Kind::Array) {
    if (!in.begin_array("an array")) return false;
    bool ok = true;
    for (;;) {
      const json::Input::Step s = in.next_element();
      if (s == json::Input::Step::End) break;
      json::Input element = in.element();
      if (s == json::Input::Step::Fail || !read_unique(element)) {
        ok = false;
        break;
      }
    }
    return in.end_array(ok);
  }
  return in.skip();
}

}  // namespace
}  // namespace state

template <>
struct json::Codec<state::UniqueKeys> {
  static bool read(Input& in, state::UniqueKeys&) { return state::read_unique(in); }
  static void write(Writer&, const state::UniqueKeys&) {}
};

namespace state {

bool no_repeated_keys(std::string_view text) { return static_cast<bool>(json::from_text<UniqueKeys>(text)); }

namespace {

std::optional<json::Value> copy_of(const json::Value* v) {
  return v ? std::optional<json::Value>(*v) : std::nullopt;
}

bool same(const json::Value* a, const json::Value* b) { return a ? b && *a == *b : !b; }

bool listed(ObjectWrites::Merge how) {
  return how == ObjectWrites::Merge::Elements || how == ObjectWrites::Merge::ById || how == ObjectWrites::Merge::Appended;
}

}  // namespace

ObjectWrites::ObjectWrites(json::Value seen, Rules rules) : last_(std::move(seen)), rules_(std::move(rules)) {
  if (!last_.is_object()) last_ = json::Value(json::Value::Object{});
}

std::optional<json::Value> ObjectWrites::merge(const json::Value* base, const json::Value* mine,
                                               const json::Value* theirs, Path& path) const {
  if (same(base, mine)) return copy_of(theirs);  // not changed here: as the file has it
  const Merge how = path.empty() || !rules_ ? Merge::Members : rules_(path);
  if (!mine) {
    // A set written without its member lost its last element here: only the elements this
    // process held go, not those another process added since.
    const bool set = listed(how) && base && base->is_array() && theirs &&
                     theirs->is_array();
    if (!set) return std::nullopt;  // removed here
    const json::Value none(json::Value::Array{});
    json::Value left = merge_elements(base, none, *theirs, how);
    if (left.as_array().empty()) return std::nullopt;
    return left;
  }
  if (!theirs) {
    // Gone from the file since this process read it: another process removed the whole set or
    // record. Of a set merged by its elements or members, only what this process added since
    // survives; a value changed here whole is kept.
    const bool objects = how == Merge::Members && mine->is_object() && base && base->is_object();
    const bool arrays = listed(how) && mine->is_array() && base && base->is_array();
    if (!objects && !arrays) return *mine;
    const json::Value empty = objects ? json::Value(json::Value::Object{}) : json::Value(json::Value::Array{});
    return merge(base, mine, &empty, path);
  }
  if (how == Merge::Members && mine->is_object() && theirs->is_object() && (!base || base->is_object())) {
    json::Value out(json::Value::Object{});
    auto& members = out.as_object();
    auto base_member = [&](std::string_view key) { return base ? base->find(key) : nullptr; };
    for (const json::Member& m : theirs->as_object()) {
      path.emplace_back(m.key.view());
      auto value = merge(base_member(m.key.view()), mine->find(m.key.view()), &m.value, path);
      path.pop_back();
      if (value) members.emplace_back(m.key.view(), std::move(*value));
    }
    for (const json::Member& m : mine->as_object()) {
      if (theirs->find(m.key.view())) continue;
      path.emplace_back(m.key.view());
      auto value = merge(base_member(m.key.view()), &m.value, nullptr, path);
      path.pop_back();
      if (value) members.emplace_back(m.key.view(), std::move(*value));
    }
    return out;
  }
  if (listed(how) && mine->is_array() && theirs->is_array() && (!base || base->is_array()))
    return merge_elements(base, *mine, *theirs, how);
  return *mine;
}

json::Value ObjectWrites::merge_elements(const json::Value* base, const json::Value& mine, const json::Value& theirs,
                                         Merge how) const {
  const bool by_id = how == Merge::ById;
  auto name_of = [by_id](const json::Value& v) {
    if (by_id)
      if (const json::Value* id = v.find("id")) return "id " + json::to_text(*id);
    return json::to_text(v);
  };
  struct Named {
    std::string name;
    const json::Value* value;
  };
  // An element given twice is two elements: each occurrence is named by its count.
  auto named = [&](const json::Value* list) {
    std::vector<Named> out;
    std::map<std::string, int> seen;
    if (list)
      for (const json::Value& v : list->as_array()) {
        std::string name = name_of(v);
        const int n = seen[name]++;
        out.push_back({name + "#" + std::to_string(n), &v});
      }
    return out;
  };
  const std::vector<Named> before = named(base), here = named(&mine), there = named(&theirs);
  std::map<std::string, const json::Value*> in_before, in_here;
  for (const Named& n : before) in_before.emplace(n.name, n.value);
  for (const Named& n : here) in_here.emplace(n.name, n.value);

  std::vector<Named> out;
  std::set<std::string> held;
  // The file's elements in its order, less those removed here, changed ones as changed here.
  for (const Named& n : there) {
    auto b = in_before.find(n.name);
    auto h = in_here.find(n.name);
    if (b != in_before.end() && h == in_here.end()) continue;
    held.insert(n.name);
    const bool changed = h != in_here.end() && (b == in_before.end() || !(*b->second == *h->second));
    out.push_back({n.name, changed ? h->second : n.value});
  }
  // Elements added here (or changed here and removed there), each after the element it follows here.
  for (std::size_t i = 0; i < here.size(); ++i) {
    const Named& n = here[i];
    if (held.count(n.name)) continue;
    if (auto b = in_before.find(n.name); b != in_before.end() && *b->second == *n.value) continue;
    // A list kept oldest first gets what was added here after everything the file holds: the
    // file's own additions came from elsewhere, but this process's are no older than its read.
    std::size_t at = how == Merge::Appended ? out.size() : 0;
    for (std::size_t j = i; how != Merge::Appended && j-- > 0;) {
      auto it = std::find_if(out.begin(), out.end(), [&](const Named& o) { return o.name == here[j].name; });
      if (it != out.end()) {
        at = static_cast<std::size_t>(it - out.begin()) + 1;
        break;
      }
    }
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), n);
    held.insert(n.name);
  }
  // Elements moved here: those this process holds take its order, in the places they have.
  std::vector<std::string> order_before, order_here;
  for (const Named& n : before)
    if (in_here.count(n.name)) order_before.push_back(n.name);
  for (const Named& n : here)
    if (in_before.count(n.name)) order_here.push_back(n.name);
  if (order_before != order_here) {
    std::map<std::string, std::size_t> rank;
    for (std::size_t i = 0; i < here.size(); ++i) rank.emplace(here[i].name, i);
    std::vector<std::size_t> places;
    std::vector<Named> picked;
    for (std::size_t i = 0; i < out.size(); ++i)
      if (rank.count(out[i].name)) {
        places.push_back(i);
        picked.push_back(out[i]);
      }
    std::stable_sort(picked.begin(), picked.end(),
                     [&](const Named& a, const Named& b) { return rank[a.name] < rank[b.name]; });
    for (std::size_t i = 0; i < places.size(); ++i) out[places[i]] = picked[i];
  }
  json::Value list(json::Value::Array{});
  for (const Named& n : out) list.as_array().push_back(*n.value);
  return list;
}

json::Value ObjectWrites::merged(const json::Value& base, const json::Value& mine, const json::Value& theirs) const {
  Path at;
  auto out = merge(&base, &mine, &theirs, at);
  return out ? std::move(*out) : json::Value(json::Value::Object{});
}

void ObjectWrites::reread(json::Value now) {
  if (!now.is_object()) now = json::Value(json::Value::Object{});
  last_ = std::move(now);
}

void ObjectWrites::reread_member(const std::string& key, json::Value now) {
  if (!last_.is_object()) last_ = json::Value(json::Value::Object{});
  if (json::Value* at = last_.find(key)) *at = std::move(now);
  else last_.as_object().push_back(json::Member{key, std::move(now)});
}

corvex::Result<void> ObjectWrites::write(const std::filesystem::path& path, const json::Value& object, FileMode mode,
                                         const Shape& shape) {
  if (!object.is_object()) return corvex::fail(path.string() + " holds one object; this is none");
  // Nobody's members to keep (or no record in their merge): the writer's whole object, not only
  // what it changed.
  auto whole = [&]() -> std::string {
    if (shape)
      if (auto text = shape(object)) return *text;
    return json::to_pretty(object);
  };
  auto written = update_file(
      path,
      [&](const FileText& current) -> std::optional<std::string> {
        if (current.status != ReadStatus::Ok) return whole();
        auto parsed = json::parse(current.text);
        if (!parsed || !parsed->is_object()) return whole();  // a damaged file is kept aside by now
        // A file its owner refuses was read as the defaults: none of its values is anyone's choice.
        if (!no_repeated_keys(current.text) || (shape && !shape(*parsed))) {
          if (mode == FileMode::Default) keep_damaged(path, current.text, "is not a file the program reads");
          return whole();
        }
        json::Value laid = merged(last_, object, *parsed);
        if (!shape) return json::to_pretty(laid);
        if (auto text = shape(laid)) return text;
        return whole();
      },
      mode);
  if (written) last_ = object;
  return written;
}

}  // namespace state
