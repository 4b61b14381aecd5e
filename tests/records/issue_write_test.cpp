/*
 * Checks the exact JSON text written for issue changes and new issues. An IssuePatch writes only
 * the members that were set, so an untouched patch gives `{}`, while Removed writes null and
 * thereby keeps clearing a field distinct from leaving it alone. A NewIssue leaves out its
 * optional members while they are empty. The comparison is on text, so the order of members is
 * part of what is tested.
 */
#include "api/records/issue_write.h"

#include "../support/records.h"

using namespace records_test;
using api::IssueLink;
using api::IssuePatch;
using api::NewIssue;
using Removed = api::IssuePatch::Removed;

namespace {

TEST(IssuePatchWrite, SingleMembers) {
  struct Case {
    IssuePatch patch;
    const char* json;
  };
  std::vector<Case> cases;
  // Each call starts from a fresh patch, so a row holds only the change its own lambda makes.
  auto add = [&](auto set, const char* json) {
    IssuePatch p;
    set(p);
    cases.push_back({p, json});
  };
  add([](IssuePatch&) {}, "{}");
  add([](IssuePatch& p) { p.priority = api::IssuePriority::High; }, "{'priority':'high'}");
  add([](IssuePatch& p) { p.due_date = Removed{}; }, "{'dueDate':null}");
  add([](IssuePatch& p) { p.due_date = std::string("2026-12-01"); }, "{'dueDate':'2026-12-01'}");
  add([](IssuePatch& p) { p.parent_id = Removed{}; }, "{'parentId':null}");
  add([](IssuePatch& p) { p.parent_id = std::string("i0"); }, "{'parentId':'i0'}");
  add([](IssuePatch& p) { p.label_ids = std::vector<std::string>{}; }, "{'labelIds':[]}");
  add([](IssuePatch& p) { p.links = std::vector<IssueLink>{}; }, "{'links':[]}");
  add([](IssuePatch& p) { p.status = api::IssueStatus::InProgress; }, "{'status':'in_progress'}");
  // An empty string counts as set and is written, as do the empty lists above and the false below.
  add([](IssuePatch& p) { p.title = ""; }, "{'title':''}");
  add([](IssuePatch& p) { p.archived = false; }, "{'archived':false}");
  add([](IssuePatch& p) { p.links = std::vector<IssueLink>{{IssueLink::Url{"https://x", "X"}}}; },
      "{'links':[{'kind':'url','url':'https://x','title':'X'}]}");
  for (const auto& c : cases) EXPECT_EQ(c.patch.to_json(), J(c.json));
}

TEST(IssuePatchWrite, AllMembersInDeclarationOrder) {
  // Members are assigned in exactly the reverse of the expected order, so output that followed
  // assignment would fail.
  IssuePatch p;
  p.archived = true;
  p.due_date = std::string("2026-01-02");
  p.links = std::vector<IssueLink>{{IssueLink::Space{"s"}}};
  p.parent_id = Removed{};
  p.label_ids = std::vector<std::string>{"a", "b"};
  p.priority = api::IssuePriority::Low;
  p.status = api::IssueStatus::Canceled;
  p.content = "line\nnext \"quoted\"";
  p.title = "T";
  EXPECT_EQ(p.to_json(),
            "{\"title\":\"T\",\"content\":\"line\\nnext \\\"quoted\\\"\",\"status\":\"canceled\",\"priority\":\"low\","
            "\"labelIds\":[\"a\",\"b\"],\"parentId\":null,\"links\":[{\"kind\":\"space\",\"id\":\"s\"}],"
            "\"dueDate\":\"2026-01-02\",\"archived\":true}");
}

TEST(NewIssueWrite, Members) {
  NewIssue n{"w1", "Title", api::IssueStatus::Todo, api::IssuePriority::None, std::nullopt, std::nullopt};
  EXPECT_EQ(n.to_json(), J("{'workspaceId':'w1','title':'Title','status':'todo','priority':'none'}"));
  n.parent_id = "i0";
  EXPECT_EQ(n.to_json(), J("{'workspaceId':'w1','title':'Title','status':'todo','priority':'none','parentId':'i0'}"));
  // `content` is set after `parent_id` yet must be written before it.
  n.content = "c";
  EXPECT_EQ(n.to_json(),
            J("{'workspaceId':'w1','title':'Title','status':'todo','priority':'none','content':'c','parentId':'i0'}"));
}

}  // namespace
