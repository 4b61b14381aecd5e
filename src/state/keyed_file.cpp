#include "state/keyed_file.h"

#include <mutex>

#include "json/json.h"
#include "state/shell_prefs.h"
#include "base/state_files.h"

namespace state {
namespace fs = std::filesystem;

using Values = std::map<std::string, json::Value, std::less<>>;

namespace {
std::string text_of(const Values& values) {
  json::Value object(json::Value::Object{});
  for (const auto& [key, value] : values) object.set(key, value);
  return json::to_pretty(object);
}
}  // namespace

// Orders the background writes of one file: a write that lost the race to a newer one is
// skipped, so the file always ends with the newest text. Each write re-reads the file under the
// lock every process takes and lays this process's keys over it, so another process's keys (and
// its later values of keys this one never set) survive.
struct KeyedFile::Writer {
  std::uint64_t issued = 0;  // main thread only
  std::mutex mutex;
  std::uint64_t written = 0;

  void write(const fs::path& path, std::uint64_t generation, const Values& changed) {
    std::lock_guard lock(mutex);
    if (generation <= written) return;
    written = generation;
    (void)update_file(path, [&](const FileText& current) -> std::optional<std::string> {
      Values merged;
      if (current.status == ReadStatus::Ok) {
        if (auto parsed = json::parse(current.text); parsed && parsed->is_object())
          for (auto& member : parsed->as_object())
            merged.insert_or_assign(std::string(member.key.view()), std::move(member.value));
      }
      for (const auto& [key, value] : changed) merged.insert_or_assign(key, value);
      return text_of(merged);
    });
  }
};

struct KeyedFile::Entries {
  Values values;
  Values changed;  // the keys this process set, with their newest values
};

KeyedFile::KeyedFile(fs::path path)
    : path_(std::move(path)), entries_(std::make_unique<Entries>()), writer_(std::make_shared<Writer>()) {
  FileText file = read_file(path_);
  if (file.status != ReadStatus::Ok) return;
  auto parsed = json::parse(file.text);
  if (!parsed || !parsed->is_object()) return;
  for (auto& member : parsed->as_object()) entries_->values.insert_or_assign(std::string(member.key.view()), std::move(member.value));
}

KeyedFile::~KeyedFile() = default;

std::shared_ptr<KeyedFile> KeyedFile::open(gui::App& app, const fs::path& path) {
  if (app.has_global<KeyedFiles>()) {
    const auto& files = app.global<KeyedFiles>().open;
    if (auto it = files.find(path); it != files.end()) return it->second;
  } else {
    app.set_global(KeyedFiles{});
  }
  auto store = std::make_shared<KeyedFile>(path);
  app.global_mut<KeyedFiles>().open.emplace(path, store);
  return store;
}

const json::Value* KeyedFile::find(std::string_view key) const {
  auto it = entries_->values.find(key);
  return it == entries_->values.end() ? nullptr : &it->second;
}

std::optional<bool> KeyedFile::flag(std::string_view key) const {
  const json::Value* v = find(key);
  return v ? v->get_bool() : std::nullopt;
}

std::map<std::string, bool> KeyedFile::flags() const {
  std::map<std::string, bool> out;
  for (const auto& [key, value] : entries_->values)
    if (auto b = value.get_bool()) out.emplace(key, *b);
  return out;
}

std::string KeyedFile::text() const { return text_of(entries_->values); }

void KeyedFile::set(std::string key, json::Value value, gui::App& app) {
  if (const json::Value* old = find(key); old && *old == value) return;
  entries_->changed.insert_or_assign(key, value);
  entries_->values.insert_or_assign(std::move(key), std::move(value));
  std::uint64_t generation = ++writer_->issued;
  app.background_spawn([writer = writer_, path = path_, generation, changed = entries_->changed] {
       writer->write(path, generation, changed);
     }).detach();
  // The readers redraw from the store itself: nothing to hand them but the news.
  app.update_global<KeyedFiles>([](KeyedFiles&, gui::App&) {});
}

void KeyedFile::set_flag(std::string key, bool value, gui::App& app) { set(std::move(key), json::Value(value), app); }

namespace sections {
std::shared_ptr<KeyedFile> store(gui::App& app) { return KeyedFile::open(app, file_path()); }
}  // namespace sections

}  // namespace state
