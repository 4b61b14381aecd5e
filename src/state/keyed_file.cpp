#include "state/keyed_file.h"

#include <mutex>

#include "json/json.h"
#include "state/shell_prefs.h"
#include "base/object_writes.h"
#include "base/state_files.h"

namespace state {
namespace fs = std::filesystem;

using Values = std::map<std::string, json::Value, std::less<>>;

namespace {
json::Value object_of(const Values& values) {
  json::Value object(json::Value::Object{});
  for (const auto& [key, value] : values) object.set(key, value);
  return object;
}

std::string text_of(const Values& values) { return json::to_pretty(object_of(values)); }

// The file's keys in byte order, whoever set them.
std::optional<std::string> sorted_text(const json::Value& merged) {
  Values values;
  for (const auto& member : merged.as_object()) values.insert_or_assign(std::string(member.key.view()), member.value);
  return text_of(values);
}
}  // namespace

// Orders the background writes of one file: a write that lost the race to a newer one is
// skipped, so the file always ends with the newest text. Each write re-reads the file under the
// lock every process takes and lays over it only the keys this process changed since its last
// write (ObjectWrites), so another process's keys, and its later values of keys this one set
// before, survive.
struct KeyedFile::Writer {
  explicit Writer(json::Value seen) : writes(std::move(seen)) {}
  std::uint64_t issued = 0;  // main thread only
  std::mutex mutex;
  std::uint64_t written = 0;
  ObjectWrites writes;

  void write(const fs::path& path, std::uint64_t generation, const json::Value& object) {
    std::lock_guard lock(mutex);
    if (generation <= written) return;
    written = generation;
    (void)writes.write(path, object, FileMode::Default, &sorted_text);
  }
};

struct KeyedFile::Entries {
  Values values;
};

namespace {
Values values_in(const fs::path& path) {
  Values values;
  FileText file = read_file(path);
  if (file.status != ReadStatus::Ok) return values;
  auto parsed = json::parse(file.text);
  if (!parsed || !parsed->is_object()) return values;
  for (auto& member : parsed->as_object()) values.insert_or_assign(std::string(member.key.view()), std::move(member.value));
  return values;
}
}  // namespace

KeyedFile::KeyedFile(fs::path path) : path_(std::move(path)), entries_(std::make_unique<Entries>()) {
  entries_->values = values_in(path_);
  writer_ = std::make_shared<Writer>(object_of(entries_->values));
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
  entries_->values.insert_or_assign(std::move(key), std::move(value));
  std::uint64_t generation = ++writer_->issued;
  app.background_spawn([writer = writer_, path = path_, generation, object = object_of(entries_->values)] {
       writer->write(path, generation, object);
     }).detach();
  // The readers redraw from the store itself: nothing to hand them but the news.
  app.update_global<KeyedFiles>([](KeyedFiles&, gui::App&) {});
}

void KeyedFile::set_flag(std::string key, bool value, gui::App& app) { set(std::move(key), json::Value(value), app); }

namespace sections {
std::shared_ptr<KeyedFile> store(gui::App& app) { return KeyedFile::open(app, file_path()); }
}  // namespace sections

}  // namespace state
