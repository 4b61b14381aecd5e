// Wire names of the enumerations and union tags, matched exactly.

#include "api/records/chat.h"
#include "api/records/chat_part.h"
#include "api/records/document.h"
#include "api/records/graph.h"
#include "api/records/issue_link.h"
#include "api/records/variant.h"
#include "api/records/vault.h"
#include "../support/records.h"

using namespace records_test;

namespace {

// A tag maps to its zero-based position in the list that the error message prints: `url` is the
// last of seven names, so it gives 6. Reordering the tags would change these results even if each
// name still matched.
TEST(MatchVariant, TagsByPosition) {
  EXPECT_EQ(*api::IssueLink::match_variant("document"), 0u);
  EXPECT_EQ(*api::IssueLink::match_variant("url"), 6u);
  EXPECT_EQ(*api::ChatPart::match_variant("notice"), 6u);
  EXPECT_EQ(*api::VaultEntry::match_variant("file"), 1u);
  // Matching is case-sensitive, and the message repeats the text as it was given. A list of more
  // than two names starts with `one of`, while exactly two names are joined by `or`, as for
  // VaultEntry below.
  EXPECT_TRUE(fails_with(api::IssueLink::match_variant("Document"),
                         "unknown variant `Document`, expected one of `document`, `group`, `space`, `conversation`, "
                         "`branch`, `pr`, `url`"));
  EXPECT_TRUE(fails_with(api::VaultEntry::match_variant("dir"), "unknown variant `dir`, expected `folder` or `file`"));
  EXPECT_TRUE(fails_with(api::ChatPart::match_variant("Text"),
                         "unknown variant `Text`, expected one of `text`, `thinking`, `tool`, `attachment`, "
                         "`permission`, `question`, `notice`"));
  // kind() goes the other way, from the alternative held to its tag.
  EXPECT_EQ(api::IssueLink(api::IssueLink::Pr{"s", 1, "u"}).kind(), "pr");
}

TEST(MatchVariant, Enumerations) {
  EXPECT_EQ(*api::match_variant<api::ChatRole>("system"), api::ChatRole::System);
  EXPECT_EQ(api::wire_name(api::ChatRole::Assistant), "assistant");
  // ChatRole is a closed list, so text outside it is an error that names the accepted roles.
  EXPECT_TRUE(fails_with(api::match_variant<api::ChatRole>("tool"), "unknown variant `tool`, expected one of `user`, `assistant`, `system`"));
  EXPECT_EQ(*api::match_variant<api::DocumentKind>("folder"), api::DocumentKind::Folder);
  EXPECT_TRUE(fails_with(api::match_variant<api::DocumentKind>("Folder"), "unknown variant `Folder`, expected `document` or `folder`"));
  EXPECT_EQ(*api::match_variant<api::DocumentLinkKind>("group"), api::DocumentLinkKind::Group);
  EXPECT_TRUE(fails_with(api::match_variant<api::DocumentLinkKind>("issue"), "unknown variant `issue`, expected `group` or `space`"));
  EXPECT_EQ(*api::match_variant<api::WorkspaceGraphNodeKind>("issue"), api::WorkspaceGraphNodeKind::Issue);
  // The graph kinds take text they don't know as Other instead of failing. `Issue` with a capital
  // therefore still reads, where `Folder` with a capital is an error for DocumentKind.
  EXPECT_EQ(*api::match_variant<api::WorkspaceGraphNodeKind>("Issue"), api::WorkspaceGraphNodeKind::Other);
  EXPECT_EQ(*api::match_variant<api::WorkspaceGraphNodeKind>(""), api::WorkspaceGraphNodeKind::Other);
  EXPECT_EQ(*api::match_variant<api::WorkspaceGraphEdgeKind>("contains"), api::WorkspaceGraphEdgeKind::Contains);
  EXPECT_EQ(*api::match_variant<api::WorkspaceGraphEdgeKind>("links"), api::WorkspaceGraphEdgeKind::Other);
}

}  // namespace
