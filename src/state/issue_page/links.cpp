/*
 * Works out what an issue's links show and what its menus may offer, as plain functions over lists
 * the caller owns. flatten is the base for spaces: link_label reaches it through find_space, and
 * space_choices filters its result. The functions that return pointers point into the list passed
 * in, so that list must outlive the result and stay unmodified. typed_url uses openable, so a
 * typed address is accepted by the same rule the page applies when opening one.
 */
#include "state/issue_page/links.h"

#include <set>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "state/forge_wording.h"
#include "base/unicode_text.h"

namespace issue_links {

namespace {

const api::SpaceSummary* find_space(const std::vector<api::SpaceSummary>& spaces, const std::string& id) {
  // Searching the flattened tree finds nested spaces as well as top-level ones. Null means the id
  // is unknown, and link_label then shows a generic word.
  for (const auto* s : flatten(spaces))
    if (s->id == id) return s;
  return nullptr;
}

std::string without_scheme(std::string url) {
  while (url.starts_with("https://")) url.erase(0, 8);
  while (url.starts_with("http://")) url.erase(0, 7);
  return url;
}

}  // namespace

// The icon is a view of a string literal, so a Label may outlive all the arguments; the title is
// its own copy.
Label link_label(const api::IssueLink& link, const std::vector<api::DocumentEntry>& documents,
                 const std::vector<api::SpaceSummary>& spaces, bool studio) {
  if (const auto* d = std::get_if<api::IssueLink::Document>(&link)) {
    for (const auto& doc : documents)
      if (doc.id == d->id) return {"document", doc.title};
    return {"document", "A deleted document"};
  }
  if (const auto* s = std::get_if<api::IssueLink::Space>(&link)) {
    const auto* space = find_space(spaces, s->id);
    return {"space", space ? space->name : "space"};
  }
  if (const auto* g = std::get_if<api::IssueLink::Group>(&link)) {
    const auto* space = find_space(spaces, g->id);
    return {"space", space ? space->name : "group"};
  }
  if (std::holds_alternative<api::IssueLink::Conversation>(link)) return {"terminal", "Agent conversation"};
  if (const auto* b = std::get_if<api::IssueLink::Branch>(&link)) return {"branch", b->name};
  if (const auto* pr = std::get_if<api::IssueLink::Pr>(&link)) {
    const bool gitlab = forge::is_gitlab_url(pr->url);
    const char* noun = studio ? "Update to review" : gitlab ? "Merge request" : "Pull request";
    // Studio mode changes only the noun. The sign still follows the host, so number 7 on GitLab
    // reads "Update to review !7" in studio mode and "Merge request !7" otherwise.
    return {"pull-request", std::string(noun) + " " + (gitlab ? "!" : "#") + std::to_string(pr->number)};
  }
  // std::get throws on any other alternative, so a new kind of link needs its own branch above
  // this line.
  const auto& url = std::get<api::IssueLink::Url>(link);
  return {"link", url.title ? *url.title : without_scheme(url.url)};
}

std::vector<const api::SpaceSummary*> flatten(const std::vector<api::SpaceSummary>& spaces) {
  std::vector<const api::SpaceSummary*> out;
  // The application hands every space of the tree, its children also inside their parents.
  std::unordered_set<std::string_view> seen;
  for (const auto& s : spaces)
    for (const auto* d : s.descendants())
      if (seen.insert(d->id).second) out.push_back(d);
  return out;
}

std::vector<state::SavedPage> request_pages(const api::PullRequestSet& set) {
  std::vector<state::SavedPage> out;
  std::set<std::pair<std::string, std::uint32_t>> taken;
  for (const auto& repo : set.repositories)
    for (const auto& pr : repo.pull_requests) {
      // This test must come before the pair is recorded. Otherwise a failed entry would claim its
      // (space, number) and hide a later good one.
      if (pr.error) continue;
      if (!taken.emplace(pr.space_id, pr.number).second) continue;
      out.emplace_back(state::saved::PullRequest{pr.space_id, pr.number});
    }
  return out;
}

bool opens_together(const std::vector<api::IssueLink>& links) {
  std::size_t n = 0;
  for (const auto& l : links)
    if (std::holds_alternative<api::IssueLink::Branch>(l) || std::holds_alternative<api::IssueLink::Pr>(l)) ++n;
  return n >= 2;
}

std::vector<const api::DocumentEntry*> document_choices(const std::vector<api::DocumentEntry>& documents, std::string_view workspace) {
  std::vector<const api::DocumentEntry*> out;
  for (const auto& d : documents) {
    // Tested before adding, so the cap counts accepted documents, not folders or entries from
    // other workspaces that were passed over.
    if (out.size() == 40) break;
    if (d.workspace_id == workspace && d.kind != api::DocumentKind::Folder) out.push_back(&d);
  }
  return out;
}

std::vector<const api::SpaceSummary*> space_choices(const std::vector<api::SpaceSummary>& spaces) {
  std::vector<const api::SpaceSummary*> out;
  for (const auto* s : flatten(spaces))
    if (s->kind != api::SpaceKind::Brain) out.push_back(s);
  return out;
}

std::vector<api::IssueLink> without(std::vector<api::IssueLink> links, std::size_t index) {
  // The bounds test matters because erasing at or beyond end() is undefined.
  if (index < links.size()) links.erase(links.begin() + static_cast<std::ptrdiff_t>(index));
  return links;
}

bool openable(std::string_view url) {
  return url.starts_with("http://") || url.starts_with("https://") || url.starts_with("mailto:");
}

corvex::Result<std::string> typed_url(std::string_view text) {
  std::string_view url = unicode_text::trim(text);
  if (url.empty()) return corvex::Error("Write the address to link, like https://example.com.");
  // The link row opens only web and mail addresses: anything else would be a link that does nothing.
  if (!openable(url)) return corvex::Error("Write the whole address, like https://example.com.");
  return std::string(url);
}

}  // namespace issue_links
