#pragma once
// The session file's writes of one window. A second process with the same app id writes the same
// file: each write replaces only what this window changed since its start (a workspace's page, its
// folded groups, one group's pinned tabs, the app tabs), so the other's survive. The owner
// serialises the calls (they run off the main thread).
#include <filesystem>
#include <memory>

#include "state/session.h"

namespace state {

class ObjectWrites;

class SessionWrites {
 public:
  // `loaded`: the session as the window read it at its start.
  explicit SessionWrites(const Session& loaded);
  ~SessionWrites();
  SessionWrites(const SessionWrites&) = delete;
  SessionWrites& operator=(const SessionWrites&) = delete;
  void write(const std::filesystem::path& path, const Session& session);

 private:
  std::unique_ptr<ObjectWrites> writes_;
};

}  // namespace state
