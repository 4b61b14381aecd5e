#pragma once
// The preference files that hold one JSON object of several independent choices (home.json,
// details.json, the sound and notification prefs...). A second process of the program with the
// same app id shares them: each write lays only the members this process changed over the file as
// it is now (state::ObjectWrites), so the other's choices stay. One share per path and process.
//
//   Prefs load(path) { Prefs p = read(path); state::object_file::seen(path, json::to_value(p)); return p; }
//   void save(const Prefs& p, path) { (void)object_file::write(path, json::to_value(p), object_file::as_record<Prefs>); }
//   void save_soon(const Prefs& p, path, app) { object_file::write_soon(app, path, json::to_value(p), ...); }
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/object_writes.h"
#include "base/state_files.h"
#include "gui/app.h"
#include "json/json.h"

namespace state::object_file {

// What this process read from `path`, as it shows it (the defaults for a file that is missing or
// damaged). The first read starts the path's share; a later read (a page opened again) makes it
// the new starting point, so a member someone else changed meanwhile is no longer this process's.
// `rules`: how its members merge (the first read's count).
void seen(const std::filesystem::path& path, json::Value loaded, ObjectWrites::Rules rules = {});
// The same with the owner's pretty text of what it loaded.
void seen_text(const std::filesystem::path& path, std::string_view loaded);

// Writes now, on the calling thread: `object` laid over the file as the path's share (a path
// never read writes every member of `object`), in the owner's `shape`. Any thread; the writes of
// one path are serialised.
corvex::Result<void> write(const std::filesystem::path& path, const json::Value& object,
                           const ObjectWrites::Shape& shape = {});

// Writes on the background executor: called on the main thread, a write overtaken by a later
// one of the same path writes nothing, so the file ends with the newest object.
void write_soon(gui::App& app, const std::filesystem::path& path, json::Value object,
                ObjectWrites::Shape shape = {});

// The shape of a file that holds one record of type T (json/json.h's reader and writer): the
// merged object read as T and written back pretty; none when it is no valid T.
template <class T>
std::optional<std::string> as_record(const json::Value& merged) {
  auto read = json::from_value<T>(merged);
  if (!read) return std::nullopt;
  return json::to_pretty(*read);
}

}  // namespace state::object_file
