/*
 * Reads the review threads and commits of a pull request from JSON and puts a thread's place into
 * words. Each type has one table tying wire keys to members, and the from_json and list_from_json
 * functions pass their text to records::read_text with the type to build. The tables nest: a
 * thread's comments go through the ThreadComment table and a commit's authors through the
 * CommitPerson one, so a change to an inner table reaches the outer answers too.
 */
#include "api/records/review.h"

#include "api/records/read.h"

namespace api {

JSON_TYPE(ThreadSide) {
  static const json::Enum<ThreadSide> e("ThreadSide", {{"old", ThreadSide::Old}, {"new", ThreadSide::New}});
  return e;
}
// Looks the name up in the table that reading uses, so a renamed side changes in one place for
// both directions.
std::string_view wire_name(ThreadSide side) { return records::enum_table<ThreadSide>().name_of(side); }

// Threads, comments and authors need every element in the array form, null standing for none.
JSON_TYPE(ThreadComment) {
  using C = ThreadComment;
  static const auto r = json::Record<C>("ThreadComment")
                            .required("id", &C::id)
                            .optional("author", &C::author)
                            .required("body", &C::body)
                            .required("createdAt", &C::created_at)
                            .optional("url", &C::url);
  return r;
}

JSON_TYPE(PullRequestThread) {
  using T = PullRequestThread;
  // Only line and startLine may be none here. Both stay optional rather than falling back to 0,
  // because location() tells a thread without a line by the empty value.
  static const auto r = json::Record<T>("PullRequestThread")
                            .required("id", &T::id)
                            .required("path", &T::path)
                            .required("side", &T::side)
                            .optional("line", &T::line)
                            .optional("startLine", &T::start_line)
                            .required("resolved", &T::resolved)
                            .required("outdated", &T::outdated)
                            .required("placed", &T::placed)
                            .required("comments", &T::comments);
  return r;
}

JSON_TYPE(CommitPerson) {
  using P = CommitPerson;
  static const auto r = json::Record<P>("CommitPerson")
                            .required("name", &P::name)
                            .required("email", &P::email)
                            .optional("login", &P::login)
                            .optional("avatarUrl", &P::avatar_url);
  return r;
}

JSON_TYPE(PullRequestCommitEntry) {
  using C = PullRequestCommitEntry;
  // The required authoredAt follows two defaulted entries, so an array has to reach its fifth
  // element even when body and authors are empty. The three counts read as 0 when left off, which
  // looks the same as a commit that changed nothing.
  static const auto r = json::Record<C>("PullRequestCommitEntry")
                            .required("sha", &C::sha)
                            .required("title", &C::title)
                            .defaulted("body", &C::body)
                            .defaulted("authors", &C::authors)
                            .required("authoredAt", &C::authored_at)
                            .defaulted("additions", &C::additions)
                            .defaulted("deletions", &C::deletions)
                            .defaulted("files", &C::files);
  return r;
}

std::string PullRequestThread::location() const {
  std::string out = side == ThreadSide::Old ? "old " : "";
  // Tests the line itself, not the outdated flag, and must come before the dereferences below. A
  // start line without a line is ignored; on the old side the result is "old outdated".
  if (!line) return out + "outdated";
  if (start_line && *start_line != *line)
    return out + "lines " + std::to_string(*start_line) + "–" + std::to_string(*line);
  return out + "line " + std::to_string(*line);
}

corvex::Result<ThreadComment> ThreadComment::from_json(std::string_view t) { return records::read_text<ThreadComment>(t); }
corvex::Result<PullRequestThread> PullRequestThread::from_json(std::string_view t) { return records::read_text<PullRequestThread>(t); }
corvex::Result<std::vector<PullRequestThread>> PullRequestThread::list_from_json(std::string_view t) {
  return records::read_text<std::vector<PullRequestThread>>(t);
}
corvex::Result<CommitPerson> CommitPerson::from_json(std::string_view t) { return records::read_text<CommitPerson>(t); }
corvex::Result<PullRequestCommitEntry> PullRequestCommitEntry::from_json(std::string_view t) { return records::read_text<PullRequestCommitEntry>(t); }
corvex::Result<std::vector<PullRequestCommitEntry>> PullRequestCommitEntry::list_from_json(std::string_view t) {
  return records::read_text<std::vector<PullRequestCommitEntry>>(t);
}

}  // namespace api
