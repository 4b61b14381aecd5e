#include "api/records/space.h"

#include "api/records/read.h"
#include "json/record.h"

namespace api {

JSON_TYPE(PullRequestBadge) {
  static const auto r = json::Record<PullRequestBadge>("PullRequestBadge")
                            .required("number", &PullRequestBadge::number)
                            .required("url", &PullRequestBadge::url)
                            .required("state", &PullRequestBadge::state)
                            .required("isDraft", &PullRequestBadge::is_draft);
  return r;
}

JSON_TYPE(GitInfo) {
  static const auto r = json::Record<GitInfo>("GitInfo")
                            .optional("branch", &GitInfo::branch)
                            .required("repoName", &GitInfo::repo_name)
                            .required("isRoot", &GitInfo::is_root)
                            .required("linkedWorktree", &GitInfo::linked_worktree)
                            .optional("pullRequest", &GitInfo::pull_request);
  return r;
}

// done is the one count with a fallback, zero; the other three are registered as required.
JSON_TYPE(AgentCounts) {
  static const auto r = json::Record<AgentCounts>("AgentCounts")
                            .required("working", &AgentCounts::working)
                            .required("idle", &AgentCounts::idle)
                            .required("blocked", &AgentCounts::blocked)
                            .defaulted("done", &AgentCounts::done, 0u);
  return r;
}

JSON_TYPE(DraftInfo) {
  static const auto r = json::Record<DraftInfo>("DraftInfo")
                            .defaulted("followsName", &DraftInfo::follows_name, false)
                            .optional_default("existingSpaceId", &DraftInfo::existing_space_id);
  return r;
}

// children holds further SpaceSummary values, so this same mapping serves every level of nesting.
JSON_TYPE(SpaceSummary) {
  static const auto r = json::Record<SpaceSummary>("SpaceSummary")
                            .required("id", &SpaceSummary::id)
                            .required("kind", &SpaceSummary::kind)
                            .required("name", &SpaceSummary::name)
                            .required("path", &SpaceSummary::path)
                            .optional("git", &SpaceSummary::git)
                            .required("agents", &SpaceSummary::agents)
                            .required("tabCount", &SpaceSummary::tab_count)
                            .defaulted("tabs", &SpaceSummary::tabs)
                            .optional("icon", &SpaceSummary::icon)
                            .required("customIcon", &SpaceSummary::custom_icon)
                            .optional_default("appearance", &SpaceSummary::appearance)
                            .required("children", &SpaceSummary::children)
                            .optional_default("createdBy", &SpaceSummary::created_by)
                            .optional_default("draft", &SpaceSummary::draft);
  return r;
}

corvex::Result<SpaceSummary> SpaceSummary::from_json(std::string_view text) {
  return records::read_text<SpaceSummary>(text);
}

namespace {
// Adding the space before its children gives the parent-first order. For A with children B and D,
// where B holds C, the result is A, B, C, D. The recursion goes as deep as the spaces are nested.
void walk(const SpaceSummary& space, std::vector<const SpaceSummary*>& out) {
  out.push_back(&space);
  for (const SpaceSummary& child : space.children) walk(child, out);
}
}  // namespace

// The list starts with this space itself, so it is never empty. The pointers stay good only while
// this object lives and no children vector in the tree is altered; calling this on a temporary
// leaves them dangling once the statement ends.
std::vector<const SpaceSummary*> SpaceSummary::descendants() const {
  std::vector<const SpaceSummary*> out;
  walk(*this, out);
  return out;
}

// Members not set here keep their defaults: the path is empty, the agent counts are zero and there
// is no git information. The tab is stored as given, and its space_id is not filled in from id.
SpaceSummary SpaceSummary::draft_placeholder(std::string id, TabSummary tab) {
  SpaceSummary s;
  s.id = std::move(id);
  s.kind = SpaceKind::Folder;
  s.name = "New space";
  // Kept by hand in step with the single tab added below; nothing derives the count from the
  // vector.
  s.tab_count = 1;
  s.tabs.push_back(std::move(tab));
  // The values go in by position, follows_name first, so reordering DraftInfo's members would
  // change what this line means.
  s.draft = DraftInfo{true, std::nullopt};
  return s;
}

}  // namespace api
