/*
 * Checks how chat messages, their parts, usage, conversation pages and live events are read from
 * JSON, with the exact error for bad input. Texts are written with single quotes and passed
 * through J, which makes them valid JSON; reads and fails_with then judge the result. Parts go
 * down two paths, part_from_text inside a message's text and part_from_event inside a message
 * carried by a live event, and both wrap the part with message_with. The paths agree on the shared
 * case tables, while separate tests pin the forms that the event path alone accepts.
 */
#include "api/records/chat.h"

#include "api/records/chat_event.h"
#include "api/records/chat_part.h"
#include "json/json.h"
#include "../support/records.h"

using namespace records_test;
using api::ChatHistory;
using api::ChatLiveEvent;
using api::ChatMessage;
using api::ChatPart;

namespace {

// Leaves out parts, turn, done and the other fields with defaults, so that tests can check those.
// The negative createdAt shows that this field is signed, unlike seq.
const char* kMessage = "{'id':'m1','conversationId':'c1','seq':3,'role':'assistant','createdAt':-5}";

TEST(ChatHistoryRead, EmptyForms) {
  for (const char* text : {"{}", "[]"}) {
    auto h = ChatHistory::from_json(text);
    ASSERT_TRUE(reads(h)) << text;
    EXPECT_TRUE(h->messages.empty() && h->pending.empty() && h->modes.empty());
    EXPECT_EQ(h->seq, 0u);
    EXPECT_FALSE(h->running);
    EXPECT_FALSE(h->permission_mode);
  }
}

TEST(ChatHistoryRead, Values) {
  // The permissionMode names no listed mode and is still kept as given: the reader does not check
  // it against modes. The second mode comes as an array, in the order id, label, hint.
  auto h = ChatHistory::from_json(J(std::string("{'messages':[") + kMessage +
                                    "],'seq':9,'pending':['p'],'running':true,'permissionMode':'nowhere',"
                                    "'modes':[{'id':'plan','label':'Plan'},['auto','Auto','hint']]}"));
  ASSERT_TRUE(reads(h));
  ASSERT_EQ(h->messages.size(), 1u);
  const ChatMessage& m = h->messages[0];
  EXPECT_EQ(m.role, api::ChatRole::Assistant);
  EXPECT_EQ(m.created_at, -5);
  EXPECT_TRUE(m.parts.empty());
  EXPECT_EQ(m.turn, 0u);
  EXPECT_FALSE(m.done);
  EXPECT_FALSE(m.usage || m.cost_usd || m.error);
  EXPECT_EQ(h->permission_mode, "nowhere");
  ASSERT_EQ(h->modes.size(), 2u);
  EXPECT_EQ(h->modes[1].hint, "hint");
}

// Each wire word names its own role, read from the history's text and from a live event alike:
// the chat draws the three apart.
TEST(ChatMessageRead, EachRoleWordReadsAsItsRole) {
  for (auto [word, role] : {std::pair{"user", api::ChatRole::User}, std::pair{"assistant", api::ChatRole::Assistant},
                            std::pair{"system", api::ChatRole::System}}) {
    const std::string message = J("{'id':'m','conversationId':'c','seq':1,'role':'") + word + J("','createdAt':1}");
    auto m = ChatMessage::from_json(message);
    ASSERT_TRUE(reads(m)) << word;
    EXPECT_EQ(m->role, role) << word;
    auto e = ChatLiveEvent::from_json(J("{'type':'message','message':") + message + "}");
    ASSERT_TRUE(reads(e)) << word;
    EXPECT_EQ(std::get<ChatLiveEvent::Message>(*e).message.role, role) << word;
  }
}

TEST(ChatMessageRead, Values) {
  auto m = ChatMessage::from_json(J("{'id':'m','conversationId':'c','seq':0,'role':'user','createdAt':1,"
                                    "'costUsd':0,'usage':{},'turn':4,'done':true,'error':'boom'}"));
  ASSERT_TRUE(reads(m));
  // The integer 0 is taken for a float field and counts as a stated cost, unlike the null below.
  EXPECT_EQ(m->cost_usd, 0.0);
  ASSERT_TRUE(m->usage);
  // An empty usage object gives a record whose four counters are unset; null gives no record.
  EXPECT_FALSE(m->usage->input_tokens || m->usage->output_tokens || m->usage->cache_read_tokens ||
               m->usage->cache_write_tokens);
  EXPECT_EQ(m->turn, 4u);
  EXPECT_EQ(m->error, "boom");
  auto n = ChatMessage::from_json(J("{'id':'m','conversationId':'c','seq':0,'role':'system','createdAt':1,"
                                    "'costUsd':null,'usage':null}"));
  ASSERT_TRUE(reads(n));
  EXPECT_FALSE(n->cost_usd || n->usage);
  // By position, parts is the fifth field and createdAt the sixth. The array may end there because
  // the five fields after it can be left out.
  auto arr = ChatMessage::from_json(J("['m','c',3,'assistant',[],7]"));
  ASSERT_TRUE(reads(arr));
  EXPECT_EQ(arr->seq, 3u);
  EXPECT_EQ(arr->created_at, 7);
  EXPECT_FALSE(arr->done);
}

TEST(ChatMessageRead, Failures) {
  struct Case {
    const char* text;
    const char* error;
  };
  // For an array that stops early, the length in the error is the position of the first required
  // field not found, not the number of values sent. With ['m','c',3,'assistant'] four values
  // arrive, parts at position 4 takes its default, createdAt at position 5 has none, and the
  // message says length 5. A bad value is reported as soon as it is read, so {'role':'tool'}
  // complains of the role and not of the fields it lacks. The createdAt row is 2^63, one more than
  // an i64 holds.
  const Case cases[] = {
      {"{'role':'tool'}", "unknown variant `tool`, expected one of `user`, `assistant`, `system`"},
      {"{'createdAt':9223372036854775808}", "invalid value: integer `9223372036854775808`, expected i64"},
      {"{'turn':null}", "invalid type: null, expected u64"},
      {"{'done':null}", "invalid type: null, expected a boolean"},
      {"{'seq':-1}", "invalid value: integer `-1`, expected u64"},
      {"{'seq':1.5}", "invalid type: floating point `1.5`, expected u64"},
      {"{'usage':{'inputTokens':-1}}", "invalid value: integer `-1`, expected u64"},
      {"['m','c',3,'assistant',[]]", "invalid length 5, expected struct ChatMessage with 11 elements"},
      {"['m','c',3,'assistant']", "invalid length 5, expected struct ChatMessage with 11 elements"},
      {"['m','c']", "invalid length 2, expected struct ChatMessage with 11 elements"},
      {"{'id':'m','conversationId':'c','seq':1,'createdAt':1}", "missing field `role`"},
  };
  for (const auto& c : cases) EXPECT_TRUE(fails_with(ChatMessage::from_json(J(c.text)), c.error)) << c.text;
  EXPECT_TRUE(fails_with(ChatHistory::from_json(J("{'messages':[{'id':'m'}]}")), "missing field `conversationId`"));
  EXPECT_TRUE(fails_with(ChatHistory::from_json(J("{'pending':null}")), "invalid type: null, expected a sequence"));
  EXPECT_TRUE(fails_with(ChatHistory::from_json(J("{'modes':[{'id':null}]}")), "invalid type: null, expected a string"));
}

TEST(ChatUsageRead, Forms) {
  auto two = api::ChatUsage::from_json("[1,2]");
  ASSERT_TRUE(reads(two));
  EXPECT_EQ(*two, (api::ChatUsage{1, 2, std::nullopt, std::nullopt}));
  EXPECT_TRUE(fails_with(api::ChatUsage::from_json("[1,2,3,4,5]"), "trailing characters"));
  // Two layers are checked: reads says the text was accepted, and the optional inside says whether
  // it held a record. So null is a successful read of no usage, and {} a usage without counters.
  auto none = api::ChatUsage::from_json_optional("null");
  ASSERT_TRUE(reads(none));
  EXPECT_FALSE(*none);
  auto some = api::ChatUsage::from_json_optional("{}");
  ASSERT_TRUE(reads(some));
  EXPECT_EQ(*some, api::ChatUsage{});
  EXPECT_TRUE(fails_with(api::ChatUsage::from_json_optional(J("{'outputTokens':-1}")),
                         "invalid value: integer `-1`, expected u64"));
  EXPECT_TRUE(fails_with(ChatHistory::from_json(J("[[],0,[],false,null,[],1]")), "trailing characters"));
}

TEST(ConversationPageRead, Forms) {
  auto p = api::ConversationPage::from_json(J("['pages/a.html','A']"));
  ASSERT_TRUE(reads(p));
  // The two times may be left out and become 0.0, but a stated null is refused further down; path
  // and name are needed.
  EXPECT_EQ(p->last_at, 0.0);
  EXPECT_EQ(p->mtime_ms, 0.0);
  auto o = api::ConversationPage::from_json(J("{'path':'p','name':'n','lastAt':5,'mtimeMs':1.5}"));
  ASSERT_TRUE(reads(o));
  EXPECT_EQ(o->last_at, 5.0);
  EXPECT_EQ(o->mtime_ms, 1.5);
  EXPECT_TRUE(fails_with(api::ConversationPage::from_json(J("['p']")),
                         "invalid length 1, expected struct ConversationPage with 4 elements"));
  EXPECT_TRUE(fails_with(api::ConversationPage::from_json(J("{'path':'p','name':'n','lastAt':null}")),
                         "invalid type: null, expected f64"));
  // Elements may differ in length: ['a','A'] leaves the times at their defaults, ['b','B',1,2]
  // states them.
  auto list = api::ConversationPage::list_from_json(J("[['a','A'],['b','B',1,2]]"));
  ASSERT_TRUE(reads(list));
  EXPECT_EQ(list->size(), 2u);
}

// --- parts ---------------------------------------------------------------------------------------

std::string message_with(std::string_view parts) {
  // Parts are pasted in as raw text, so one string may hold several parts with commas between
  // them. Callers may have put their text through J already, so J has to leave converted text as
  // it is.
  return J("{'id':'m1','conversationId':'c1','seq':3,'role':'assistant','createdAt':1,'parts':[" +
           std::string(parts) + "]}");
}

// Gives the first part of the message read from text, or the message's error if the read fails.
// Should the reader accept the message yet lose its part, at(0) throws, so the test fails instead
// of reading past the end.
corvex::Result<ChatPart> part_from_text(std::string_view part) {
  auto m = ChatMessage::from_json(message_with(part));
  if (!m.ok()) return m.take_error();
  return m->parts.at(0);
}

// Takes the same part through a live event. The event's type may come after its message, so the
// content has to be kept until the type is known and is read from there, which is where the rules
// of the two paths can part.
corvex::Result<ChatPart> part_from_event(std::string_view part) {
  auto e = ChatLiveEvent::from_json(J("{'type':'message','message':") + message_with(part) + "}");
  if (!e.ok()) return e.take_error();
  return std::get<ChatLiveEvent::Message>(*e).message.parts.at(0);
}

TEST(ChatPartRead, Variants) {
  // Each part read from a history and from an event gives the same record.
  const char* cases[] = {
      "{'kind':'text','text':'hello'}",
      "{'text':'hmm','kind':'thinking'}",
      "{'kind':'tool','id':'t1','tool':'Bash','status':'running'}",
      "{'kind':'tool','id':'t1','tool':'Bash','status':'done','output':null,'input':'ls'}",
      "{'kind':'tool','id':'t1','tool':'Bash','status':'done','output':'x','input':{'command':'ls -la'},'summary':'s'}",
      "{'kind':'attachment','attachment':{'kind':'image','path':'/p','name':'n.png'}}",
      "{'kind':'attachment','attachment':['image','/p','n.png']}",
      "{'kind':'permission','id':'p1','tool':'Edit','status':'pending'}",
      "{'kind':'question','id':'q1','status':'pending'}",
      ("{'kind':'question','id':'q1','status':'answered','questions':[{'question':'Which?'},"
       "{'question':'More?','header':'H','multiSelect':true,'options':[{'label':'A'},['B','b']]}],'answers':{'Which?':'A'}}"),
      "{'kind':'notice','level':'error','text':'bad'}",
      "['text','plain']",
      "['tool','t','Bash',null,'','done']",
      "['permission','p','Edit',{'x':1},'why','denied','because']",
      "{'kind':'text','text':'x','extra':[1,{'y':null}]}",
  };
  // The comparison catches a difference between the two readers but not a mistake they share; the
  // Defaults test checks values. In the array form the kind comes first and the fields follow in
  // order, so in ['tool','t','Bash',null,'','done'] the null is the input, the empty string the
  // summary and done the status.
  for (const char* text : cases) {
    auto a = part_from_text(J(text));
    auto b = part_from_event(J(text));
    ASSERT_TRUE(reads(a)) << text;
    ASSERT_TRUE(reads(b)) << text;
    EXPECT_EQ(*a, *b) << text;
  }
}

TEST(ChatPartRead, Defaults) {
  auto tool = part_from_text(J("{'kind':'tool','id':'t1','tool':'Bash','status':'running'}"));
  ASSERT_TRUE(reads(tool));
  const auto& t = std::get<ChatPart::Tool>(*tool);
  EXPECT_TRUE(t.input.is_null());
  EXPECT_EQ(t.summary, "");
  EXPECT_FALSE(t.output);
  EXPECT_EQ(t.status, "running");

  // The input keeps its JSON kind: an object stays an object, and the string ls stays a string.
  // Status x is accepted too, since a tool's status is plain text and not a fixed set of words.
  auto with_input = part_from_text(J("{'kind':'tool','id':'t1','tool':'Bash','status':'x','input':{'command':'ls'}}"));
  ASSERT_TRUE(reads(with_input));
  EXPECT_EQ(json::to_text(std::get<ChatPart::Tool>(*with_input).input), R"({"command":"ls"})");
  auto string_input = part_from_text(J("{'kind':'tool','id':'t1','tool':'Bash','status':'x','input':'ls'}"));
  ASSERT_TRUE(reads(string_input));
  EXPECT_EQ(json::to_text(std::get<ChatPart::Tool>(*string_input).input), R"("ls")");

  auto perm = part_from_text(J("{'kind':'permission','id':'p1','tool':'Edit','status':'pending'}"));
  ASSERT_TRUE(reads(perm));
  const auto& p = std::get<ChatPart::Permission>(*perm);
  EXPECT_FALSE(p.reason);
  EXPECT_TRUE(p.input.is_null());
  EXPECT_EQ(p.summary, "");

  auto q = part_from_text(J("{'kind':'question','id':'q1','status':'pending','questions':[{'question':'Q','options':[{'label':'L'}]}]}"));
  ASSERT_TRUE(reads(q));
  const auto& question = std::get<ChatPart::Question>(*q);
  EXPECT_FALSE(question.answers);
  ASSERT_EQ(question.questions.size(), 1u);
  EXPECT_EQ(question.questions[0].header, "");
  EXPECT_FALSE(question.questions[0].multi_select);
  ASSERT_EQ(question.questions[0].options.size(), 1u);
  EXPECT_EQ(question.questions[0].options[0].description, "");
}

TEST(ChatPartRead, Failures) {
  // The order of this list is also the numbering used in TagByPositionOnlyInEvents, where 2 stands
  // for tool.
  const char* kUnknown =
      "expected one of `text`, `thinking`, `tool`, `attachment`, `permission`, `question`, `notice`";
  struct Case {
    const char* text;
    std::string error;
  };
  // Lengths leave out the kind. ['tool','t','Bash'] carries two fields; input at position 2 and
  // summary at position 3 have defaults, status at position 4 has none, hence length 4. The row
  // with null and an empty string added stops at the same place. Too many values give the real
  // count instead: ['text','a','b'] has 2 after the kind where Text takes 1.
  const Case cases[] = {
      {"{'kind':'tool','id':'t','tool':'Bash'}", "missing field `status`"},
      {"{'kind':'tool','id':'t','tool':'Bash','status':'x','summary':null}", "invalid type: null, expected a string"},
      {"{'kind':'notice','text':'x'}", "missing field `level`"},
      {"{'kind':'Text','text':'x'}", std::string("unknown variant `Text`, ") + kUnknown},
      {"{'kind':'image','text':'x'}", std::string("unknown variant `image`, ") + kUnknown},
      {"{'kind':'text','kind':'text','text':'x'}", "duplicate field `kind`"},
      {"{'text':'x'}", "missing field `kind`"},
      {"[]", "missing field `kind`"},
      {"['tool','t','Bash']", "invalid length 4, expected struct variant ChatPart::Tool with 6 elements"},
      {"['tool','t','Bash',null,'']", "invalid length 4, expected struct variant ChatPart::Tool with 6 elements"},
      {"['text']", "invalid length 0, expected struct variant ChatPart::Text with 1 element"},
      {"['notice','x']", "invalid length 1, expected struct variant ChatPart::Notice with 2 elements"},
      {"['text','a','b']", "invalid length 2, expected 1 element in sequence"},
      {"'text'", "invalid type: string \"text\", expected internally tagged enum ChatPart"},
      {"null", "invalid type: null, expected internally tagged enum ChatPart"},
      {"{'kind':'attachment','attachment':'x'}", "invalid type: string \"x\", expected struct ChatAttachment"},
      {"{'kind':'attachment','attachment':['image','/p']}",
       "invalid length 2, expected struct ChatAttachment with 3 elements"},
      {"{'kind':'question','id':'q','status':'s','questions':[1]}",
       "invalid type: integer `1`, expected struct ChatQuestion"},
      {"{'kind':'question','id':'q','status':'s','questions':[{'question':'Q','options':[true]}]}",
       "invalid type: boolean `true`, expected struct ChatQuestionOption"},
      {"{'kind':'question','id':'q','status':'s','questions':{}}", "invalid type: map, expected a sequence"},
      {"{'kind':'question','id':'q','status':'s','questions':[{'header':'h'}]}", "missing field `question`"},
      {"{'kind':'question','id':'q','status':'s','questions':[{'question':'Q','options':[{}]}]}",
       "missing field `label`"},
  };
  for (const auto& c : cases) {
    // Both paths must give the same words, so a message changed in one reader has to change in the
    // other.
    EXPECT_TRUE(fails_with(part_from_text(J(c.text)), c.error)) << c.text;
    EXPECT_TRUE(fails_with(part_from_event(J(c.text)), c.error)) << c.text;
  }
  // A bad third part fails the whole message.
  EXPECT_TRUE(fails_with(ChatMessage::from_json(message_with(J("{'kind':'text','text':'a'},['text','b'],{'kind':'x'}"))),
                         std::string("unknown variant `x`, ") + kUnknown));
}

TEST(ChatPartRead, HeldRecords) {
  // The texts passed here must be valid JSON, because the parse result is dereferenced at once.
  auto parse = [](std::string_view text) { return *json::parse(J(text)); };
  auto attachment = api::ChatAttachment::from_value(parse("['image','/p','n.png']"));
  ASSERT_TRUE(reads(attachment));
  EXPECT_EQ(attachment->name, "n.png");
  auto question = api::ChatQuestion::from_value(parse("{'question':'Q','options':[['A'],{'label':'B','description':'b'}]}"));
  ASSERT_TRUE(reads(question));
  ASSERT_EQ(question->options.size(), 2u);
  EXPECT_EQ(question->options[1].description, "b");
  auto option = api::ChatQuestionOption::from_value(parse("['L']"));
  ASSERT_TRUE(reads(option));
  EXPECT_EQ(option->description, "");
  EXPECT_TRUE(fails_with(api::ChatAttachment::from_value(parse("'x'")),
                         "invalid type: string \"x\", expected struct ChatAttachment"));
  EXPECT_TRUE(fails_with(api::ChatQuestion::from_value(parse("{'question':'Q','multiSelect':null}")),
                         "invalid type: null, expected a boolean"));
  // Surplus values in parsed JSON are counted, giving length 3 against 2 fields. A record read
  // straight from text reports trailing characters instead, as ChatUsage does.
  EXPECT_TRUE(fails_with(api::ChatQuestionOption::from_value(parse("['L','d','x']")),
                         "invalid length 3, expected 2 elements in sequence"));
}

TEST(ChatPartRead, TagByPositionOnlyInEvents) {
  // In an event a part's kind may also be a number, counted from zero in the order text, thinking,
  // tool, so 2 gives Tool. The same part in a message's text is refused. Seven kinds make 6 the
  // last index, so 7 fails with the range in its message.
  const char* text = "{'kind':2,'id':'t','tool':'Bash','status':'done'}";
  auto held = part_from_event(J(text));
  ASSERT_TRUE(reads(held));
  EXPECT_TRUE(std::holds_alternative<ChatPart::Tool>(*held));
  EXPECT_TRUE(fails_with(part_from_text(J(text)), "invalid type: integer `2`, expected variant identifier"));
  EXPECT_TRUE(fails_with(part_from_event(J("{'kind':7,'text':'x'}")),
                         "invalid value: integer `7`, expected variant index 0 <= i < 7"));
}

// --- live events ---------------------------------------------------------------------------------

TEST(ChatLiveEventRead, Variants) {
  struct Case {
    const char* text;
    ChatLiveEvent expected;
  };
  // In an object the type may stand first or last, in an array it comes first. The unknown key seq
  // in the third row is skipped, and a space or line break around the text is accepted.
  const Case cases[] = {
      {"{'type':'delta','messageId':'m1','part':0,'text':'ab'}", {ChatLiveEvent::Delta{"m1", 0, "ab"}}},
      {"{'messageId':'m1','part':0,'text':'ab','type':'delta'}", {ChatLiveEvent::Delta{"m1", 0, "ab"}}},
      {"{'messageId':'m1','seq':9,'part':0,'text':'ab','type':'delta'}", {ChatLiveEvent::Delta{"m1", 0, "ab"}}},
      {"{'text':'oops','type':'error'}", {ChatLiveEvent::Error{"oops"}}},
      {"['error','oops']", {ChatLiveEvent::Error{"oops"}}},
      {"['delta','m1',2,'x']", {ChatLiveEvent::Delta{"m1", 2, "x"}}},
      {" {'type':'error','text':'t'} \n", {ChatLiveEvent::Error{"t"}}},
  };
  for (const auto& c : cases) {
    auto e = ChatLiveEvent::from_json(J(c.text));
    ASSERT_TRUE(reads(e)) << c.text;
    EXPECT_EQ(*e, c.expected) << c.text;
  }
  auto m = ChatLiveEvent::from_json(J("{'message':") + J(kMessage) + J(",'type':'message'}"));
  ASSERT_TRUE(reads(m));
  const auto& msg = std::get<ChatLiveEvent::Message>(*m).message;
  EXPECT_EQ(msg.id, "m1");
  EXPECT_EQ(msg.created_at, -5);
}

TEST(ChatLiveEventRead, Failures) {
  const std::string unknown = "expected one of `message`, `delta`, `error`";
  struct Case {
    const char* text;
    std::string error;
  };
  // The words invalid value mark an integer out of range, such as part -1, and invalid type a
  // value of another kind, such as 1.5 or the string 1. {'kind':'delta'} fails because events are
  // tagged with type, while kind belongs to parts. The type itself cannot be a number, unlike the
  // kind of a part inside the event. The last row sends twelve values for a message of eleven
  // fields; nested in an event, it gets a count and not trailing characters.
  const Case cases[] = {
      {"['delta','m1']", "invalid length 1, expected struct variant ChatLiveEvent::Delta with 3 elements"},
      {"['message']", "invalid length 0, expected struct variant ChatLiveEvent::Message with 1 element"},
      {"['error','a','b']", "invalid length 2, expected 1 element in sequence"},
      {"['delta','m',1,'t','u']", "invalid length 4, expected 3 elements in sequence"},
      {"[]", "missing field `type`"},
      {"{}", "missing field `type`"},
      {"{'kind':'delta'}", "missing field `type`"},
      {"{'type':'Delta'}", "unknown variant `Delta`, " + unknown},
      {"{'type':'typing'}", "unknown variant `typing`, " + unknown},
      {"{'type':'error','type':'error','text':'x'}", "duplicate field `type`"},
      {"{'type':'message'}", "missing field `message`"},
      {"{'type':'message','message':null}", "invalid type: null, expected struct ChatMessage"},
      {"null", "invalid type: null, expected internally tagged enum ChatLiveEvent"},
      {"'error'", "invalid type: string \"error\", expected internally tagged enum ChatLiveEvent"},
      {"{'type':'delta','messageId':'m','part':-1,'text':'t'}", "invalid value: integer `-1`, expected usize"},
      {"{'type':'delta','messageId':'m','part':1.5,'text':'t'}", "invalid type: floating point `1.5`, expected usize"},
      {"{'type':'delta','messageId':'m','part':'1','text':'t'}", "invalid type: string \"1\", expected usize"},
      {"{'type':'delta','messageId':null,'part':1,'text':'t'}", "invalid type: null, expected a string"},
      {"{'type':'delta','part':1,'text':'t'}", "missing field `messageId`"},
      {"{'type':'delta','messageId':'m','messageId':'n','part':1,'text':'t'}", "duplicate field `messageId`"},
      {"{'type':1}", "invalid type: integer `1`, expected variant identifier"},
      {"['error','t'] x", "trailing characters"},
      {"{'type':'message','message':{'id':'m','conversationId':'c','seq':1,'role':'bot','createdAt':1}}",
       "unknown variant `bot`, expected one of `user`, `assistant`, `system`"},
      {"{'type':'message','message':{'id':'m','conversationId':'c','seq':1,'role':'user'}}",
       "missing field `createdAt`"},
      {"{'type':'message','message':['m','c',1,'user',[],1,0,false,null,null,null,1]}",
       "invalid length 12, expected 11 elements in sequence"},
  };
  for (const auto& c : cases) EXPECT_TRUE(fails_with(ChatLiveEvent::from_json(J(c.text)), c.error)) << c.text;
}

TEST(ChatLiveEventRead, HeldMessageTakesEnumerationMaps) {
  // Inside an event a role may be a map with the word as its key and an empty object as its value.
  // A number is refused, so the numbering accepted for a part's kind does not extend to roles.
  auto e = ChatLiveEvent::from_json(
      J("{'type':'message','message':{'id':'m','conversationId':'c','seq':1,'role':{'user':{}},'createdAt':1}}"));
  ASSERT_TRUE(reads(e));
  EXPECT_EQ(std::get<ChatLiveEvent::Message>(*e).message.role, api::ChatRole::User);
  EXPECT_TRUE(fails_with(ChatLiveEvent::from_json(J("{'type':'message','message':{'role':3}}")),
                         "invalid type: integer `3`, expected string or map"));
}

}  // namespace
