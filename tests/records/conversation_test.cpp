/*
 * Reads conversation summaries from JSON as objects, arrays and lists, along with the tab and
 * pending request nested in them. The object cases grow from one shared set of required members,
 * to which a test adds what it wants to check. Three groups of fields behave differently: required
 * ones must be present, optional ones accept null or absence, and defaulted ones may be absent but
 * not null. Array cases depend on the declaration order of the fields.
 */
#include "api/records/conversation.h"

#include "../support/records.h"

using namespace records_test;
using api::ConversationSummary;

namespace {

// The required members without braces, so that more can be appended. Removing one of them makes
// every text built from it fail.
const char* kRequired =
    "'id':'c1','seat':'s','agentSessionId':'a','spaceId':'sp','title':'T','activity':'working',"
    "'steps':[{'text':'plan','done':true}],'terminalOpen':true,'lastActivityAt':1700000000000";

// The extra members come after the required ones, so naming a required member again yields a
// duplicate instead of replacing it. The comma is added only when there is something to follow it.
std::string summary(std::string_view extra = "") {
  return J("{" + std::string(kRequired) + (extra.empty() ? "" : ",") + std::string(extra) + "}");
}

// The first 21 fields in declaration order, the optional ones null.
const char* kArray21 =
    "['c1','s','a','chat',null,'sp','T',null,[],'idle',null,[],null,null,[],[],null,[],false,null,5]";

TEST(ConversationSummaryRead, RequiredOnly) {
  auto c = ConversationSummary::from_json(summary());
  ASSERT_TRUE(reads(c));
  // A summary without a mode counts as a terminal conversation.
  EXPECT_EQ(c->mode, api::ConversationMode::Terminal);
  EXPECT_EQ(c->activity, api::AgentActivity::Working);
  EXPECT_TRUE(c->summary_paragraphs.empty() && c->written_paths.empty() && c->writing.empty() &&
              c->pull_requests.empty());
  EXPECT_FALSE(c->seen || c->archived);
  EXPECT_FALSE(c->permission_mode || c->summary || c->attention || c->last_action || c->last_command ||
               c->context_percent || c->tab || c->ended || c->lost_at || c->finished_at || c->waiting ||
               c->pending_request);
  ASSERT_EQ(c->steps.size(), 1u);
}

TEST(ConversationSummaryRead, Values) {
  // The unknown member holds nested values that must be skipped whole for the members after it to
  // be read. The pane is the largest unsigned 32-bit number.
  auto c = ConversationSummary::from_json(summary(
      "'mode':'chat','summary':null,'attention':'question','contextPercent':42,'seen':true,"
      "'pendingRequest':{'id':'r','kind':'plan-approval','summary':'ok?'},"
      "'tab':{'id':'t','number':2,'label':'L','labelSource':'agent','pane':4294967295},"
      "'unknown':{'deep':[1,[2,{}]]},'pullRequests':[{'url':'u','number':9}],"
      "'ended':{'at':5,'exitCode':1},'waiting':{'kind':'queued','command':'make','since':3},'lostAt':7"));
  ASSERT_TRUE(reads(c));
  EXPECT_EQ(c->mode, api::ConversationMode::Chat);
  EXPECT_FALSE(c->summary);
  EXPECT_EQ(c->attention, api::AttentionKind::Question);
  // The text holds the integer 42, which is accepted for a floating point field.
  EXPECT_EQ(c->context_percent, 42.0);
  EXPECT_TRUE(c->seen);
  ASSERT_TRUE(c->pending_request);
  EXPECT_EQ(c->pending_request->kind, "plan-approval");
  ASSERT_TRUE(c->tab);
  EXPECT_EQ(c->tab->pane, 4294967295u);
  EXPECT_EQ(c->tab->label_source, api::LabelSource::Agent);
  EXPECT_EQ(c->pull_requests.size(), 1u);
  EXPECT_TRUE(c->ended);
  EXPECT_TRUE(c->waiting);
  EXPECT_EQ(c->lost_at, 7);
}

TEST(ConversationSummaryRead, Failures) {
  struct Case {
    std::string text;
    const char* error;
  };
  // A bad value is reported at once, before missing members are looked for, which is why objects
  // with a single member are enough for the number cases. The reported length is the index of the
  // first missing element that has no default: three elements give 5, because indexes 3 and 4 may
  // be left off and the space id at index 5 may not. Index 12 may be null, as in kArray21, but not
  // left off, so twelve elements give 12.
  const Case cases[] = {
      {J("{'id':'c1','seat':'s','agentSessionId':'a','spaceId':'sp','title':'T','activity':'idle',"
         "'terminalOpen':true,'lastActivityAt':1}"),
       "missing field `steps`"},
      {J("{'id':'c1','seat':'s','agentSessionId':'a','spaceId':'sp','title':'T','activity':'idle','steps':[],"
         "'lastActivityAt':1}"),
       "missing field `terminalOpen`"},
      {summary("'lastActivityAt':2"), "duplicate field `lastActivityAt`"},
      {J("{'lastActivityAt':1.5}"), "invalid type: floating point `1.5`, expected i64"},
      {J("{'lostAt':9223372036854775808}"), "invalid value: integer `9223372036854775808`, expected i64"},
      {summary("'attention':'ping'"), "unknown variant `ping`, expected `permission` or `question`"},
      {summary("'tab':{'id':'t','number':2,'label':'L','labelSource':'agent','pane':-1}"),
       "invalid value: integer `-1`, expected u32"},
      {summary("'tab':{'id':'t','number':2,'label':'L','labelSource':'agent','pane':4294967296}"),
       "invalid value: integer `4294967296`, expected u32"},
      {summary("'tab':['t',2,'L','agent']"), "invalid length 4, expected struct ConversationTab with 5 elements"},
      {summary("'pendingRequest':['r','k']"), "invalid length 2, expected struct PendingRequest with 3 elements"},
      {summary("'steps':[{'text':'x'}]"), "duplicate field `steps`"},
      {J("['c1','s','a','chat',null,'sp','T',null,[],'idle',null,[],null,null,[],[],null,[],false,null]"),
       "invalid length 20, expected struct ConversationSummary with 28 elements"},
      {J("['c1','s','a']"), "invalid length 5, expected struct ConversationSummary with 28 elements"},
      {J("['c1','s','a','chat',null,'sp','T',null,[],'idle',null,[]]"),
       "invalid length 12, expected struct ConversationSummary with 28 elements"},
  };
  for (const auto& c : cases) EXPECT_TRUE(fails_with(ConversationSummary::from_json(c.text), c.error)) << c.text;
}

TEST(ConversationSummaryRead, DefaultedFieldsRefuseNull) {
  // These members all have defaults when absent, as the first test shows, so a reader that treated
  // null like absence would wrongly pass.
  for (const char* member : {"'mode':null", "'seen':null", "'archived':null", "'writing':null", "'summaryParagraphs':null"}) {
    EXPECT_FALSE(ConversationSummary::from_json(summary(member)).ok()) << member;
  }
}

TEST(ConversationSummaryRead, ArrayForm) {
  // The array ends with the last activity time at index 20; the seven fields after it, out of 28,
  // fall back to their defaults.
  auto c = ConversationSummary::from_json(J(kArray21));
  ASSERT_TRUE(reads(c));
  EXPECT_EQ(c->mode, api::ConversationMode::Chat);
  EXPECT_EQ(c->last_activity_at, 5);
  EXPECT_FALSE(c->seen);
  EXPECT_FALSE(c->pending_request);
}

TEST(ConversationSummaryRead, ListFailsAsAWhole) {
  // An object and an array side by side show that the form is chosen per element.
  auto ok = ConversationSummary::list_from_json("[" + summary() + "," + J(kArray21) + "]");
  ASSERT_TRUE(reads(ok));
  EXPECT_EQ(ok->size(), 2u);
  // The first element is valid, yet no partial list is returned.
  EXPECT_TRUE(fails_with(ConversationSummary::list_from_json("[" + summary() + "," + summary("'attention':'x'") + "]"),
                         "unknown variant `x`, expected `permission` or `question`"));
  auto empty = ConversationSummary::list_from_json("[]");
  ASSERT_TRUE(reads(empty));
  EXPECT_TRUE(empty->empty());
  EXPECT_EQ(ConversationSummary::field_index("id"), 0u);
  // Indexes start at zero, so 27 is the last of the 28 fields. Names match by exact case, as the
  // next check shows.
  EXPECT_EQ(ConversationSummary::field_index("pendingRequest"), 27u);
  EXPECT_EQ(ConversationSummary::field_index("PendingRequest"), std::nullopt);
}

TEST(ConversationSummaryRead, OptionalReaders) {
  // Spaces around the null are allowed.
  auto none_tab = api::ConversationTab::from_json_optional(" null ");
  ASSERT_TRUE(reads(none_tab));
  // The result has two layers: the outer one tells whether the read succeeded, the inner one
  // whether there is a tab.
  EXPECT_FALSE(*none_tab);
  auto tab = api::ConversationTab::from_json_optional(J("['t',1,'L','number',0]"));
  ASSERT_TRUE(reads(tab));
  ASSERT_TRUE(*tab);
  EXPECT_EQ((*tab)->label_source, api::LabelSource::Number);
  // A text that starts like null but is not null is a syntax error, not an absent tab.
  EXPECT_TRUE(fails_with(api::ConversationTab::from_json_optional("nil"), "expected ident"));
  // Once an object is given it must be complete; being optional does not relax its required
  // members.
  EXPECT_TRUE(fails_with(api::ConversationTab::from_json_optional(J("{'id':'t'}")), "missing field `number`"));

  auto none_request = api::PendingRequest::from_json_optional("null");
  ASSERT_TRUE(reads(none_request));
  EXPECT_FALSE(*none_request);
  auto request = api::PendingRequest::from_json_optional(J("{'id':'r','kind':'permission','summary':'s'}"));
  ASSERT_TRUE(reads(request));
  ASSERT_TRUE(*request);
  // The kind is kept as text, and this question is answered from it.
  EXPECT_TRUE((*request)->is_permission());
  EXPECT_TRUE(fails_with(api::PendingRequest::from_json_optional(J("'r'")),
                         "invalid type: string \"r\", expected struct PendingRequest"));
}

}  // namespace
