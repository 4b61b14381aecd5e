/*
 * Reads the full record of one pull request for its page and answers two questions the page asks
 * of it: which author name to show and whether there is a description. The view's table pulls in
 * the tables for users, check counts and timeline entries through its member types, so one call to
 * PullRequestView::from_json reads the whole tree or returns one error.
 */
#include "api/records/pull_request_view.h"

#include <algorithm>

#include "api/records/read.h"

namespace api {

// Every record here needs all its elements in the array form, optional ones included; only the
// view's "checkList" may be left off, and then only with what follows it.
JSON_TYPE(ForgeUser) {
  static const auto r =
      json::Record<ForgeUser>("ForgeUser").required("login", &ForgeUser::login).optional("avatarUrl", &ForgeUser::avatar_url);
  return r;
}

JSON_TYPE(PullRequestChecks) {
  using C = PullRequestChecks;
  // Stricter than CheckCounts: {"passed": 3, "failed": 0, "pending": 1} is a valid CheckCounts but
  // fails here, because "skipped" is required too.
  static const auto r = json::Record<C>("PullRequestChecks")
                            .required("passed", &C::passed)
                            .required("failed", &C::failed)
                            .required("pending", &C::pending)
                            .required("skipped", &C::skipped);
  return r;
}

JSON_TYPE(PullRequestTimelineEntry) {
  using E = PullRequestTimelineEntry;
  // "kind" and "state" are read as plain strings, so a new event word from the forge does not make
  // the whole view unreadable, as an unlisted word for an enumeration would.
  static const auto r = json::Record<E>("PullRequestTimelineEntry")
                            .required("id", &E::id)
                            .required("kind", &E::kind)
                            .optional("author", &E::author)
                            .required("body", &E::body)
                            .optional("state", &E::state)
                            .required("createdAt", &E::created_at)
                            .optional("url", &E::url);
  return r;
}

JSON_TYPE(PullRequestView) {
  using V = PullRequestView;
  // In the object form a missing "checkList" gives an empty list, while "checks" and "timeline"
  // must be there. The counts and the list are read independently, and nothing here compares them.
  static const auto r = json::Record<V>("PullRequestView")
                            .required("spaceId", &V::space_id)
                            .required("forge", &V::forge)
                            .required("number", &V::number)
                            .required("title", &V::title)
                            .required("body", &V::body)
                            .required("url", &V::url)
                            .required("status", &V::status)
                            .optional("author", &V::author)
                            .required("baseBranch", &V::base_branch)
                            .required("headBranch", &V::head_branch)
                            .required("baseSha", &V::base_sha)
                            .required("headSha", &V::head_sha)
                            .required("createdAt", &V::created_at)
                            .required("updatedAt", &V::updated_at)
                            .required("checks", &V::checks)
                            .defaulted("checkList", &V::check_list)
                            .required("timeline", &V::timeline)
                            .optional("checkout", &V::checkout);
  return r;
}

// The view points into the author's own string, so the author must outlive it; a plain ForgeUser
// passed in becomes a temporary optional that is gone after the full expression. An author with an
// empty login gives an empty view, not "ghost".
std::string_view login_or_ghost(const std::optional<ForgeUser>& author) {
  return author ? std::string_view(author->login) : std::string_view("ghost");
}

bool PullRequestView::has_description() const {
  // Stops at the first byte that is not ASCII white space: " \n\t" gives false, "\n a" gives true,
  // and an empty body gives false because there is nothing to test. Bytes of other characters
  // count as text, so a body of only a non-breaking space has a description.
  return std::any_of(body.begin(), body.end(), [](char c) {
    return c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v';
  });
}

corvex::Result<ForgeUser> ForgeUser::from_json(std::string_view t) { return records::read_text<ForgeUser>(t); }
corvex::Result<PullRequestChecks> PullRequestChecks::from_json(std::string_view t) { return records::read_text<PullRequestChecks>(t); }
corvex::Result<PullRequestTimelineEntry> PullRequestTimelineEntry::from_json(std::string_view t) { return records::read_text<PullRequestTimelineEntry>(t); }
corvex::Result<PullRequestView> PullRequestView::from_json(std::string_view t) { return records::read_text<PullRequestView>(t); }

}  // namespace api
