#pragma once
// The session file's writes of one window. A second process with the same app id writes the same
// file: each write lays over it only what this window changed since its last write (a workspace's
// page, a row folded or opened, a pin, an app tab added, moved, changed or closed), so the other's
// survive. A file the session reader refuses is kept aside as NAME.damaged and replaced whole. The
// owner serialises the calls (they run off the main thread).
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
  // The window took the file's issue views (another process changed them): its next write does
  // not count them as its own change.
  void reread_issue_views(const Session& read);

 private:
  std::unique_ptr<ObjectWrites> writes_;
};

}  // namespace state
