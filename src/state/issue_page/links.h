#pragma once
// An issue's links without drawing: the icon and title each one shows, the requests "Open
// together" opens, which links the menus offer, and the edits of the list.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/document.h"
#include "api/records/issue.h"
#include "api/records/pull_request_set.h"
#include "api/records/space.h"
#include "result.h"
#include "state/saved_page.h"

namespace issue_links {

struct Label {
  std::string_view icon;
  std::string title;
  bool operator==(const Label&) const = default;
};

// What a link row shows: a document's title ("A deleted document" when the list lacks it), a
// space's or group's name ("space" / "group"), "Agent conversation", the branch, "Pull request #7"
// (merge request words for a GitLab address, "Update to review" in studio mode), or a url's title
// and else its address without "https://" and "http://".
Label link_label(const api::IssueLink& link, const std::vector<api::DocumentEntry>& documents,
                 const std::vector<api::SpaceSummary>& spaces, bool studio);

// The spaces with their children, depth first, each before its descendants; a space the list
// holds both at its level and inside its parent comes once.
std::vector<const api::SpaceSummary*> flatten(const std::vector<api::SpaceSummary>& spaces);

// The pull request pages of the set: entries without an error, each (space, number) once, in order.
std::vector<state::SavedPage> request_pages(const api::PullRequestSet& set);

// At least two branch or request links: "Open together" is offered.
bool opens_together(const std::vector<api::IssueLink>& links);

// The documents the "Document" menu offers: the workspace's documents (no folders), at most 40.
std::vector<const api::DocumentEntry*> document_choices(const std::vector<api::DocumentEntry>& documents, std::string_view workspace);
// The spaces the "Space" menu offers: every space in tree order except brains.
std::vector<const api::SpaceSummary*> space_choices(const std::vector<api::SpaceSummary>& spaces);

// The list without the entry at `index`; the same list when there is none there.
std::vector<api::IssueLink> without(std::vector<api::IssueLink> links, std::size_t index);

// Addresses the page hands to the browser: http, https and mailto only.
bool openable(std::string_view url);

// A typed link address, trimmed; the failure text for a blank one or one the link row could not
// open (no http, https or mailto scheme).
corvex::Result<std::string> typed_url(std::string_view text);

}  // namespace issue_links
