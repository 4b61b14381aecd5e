#pragma once
// The review threads and the commits of a pull request.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/pull_request_view.h"
#include "json/fwd.h"
#include "result.h"

namespace api {

// The side of the diff whose line numbers a thread counts.
enum class ThreadSide { Old, New };
JSON_TYPE(ThreadSide);
std::string_view wire_name(ThreadSide side);

struct ThreadComment {
  std::string id;
  std::optional<ForgeUser> author;
  std::string body;  // markdown
  std::int64_t created_at = 0;
  std::optional<std::string> url;

  static corvex::Result<ThreadComment> from_json(std::string_view text);
  bool operator==(const ThreadComment&) const = default;
};
JSON_TYPE(ThreadComment);

struct PullRequestThread {
  std::string id;
  std::string path;
  ThreadSide side = ThreadSide::New;
  std::optional<std::uint32_t> line;  // the last line of a range; none: the thread has no line
  std::optional<std::uint32_t> start_line;
  bool resolved = false;
  bool outdated = false;
  bool placed = false;  // has a place among the lines of the current diff
  std::vector<ThreadComment> comments;

  // "outdated" without a line, "lines 3–5" for a range, else "line 5"; "old " in front on the
  // old side.
  std::string location() const;

  static corvex::Result<PullRequestThread> from_json(std::string_view text);
  // The threads answer: a bare array.
  static corvex::Result<std::vector<PullRequestThread>> list_from_json(std::string_view text);
  bool operator==(const PullRequestThread&) const = default;
};
JSON_TYPE(PullRequestThread);

struct CommitPerson {
  std::string name;
  std::string email;
  std::optional<std::string> login;
  std::optional<std::string> avatar_url;

  static corvex::Result<CommitPerson> from_json(std::string_view text);
  bool operator==(const CommitPerson&) const = default;
};
JSON_TYPE(CommitPerson);

struct PullRequestCommitEntry {
  std::string sha;
  std::string title;  // first line of the message
  std::string body;   // the rest of the message
  std::vector<CommitPerson> authors;
  std::int64_t authored_at = 0;
  std::uint32_t additions = 0;
  std::uint32_t deletions = 0;
  std::uint32_t files = 0;  // how many files the commit changes

  static corvex::Result<PullRequestCommitEntry> from_json(std::string_view text);
  // The commits answer: a bare array.
  static corvex::Result<std::vector<PullRequestCommitEntry>> list_from_json(std::string_view text);
  bool operator==(const PullRequestCommitEntry&) const = default;
};
JSON_TYPE(PullRequestCommitEntry);

}  // namespace api
