#pragma once
// A state-folder file that holds one JSON object whose keys belong to different views, such as
// the fold flags of sections.json. The application keeps one store per file: a view sets its own
// key through the store, which writes off the main thread (atomically, the newest text last) and
// tells the views that read the file. Each write re-reads the file under a lock that every process
// takes and merges in only the keys this process changed since its last write, so neither another
// view's keys nor another process's choices are erased or undone.
//
//   auto folds = state::KeyedFile::open(app, state::sections::file_path());
//   bool open = folds->flag("agents.ended").value_or(false);
//   folds->set_flag("agents.ended", !open, app);
//   sub = cx.observe_global<state::KeyedFiles>([](Me&, gui::Context<Me>& c) { c.notify(); });
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "gui/app.h"

namespace json {
class Value;
}

namespace state {

class KeyedFile {
 public:
  // The application's store of `path`, read from disk the first time it is asked for. A file that
  // is missing, unreadable or holds no JSON object starts empty; one that does not parse is kept
  // aside as "NAME.damaged" before the next write replaces it.
  static std::shared_ptr<KeyedFile> open(gui::App& app, const std::filesystem::path& path);

  explicit KeyedFile(std::filesystem::path path);
  ~KeyedFile();
  KeyedFile(const KeyedFile&) = delete;
  KeyedFile& operator=(const KeyedFile&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The key's value; none when the file does not hold the key.
  const json::Value* find(std::string_view key) const;
  // The key's value when it is a boolean.
  std::optional<bool> flag(std::string_view key) const;
  // Every key whose value is a boolean.
  std::map<std::string, bool> flags() const;

  // Sets one key and keeps every other key as it is; the file is updated on the background
  // executor, and the readers (observers of `KeyedFiles`) are told. Setting a key to
  // the value it has changes nothing.
  void set(std::string key, json::Value value, gui::App& app);
  void set_flag(std::string key, bool value, gui::App& app);

  // The store's object as the file holds it: pretty-printed, its keys in byte order.
  std::string text() const;

 private:
  struct Entries;
  struct Writer;
  std::filesystem::path path_;
  std::unique_ptr<Entries> entries_;
  std::shared_ptr<Writer> writer_;
};

// The stores of one application, by path. Views that read a keyed file observe this global: it
// changes whenever a key of any store is set.
struct KeyedFiles {
  std::map<std::filesystem::path, std::shared_ptr<KeyedFile>> open;
};

namespace sections {
// The fold flags of the views (section key -> open), in sections.json.
std::shared_ptr<KeyedFile> store(gui::App& app);
}  // namespace sections

}  // namespace state
