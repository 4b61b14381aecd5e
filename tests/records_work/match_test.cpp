// Wire names of the enumerations and union tags, matched exactly.

#include "api/records/chat.h"
#include "api/records/chat_part.h"
#include "api/records/document.h"
#include "api/records/graph.h"
#include "api/records/issue_link.h"
#include "api/records/vault.h"
#include "test_util.h"

using namespace records_test;

namespace {

// The result holds the tag's zero-based place in the list that the error text spells out: "url" is
// the seventh of seven, so 6. Reordering the tags therefore changes these numbers.
TEST(MatchVariant, TagsByPosition) {
  EXPECT_EQ(*api::IssueLink::match_variant("document"), 0u);
  EXPECT_EQ(*api::IssueLink::match_variant("url"), 6u);
  EXPECT_EQ(*api::ChatPart::match_variant("notice"), 6u);
  EXPECT_EQ(*api::VaultEntry::match_variant("file"), 1u);
  // A capital letter is enough to miss. The whole message is compared, so adding a tag to a union
  // means updating its list here too.
  EXPECT_TRUE(fails_with(api::IssueLink::match_variant("Document"),
                         "unknown variant `Document`, expected one of `document`, `group`, `space`, `conversation`, "
                         "`branch`, `pr`, `url`"));
  // Two choices are joined with "or"; longer lists start with "one of".
  EXPECT_TRUE(fails_with(api::VaultEntry::match_variant("dir"), "unknown variant `dir`, expected `folder` or `file`"));
  EXPECT_TRUE(fails_with(api::ChatPart::match_variant("Text"),
                         "unknown variant `Text`, expected one of `text`, `thinking`, `tool`, `attachment`, "
                         "`permission`, `question`, `notice`"));
  // The opposite direction: the alternative held gives back its wire tag.
  EXPECT_EQ(api::IssueLink(api::IssueLink::Pr{"s", 1, "u"}).kind(), "pr");
}

TEST(MatchVariant, Enumerations) {
  EXPECT_EQ(*api::match_chat_role("system"), api::ChatRole::System);
  EXPECT_EQ(api::wire_name(api::ChatRole::Assistant), "assistant");
  // "tool" is a ChatPart tag but no role, so each list accepts its own names only.
  EXPECT_TRUE(fails_with(api::match_chat_role("tool"), "unknown variant `tool`, expected one of `user`, `assistant`, `system`"));
  EXPECT_EQ(*api::match_document_kind("folder"), api::DocumentKind::Folder);
  EXPECT_TRUE(fails_with(api::match_document_kind("Folder"), "unknown variant `Folder`, expected `document` or `folder`"));
  EXPECT_EQ(*api::match_document_link_kind("group"), api::DocumentLinkKind::Group);
  EXPECT_TRUE(fails_with(api::match_document_link_kind("issue"), "unknown variant `issue`, expected `group` or `space`"));
  // Node and edge kinds come back as plain enumerators, not as a Result: an unknown name, a wrong
  // case or an empty string becomes Other instead of failing the read.
  EXPECT_EQ(api::match_node_kind("issue"), api::WorkspaceGraphNodeKind::Issue);
  EXPECT_EQ(api::match_node_kind("Issue"), api::WorkspaceGraphNodeKind::Other);
  EXPECT_EQ(api::match_node_kind(""), api::WorkspaceGraphNodeKind::Other);
  EXPECT_EQ(api::match_edge_kind("contains"), api::WorkspaceGraphEdgeKind::Contains);
  EXPECT_EQ(api::match_edge_kind("links"), api::WorkspaceGraphEdgeKind::Other);
}

}  // namespace
