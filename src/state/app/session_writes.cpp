#include "state/app/session_writes.h"

#include "base/object_writes.h"
#include "json/json.h"

namespace state {

namespace {
// A page, a workspace's saved issue views and the app tabs are each one record; the folds merge
// down to one workspace's folded groups and one group's pins.
bool whole_record(const ObjectWrites::Path& path) {
  if (path.front() == "app_tabs") return true;
  return path.front() != "folds" && path.size() >= 2;
}
}  // namespace

SessionWrites::SessionWrites(const Session& loaded)
    : writes_(std::make_unique<ObjectWrites>(json::to_value(loaded), whole_record)) {}

SessionWrites::~SessionWrites() = default;

void SessionWrites::write(const std::filesystem::path& path, const Session& session) {
  (void)writes_->write(path, json::to_value(session));
}

}  // namespace state
