/*
 * Keeps one merge state per preference file for the whole process and passes reads and writes
 * through it. A read sets the starting point that later writes are compared with; a write merges
 * from there, on the calling thread or on the background executor. The table of paths has its own
 * lock, held just for the lookup, while a file write holds the lock of its own path, so a slow
 * write does not hold up other paths.
 */
#include "state/object_file.h"

#include <map>
#include <memory>
#include <mutex>

#include "json/json.h"

namespace state::object_file {
namespace fs = std::filesystem;

namespace {

struct Share {
  explicit Share(json::Value seen, ObjectWrites::Rules rules) : writes(std::move(seen), std::move(rules)) {}
  std::mutex mutex;  // the writes and the reads of this path's share
  ObjectWrites writes;
  std::uint64_t issued = 0;  // main thread only
  // Under `mutex`: the newest generation that has begun its write.
  std::uint64_t written = 0;
};

struct Shares {
  std::mutex mutex;
  std::map<fs::path, std::shared_ptr<Share>> by_path;
};

Shares& shares() {
  static auto* all = new Shares;  // outlives every background write
  return *all;
}

// The path's share; one that was never read starts from an empty object, so its first write lays
// every member it holds.
std::shared_ptr<Share> share_of(const fs::path& path) {
  Shares& all = shares();
  std::lock_guard lock(all.mutex);
  // The key is the path's normalised text, so "a/./b" and "a/b" meet in one share; links are not
  // resolved.
  auto& share = all.by_path[path.lexically_normal()];
  if (!share) share = std::make_shared<Share>(json::Value(json::Value::Object{}), ObjectWrites::Rules{});
  return share;
}

}  // namespace

void seen(const fs::path& path, json::Value loaded, ObjectWrites::Rules rules) {
  // An array, a number or any other non-object counts as an empty object.
  json::Value object = loaded.is_object() ? std::move(loaded) : json::Value(json::Value::Object{});
  Shares& all = shares();
  std::shared_ptr<Share> share;
  {
    std::lock_guard lock(all.mutex);
    auto& at = all.by_path[path.lexically_normal()];
    if (!at) {
      at = std::make_shared<Share>(std::move(object), std::move(rules));
      return;
    }
    share = at;
  }
  std::lock_guard lock(share->mutex);
  share->writes.reread(std::move(object));
}

void seen_text(const fs::path& path, std::string_view loaded) {
  auto parsed = json::parse(loaded);
  seen(path, parsed ? std::move(*parsed) : json::Value(json::Value::Object{}));
}

corvex::Result<void> write(const fs::path& path, const json::Value& object, const ObjectWrites::Shape& shape) {
  auto share = share_of(path);
  std::lock_guard lock(share->mutex);
  return share->writes.write(path, object, FileMode::Default, shape);
}

void write_soon(gui::App& app, const fs::path& path, json::Value object, ObjectWrites::Shape shape) {
  auto share = share_of(path);
  const std::uint64_t generation = ++share->issued;
  app.background_spawn([share, path, generation, object = std::move(object), shape = std::move(shape)] {
       std::lock_guard lock(share->mutex);
       // Tasks can reach the lock out of order: once generation 3 has written, generation 2 stops
       // here and cannot put older content over it.
       if (generation <= share->written) return;
       share->written = generation;
       (void)share->writes.write(path, object, FileMode::Default, shape);
     }).detach();
}

}  // namespace state::object_file
