/*
 * Keeps the set of space ids shown as a canvas as a list in a JSON settings file. A save puts the
 * list back into the object it read, so the file's other keys stay.
 */
#include "state/canvas_spaces.h"

#include <fstream>
#include <sstream>

#include "json/json.h"
#include "state/shell_prefs.h"
#include "state/state_files.h"

namespace canvas_spaces {

namespace {
std::optional<json::Value> read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  auto value = json::parse(text.str());
  if (!value || !value->is_object()) return std::nullopt;
  return std::move(*value);
}
}  // namespace

std::filesystem::path file_path() { return state::pref_path("canvas.json"); }

std::set<std::string> load(const std::filesystem::path& path) {
  std::set<std::string> out;
  auto value = read(path);
  if (!value) return out;
  // A list that is absent or not an array reads as empty, and entries that are not strings are
  // skipped.
  if (const json::Value* list = value->find("canvas_spaces"); list && list->is_array())
    for (const json::Value& id : list->as_array())
      if (id.is_string()) out.insert(id.as_string());
  return out;
}

bool set_space_open(const std::filesystem::path& path, const std::string& space, bool open) {
  std::optional<json::Value> value = read(path);
  std::set<std::string> spaces = load(path);
  // insert and erase tell whether the set changed, so opening an open space returns true without a
  // write.
  bool changed = open ? spaces.insert(space).second : spaces.erase(space) > 0;
  if (!changed) return true;
  json::Value object = value ? std::move(*value) : json::Value::object();
  json::Value list = json::Value::array();
  for (const std::string& id : spaces) list.push(json::Value(id));
  object.set("canvas_spaces", std::move(list));
  return state::write_file_atomic(path, json::to_pretty(object)).ok();
}

}  // namespace canvas_spaces
