// Every endpoint method against the fixture hub: the request it sends (method, path with its
// encoding, body, content type) and how its frame treats an empty 204 answer.
#include <cmath>
#include <functional>

#include "hub_fixture.h"
#include "remote/host.h"

using namespace api;
using namespace api_test;
using json::Value;

namespace {

// How a method treats an empty 204: a typed read fails reading JSON, a required record fails with
// "answered nothing", a write and a raw read succeed (a write also when the answer is not JSON).
enum class Frame { Read, Nothing, Required, Raw };

// One row of a table: a call and what it must put on the wire. Rows are brace lists filled by
// position, so the order of the fields is part of the format, and content_type stands last because
// its default lets a row leave it out. In the body's place a bare {} means no body at all, while
// the string "{}" means a body of two characters, as in the post_server_restart row.
struct Case {
  // Used for the trace alone and never compared, so it can be shorter than the method's name or
  // add the variant, such as "post_space_group out". Two equal names would break nothing but would
  // make a failure hard to place.
  std::string name;
  // Gives "ok" or the error's text. A row framed Nothing is called twice by check, so a call must
  // be repeatable: it may not move its arguments away or depend on running once.
  std::function<std::string(const ApiClient&)> call;
  // Serves three times: to set up the hub's answer, to compare with the request, and to build the
  // expected "answered nothing" message.
  std::string method;
  // The path and query as sent, after encoding. It is compared as one string, so the order of the
  // query parameters counts: path=a.md&workspace=... and workspace=...&path=a.md would not match
  // each other.
  std::string target;
  // Compared as text and not as parsed JSON, so the order of keys, the spacing and the way a
  // number is printed all have to match. A method that starts writing its keys in another order
  // fails its row even if the JSON means the same.
  std::optional<std::string> body;  // none: no body and no content type
  Frame frame;
  // Looked at only when the row has a body. The icon uploads, put_icon and put_host_icon, are the
  // rows that override it, since they send image bytes and not JSON.
  std::string content_type = "application/json";
};

// Brings endpoint methods with different result types down to one signature, so that they fit in
// one table: outcome turns whatever the call returned into a string. The rows pass generic
// lambdas, whose auto& becomes a const ApiClient& here, so a method that isn't const can't be put
// in a table without changing this type.
template <typename F>
std::function<std::string(const ApiClient&)> run(F f) {
  // The lambda f is copied into the returned function, which outlives this call; a capture by
  // reference would dangle by the time check runs the row. What f itself captured, such as the
  // host in the post_hosts row, is copied along with it.
  return [f](const ApiClient& c) { return outcome(f(c)); };
}

// Gives the tables below their one shared routine. GoogleTest builds a new fixture object for each
// TEST_F, so each table pairs a client of its own and no table depends on another having run
// first.
class EndpointTest : public HubTest {
 protected:
  // Runs each row in the same steps: set the hub's answer, make the call, fetch the request the
  // hub saw, compare it, then judge the result by the row's frame. The mismatches are EXPECTs, so
  // one bad row doesn't hide the rows after it. The ASSERT below leaves only this function and not
  // the test that called it, which does no harm while check is the last statement of each test.
  void check(const std::vector<Case>& cases) {
    // One client serves the whole table, so the rows run one after another over the same pairing.
    ApiClient client = paired();
    // A failure here ends the table at once with one message, where going on would give several
    // failures for each row with the same cause.
    ASSERT_TRUE(client.get_server().ok());  // the route is chosen before the table's overrides
    for (const Case& c : cases) {
      // The expectations below sit on the same lines for all rows, so without this name in the
      // failure output nothing would tell which row went wrong. The trace ends with the loop's
      // pass.
      SCOPED_TRACE(c.name);
      // Has to come before the call, which would otherwise get the hub's usual answer. The raw
      // string is a list of JSON members without the outer braces: "status":204 here, and
      // "status":200,"text":"done" further down.
      answer_next(c.method, c.target, R"("status":204)");
      std::string result = c.call(client);
      // Read straight after the first call and before the switch, because a Nothing row sends a
      // second request there. The comparisons below therefore describe the call that was answered
      // with 204; the second one is judged by its result alone.
      Seen seen = last_request();
      EXPECT_EQ(seen.method, c.method);
      // The place where a missing encoding shows. For delete_group with the id "a b/c" the hub
      // must have seen /api/groups/a%20b%2Fc; a raw slash would make it a path with one more
      // segment.
      EXPECT_EQ(seen.target, c.target);
      // Both sides are optional, and no body differs from an empty one: a method that sends ""
      // where the row has {} fails here.
      EXPECT_EQ(seen.body, c.body);
      // A content type is expected exactly when there is a body. A GET or a bare POST that still
      // names application/json fails, as does a body sent without a type. The left arm spells out
      // the optional type because a string and nullopt have no common type for the ?: to pick.
      EXPECT_EQ(seen.content_type, c.body ? std::optional<std::string>(c.content_type) : std::nullopt);
      // There is no default case, so a value added to Frame would have its result compared with
      // nothing until it gets a case of its own here.
      switch (c.frame) {
        // A write has to succeed on two kinds of answer, so this case goes round twice: first the
        // 204 from above, then a 200 whose content is the plain word "done". A method that began
        // to parse its answer would fail one of the two.
        case Frame::Nothing:
          EXPECT_EQ(result, "ok");
          // The hub did it and said so in words: nothing is read from a write's answer.
          answer_next(c.method, c.target, R"("status":200,"text":"done")");
          // Repeats the whole call, arguments included, against the answer set just above. The
          // added text marks the failure as the second answer's, since both expectations in this
          // case look for "ok".
          EXPECT_EQ(c.call(client), "ok") << "a 2xx answered in words";
          break;
        // Same result as a write on 204, but without the second round, as a raw read hands back
        // content and doesn't need it to be JSON.
        case Frame::Raw: EXPECT_EQ(result, "ok"); break;
        // Pins the full message, built from the row itself. For post_groups it is "POST
        // /api/groups answered nothing", and a query stays in it: "POST
        // /api/discovery/hide?workspace=w1 answered nothing". Changing that wording in the client
        // breaks all the Required rows at once.
        case Frame::Required: EXPECT_EQ(result, c.method + " " + c.target + " answered nothing"); break;
        // The exact error isn't pinned, only its kind: the call must fail, and not with the
        // wording kept for Required. This keeps the two frames apart, so a method moved from one
        // to the other fails its row even though both give an error on 204.
        case Frame::Read:
          EXPECT_NE(result, "ok");
          // npos means the words weren't found. The result is printed as well, because a bare
          // mismatch of two positions would not show which error came back.
          EXPECT_EQ(result.find("answered nothing"), std::string::npos) << result;
          break;
      }
    }
  }
};

// Holds the two characters that do the most harm in a path: a space, which ends the target in an
// HTTP request line, and a slash, which starts a new segment. Being at namespace scope, it can be
// used in the rows' lambdas without a capture, unlike the local host and patch further down.
const std::string kOdd = "a b/c";  // an id that must be encoded
// Written out by hand and not computed with the client's own encoder, so a mistake in that encoder
// can't cancel itself out. The space is byte 20 in hex and the slash 2F. The same form is expected
// in queries, where a space must also be %20 and not a plus sign.
const std::string kOddEnc = "a%20b%2Fc";

// Covers how absence and zero are sent. A group posted without a workspace says "workspaceId":null
// and doesn't drop the key, and patch_group with index 0 must send {"index":0}, so zero can't be
// taken for "not given". Each form of SpaceGroupMove sends just the keys it needs: into gives
// groupId, at adds the index, out sends groupId as null, new_group sends groupName, and
// to_workspace sends workspaceId alone.
TEST_F(EndpointTest, WorkspacesSpacesAndGroups) {
  // The id "w&1" in the get_spaces row tests the query side: unencoded, ?workspace=w&1 would read
  // as the workspace "w" followed by a parameter named "1", so the ampersand has to go out as %26.
  check({
      {"get_workspaces", run([](auto& c) { return c.get_workspaces(); }), "GET", "/api/workspaces", {}, Frame::Read},
      {"patch_workspace", run([](auto& c) { return c.patch_workspace(kOdd, "Main"); }), "PATCH",
       "/api/workspaces/" + kOddEnc, R"({"name":"Main"})", Frame::Nothing},
      {"patch_workspace_index", run([](auto& c) { return c.patch_workspace_index("w1", 2); }), "PATCH",
       "/api/workspaces/w1", R"({"index":2})", Frame::Nothing},
      {"post_groups", run([](auto& c) { return c.post_groups("G", std::nullopt); }), "POST", "/api/groups",
       R"({"name":"G","spaceIds":[],"workspaceId":null})", Frame::Required},
      {"post_groups in workspace", run([](auto& c) { return c.post_groups("G", "w1"); }), "POST", "/api/groups",
       R"({"name":"G","spaceIds":[],"workspaceId":"w1"})", Frame::Required},
      {"patch_group", run([](auto& c) { return c.patch_group("g1", 0); }), "PATCH", "/api/groups/g1",
       R"({"index":0})", Frame::Nothing},
      {"patch_group_workspace", run([](auto& c) { return c.patch_group_workspace("g1", "w2"); }), "PATCH",
       "/api/groups/g1", R"({"workspaceId":"w2"})", Frame::Nothing},
      {"delete_group", run([](auto& c) { return c.delete_group(kOdd); }), "DELETE", "/api/groups/" + kOddEnc, {},
       Frame::Nothing},
      {"get_spaces", run([](auto& c) { return c.get_spaces("w&1"); }), "GET", "/api/spaces?workspace=w%261", {},
       Frame::Read},
      {"post_spaces", run([](auto& c) { return c.post_spaces("/src/x", std::nullopt, true); }), "POST",
       "/api/spaces", R"({"path":"/src/x","workspaceId":null,"create":true})", Frame::Required},
      {"delete_space", run([](auto& c) { return c.delete_space("s1"); }), "DELETE", "/api/spaces/s1", {},
       Frame::Nothing},
      {"post_space_keep", run([](auto& c) { return c.post_space_keep("s1"); }), "POST", "/api/spaces/s1/keep", {},
       Frame::Required},
      {"post_space_group into", run([](auto& c) { return c.post_space_group("s1", SpaceGroupMove::into("g1")); }),
       "POST", "/api/spaces/s1/group", R"({"groupId":"g1"})", Frame::Nothing},
      {"post_space_group out", run([](auto& c) { return c.post_space_group("s1", SpaceGroupMove::out()); }), "POST",
       "/api/spaces/s1/group", R"({"groupId":null})", Frame::Nothing},
      {"post_space_group at", run([](auto& c) { return c.post_space_group("s1", SpaceGroupMove::at("g1", 3)); }),
       "POST", "/api/spaces/s1/group", R"({"groupId":"g1","index":3})", Frame::Nothing},
      {"post_space_group new",
       run([](auto& c) { return c.post_space_group("s1", SpaceGroupMove::new_group("New")); }), "POST",
       "/api/spaces/s1/group", R"({"groupName":"New"})", Frame::Nothing},
      {"post_space_group workspace",
       run([](auto& c) { return c.post_space_group("s1", SpaceGroupMove::to_workspace("w2")); }), "POST",
       "/api/spaces/s1/group", R"({"workspaceId":"w2"})", Frame::Nothing},
      {"post_space_position", run([](auto& c) { return c.post_space_position("s1", 1); }), "POST",
       "/api/spaces/s1/position", R"({"index":1})", Frame::Nothing},
      {"post_space_worktrees",
       run([](auto& c) { return c.post_space_worktrees("s1", BranchSource(NewBranchSource{"fix", "main"})); }),
       "POST", "/api/spaces/s1/worktrees", R"({"source":{"kind":"new","branch":"fix","base":"main"}})",
       Frame::Required},
      {"post_draft_spaces", run([](auto& c) { return c.post_draft_spaces(std::nullopt, "/tmp"); }), "POST",
       "/api/draft-spaces", R"({"workspaceId":null,"folder":"/tmp"})", Frame::Required},
      {"post_space_draft_adopt", run([](auto& c) { return c.post_space_draft_adopt("s1"); }), "POST",
       "/api/spaces/s1/draft/adopt", {}, Frame::Required},
      {"delete_space_draft", run([](auto& c) { return c.delete_space_draft("s1"); }), "DELETE",
       "/api/spaces/s1/draft", {}, Frame::Nothing},
      {"get_locate", run([](auto& c) { return c.get_locate("spaces", kOdd); }), "GET",
       "/api/locate/spaces/" + kOddEnc, {}, Frame::Read},
  });
}

// Flags and kinds become words here. A true flag gives "direction":"down" and false gives "right";
// post_tab_pane_file takes no flag and sends "right". NewTabKind::Chat isn't a kind of its own on
// the wire but "agent" with {"mode":"chat"}. An agent tab without options drops the agent key,
// whereas a file pane without a conversation keeps conversationId and sends null.
TEST_F(EndpointTest, TabsAndPanes) {
  // The layout rows pin how a float ratio is printed. It is widened to double first, so 0.3f,
  // which has no exact binary form, comes out as 0.30000001192092896, while 0.5f is exact and
  // stays 0.5. JSON has no NaN, so that ratio is sent as null. In post_tab_input the call passes a
  // real newline, and the raw string expects the two characters backslash and n, which is its JSON
  // escape.
  check({
      {"get_space_tabs", run([](auto& c) { return c.get_space_tabs(kOdd); }), "GET",
       "/api/spaces/" + kOddEnc + "/tabs", {}, Frame::Read},
      {"post_space_tab", run([](auto& c) { return c.post_space_tab("s1", NewTabKind::Shell); }), "POST",
       "/api/spaces/s1/tabs", R"({"kind":"shell"})", Frame::Required},
      {"post_space_tab_agent none", run([](auto& c) { return c.post_space_tab_agent("s1", std::nullopt); }), "POST",
       "/api/spaces/s1/tabs", R"({"kind":"agent"})", Frame::Required},
      {"post_space_tab_agent",
       run([](auto& c) { return c.post_space_tab_agent("s1", Value::object({{"tool", "x"}})); }), "POST",
       "/api/spaces/s1/tabs", R"({"kind":"agent","agent":{"tool":"x"}})", Frame::Required},
      {"get_tab", run([](auto& c) { return c.get_tab(kOdd); }), "GET", "/api/tabs/" + kOddEnc, {}, Frame::Read},
      {"delete_tab", run([](auto& c) { return c.delete_tab("t1"); }), "DELETE", "/api/tabs/t1", {}, Frame::Nothing},
      {"post_tabs_reopen", run([](auto& c) { return c.post_tabs_reopen(Value::object({{"spaceId", "s1"}})); }),
       "POST", "/api/tabs/reopen", R"({"spaceId":"s1"})", Frame::Required},
      {"post_tab_pin", run([](auto& c) { return c.post_tab_pin("t1"); }), "POST", "/api/tabs/t1/pin", {},
       Frame::Required},
      {"patch_tab_position", run([](auto& c) { return c.patch_tab_position("t1", 4); }), "PATCH",
       "/api/tabs/t1/position", R"({"index":4})", Frame::Required},
      {"post_tab_merge", run([](auto& c) { return c.post_tab_merge("t1", "t2"); }), "POST", "/api/tabs/t1/merge",
       R"({"tabId":"t2"})", Frame::Required},
      {"patch_tab_layout", run([](auto& c) { return c.patch_tab_layout("t1", "sp", 0.3f); }), "PATCH",
       "/api/tabs/t1/layout", R"({"splitId":"sp","ratio":0.30000001192092896})", Frame::Required},
      {"patch_tab_layout half", run([](auto& c) { return c.patch_tab_layout("t1", "sp", 0.5f); }), "PATCH",
       "/api/tabs/t1/layout", R"({"splitId":"sp","ratio":0.5})", Frame::Required},
      {"patch_tab_layout nan", run([](auto& c) { return c.patch_tab_layout("t1", "sp", std::nanf("")); }), "PATCH",
       "/api/tabs/t1/layout", R"({"splitId":"sp","ratio":null})", Frame::Required},
      {"post_tab_input", run([](auto& c) { return c.post_tab_input("t1", "ls\n", false); }), "POST",
       "/api/tabs/t1/input", R"({"text":"ls\n","submit":false})", Frame::Nothing},
      {"post_tab_panes chat down", run([](auto& c) { return c.post_tab_panes("t1", "p1", true, NewTabKind::Chat); }),
       "POST", "/api/tabs/t1/panes", R"({"kind":"agent","agent":{"mode":"chat"},"paneId":"p1","direction":"down"})",
       Frame::Required},
      {"post_tab_pane_agent",
       run([](auto& c) { return c.post_tab_pane_agent("t1", "p1", false, Value::object({{"tool", "x"}})); }), "POST",
       "/api/tabs/t1/panes", R"({"kind":"agent","agent":{"tool":"x"},"paneId":"p1","direction":"right"})",
       Frame::Required},
      {"post_tab_pane_file", run([](auto& c) { return c.post_tab_pane_file("t1", "p1", "/a.txt", std::nullopt); }),
       "POST", "/api/tabs/t1/panes",
       R"({"paneId":"p1","direction":"right","kind":"file","path":"/a.txt","conversationId":null})", Frame::Required},
      {"delete_tab_pane", run([](auto& c) { return c.delete_tab_pane("t1", kOdd); }), "DELETE",
       "/api/tabs/t1/panes/" + kOddEnc, {}, Frame::Nothing},  // a close answered 204 is a close
      {"post_tab_pane_detach", run([](auto& c) { return c.post_tab_pane_detach("t1", "p1"); }), "POST",
       "/api/tabs/t1/panes/p1/detach", {}, Frame::Required},
      {"post_tab_pane_to_tab", run([](auto& c) { return c.post_tab_pane_to_tab("t1", "p1", "t2"); }), "POST",
       "/api/tabs/t1/panes/p1/to-tab", R"({"tabId":"t2"})", Frame::Required},
      {"post_tab_pane_move", run([](auto& c) { return c.post_tab_pane_move("t1", "p1", "p2", MoveSide::Center); }),
       "POST", "/api/tabs/t1/panes/p1/move", R"({"targetPaneId":"p2","side":"center"})", Frame::Required},
      {"post_tab_pane_space", run([](auto& c) { return c.post_tab_pane_space("t1", "p1"); }), "POST",
       "/api/tabs/t1/panes/p1/space", {}, Frame::Required},
      {"post_tab_pane_restart_agent", run([](auto& c) { return c.post_tab_pane_restart_agent("t1", "p1"); }), "POST",
       "/api/tabs/t1/panes/p1/restart-agent", {}, Frame::Nothing},
      {"post_space_files", run([](auto& c) { return c.post_space_files("s1", "/a", "c1"); }), "POST",
       "/api/spaces/s1/files", R"({"path":"/a","conversationId":"c1"})", Frame::Required},
  });
}

// File paths travel in the query here, where the slash is encoded too: "img/a b.png" becomes
// path=img%2Fa%20b.png. Inside a JSON body the slash stays as it is, as in the post_icon_url row.
// The first argument of the icon methods becomes the path segment, so one method serves groups,
// spaces, workspaces and hosts.
TEST_F(EndpointTest, TerminalsFilesIconsAndCodebase) {
  // In the put_pane_file rows the arguments and the body differ in order: the time is passed
  // before the path, but the body has path before baseMtimeMs. An infinite time can't be written
  // in JSON and is sent as null, while 1.5 keeps its fraction. The put_icon body must arrive as
  // the bytes given, with no quotes or escapes around them.
  check({
      {"get_terminals", run([](auto& c) { return c.get_terminals(); }), "GET", "/api/terminals", {}, Frame::Read},
      {"post_terminals", run([](auto& c) { return c.post_terminals("/tmp"); }), "POST", "/api/terminals",
       R"({"folder":"/tmp"})", Frame::Required},
      {"delete_terminal", run([](auto& c) { return c.delete_terminal("f1"); }), "DELETE", "/api/terminals/f1", {},
       Frame::Nothing},
      {"post_terminal_space", run([](auto& c) { return c.post_terminal_space("f1", std::nullopt); }), "POST",
       "/api/terminals/f1/space", R"({"workspaceId":null})", Frame::Required},
      {"get_pane_file_source", run([](auto& c) { return c.get_pane_file_source("p1"); }), "GET",
       "/api/panes/p1/file/source", {}, Frame::Read},
      {"get_pane_file", run([](auto& c) { return c.get_pane_file(kOdd, "dark"); }), "GET",
       "/api/panes/" + kOddEnc + "/file?scheme=dark", {}, Frame::Read},
      {"put_pane_file", run([](auto& c) { return c.put_pane_file(kOdd, "x", 1.5, "/a", true); }), "PUT",
       "/api/panes/" + kOddEnc + "/file", R"({"text":"x","path":"/a","baseMtimeMs":1.5,"force":true})",
       Frame::Required},
      {"put_pane_file inf", run([](auto& c) { return c.put_pane_file("p1", "x", INFINITY, "/a", false); }), "PUT",
       "/api/panes/p1/file", R"({"text":"x","path":"/a","baseMtimeMs":null,"force":false})", Frame::Required},
      {"post_pane_paths", run([](auto& c) { return c.post_pane_paths("p1", {"a", "b c"}); }), "POST",
       "/api/panes/p1/paths", R"({"paths":["a","b c"]})", Frame::Required},
      {"get_pane_file_raw", run([](auto& c) { return c.get_pane_file_raw("p1"); }), "GET", "/api/panes/p1/file/raw",
       {}, Frame::Raw},
      {"get_pane_file_asset", run([](auto& c) { return c.get_pane_file_asset("p1", "img/a b.png"); }), "GET",
       "/api/panes/p1/file/asset?path=img%2Fa%20b.png", {}, Frame::Raw},
      {"get_pane_path_image", run([](auto& c) { return c.get_pane_path_image("p1", "/x.png"); }), "GET",
       "/api/panes/p1/path-image?path=%2Fx.png", {}, Frame::Raw},
      {"patch_icon", run([](auto& c) { return c.patch_icon("groups", kOdd, Value::object({{"draw", "x"}})); }),
       "PATCH", "/api/groups/" + kOddEnc + "/icon", R"({"draw":"x"})", Frame::Nothing},
      {"put_icon", run([](auto& c) { return c.put_icon("spaces", "s1", "PNG bytes"); }), "PUT", "/api/spaces/s1/icon",
       "PNG bytes", Frame::Nothing, "image/x-icon"},
      {"post_icon_url", run([](auto& c) { return c.post_icon_url("workspaces", "w1", "https://x/i.png"); }), "POST",
       "/api/workspaces/w1/icon/url", R"({"url":"https://x/i.png"})", Frame::Nothing},
      {"delete_icon", run([](auto& c) { return c.delete_icon("hosts", "h1"); }), "DELETE", "/api/hosts/h1/icon", {},
       Frame::Nothing},
      {"get_space_codebase_files", run([](auto& c) { return c.get_space_codebase_files("s1"); }), "GET",
       "/api/spaces/s1/codebase/files", {}, Frame::Read},
      {"get_space_codebase_graph_files", run([](auto& c) { return c.get_space_codebase_graph_files("s1"); }), "GET",
       "/api/spaces/s1/codebase-graph/files", {}, Frame::Read},
      {"get_space_codebase_graph_file", run([](auto& c) { return c.get_space_codebase_graph_file("s1", "src/a.c"); }),
       "GET", "/api/spaces/s1/codebase-graph/file?path=src%2Fa.c", {}, Frame::Read},
      {"get_space_codebase_graph_search",
       run([](auto& c) { return c.get_space_codebase_graph_search("s1", "a&b", 20); }), "GET",
       "/api/spaces/s1/codebase-graph/search?q=a%26b&limit=20", {}, Frame::Read},
  });
}

// Several rows come in pairs because one argument changes the request's shape. A denied answer
// leaves the answers key out and an allowed one includes it. For post_conversation_seat false
// means "now" and true means "after-turn". With delete_inbox the second argument decides how much
// is deleted: "m1" addresses /api/inbox/e1/messages/m1, but nullopt addresses /api/inbox/e1
// itself, so losing the message id on the way would widen the delete.
TEST_F(EndpointTest, ConversationsAgentsInboxAndProcesses) {
  // post_conversation_seat and post_conversation_seat_switch share one path and differ in the
  // body: the switch adds model, effort and a fixed reason sentence. That sentence is compared
  // letter by letter, so rewording it in the client means changing the row too. The chat row asks
  // for after=0, which must be sent and not dropped as a default.
  check({
      {"get_conversation_chat", run([](auto& c) { return c.get_conversation_chat(kOdd, 0); }), "GET",
       "/api/conversations/" + kOddEnc + "/chat?after=0", {}, Frame::Read},
      {"post_conversation_chat_message", run([](auto& c) { return c.post_conversation_chat_message("c1", "hi", {}); }),
       "POST", "/api/conversations/c1/chat/messages", R"({"text":"hi","attachments":[]})", Frame::Nothing},
      {"post_conversation_chat_answers deny",
       run([](auto& c) { return c.post_conversation_chat_answers("c1", "r1", false, std::nullopt); }), "POST",
       "/api/conversations/c1/chat/answers", R"({"requestId":"r1","behavior":"deny"})", Frame::Nothing},
      {"post_conversation_chat_answers allow",
       run([](auto& c) { return c.post_conversation_chat_answers("c1", "r1", true, Value::object({{"q", "a"}})); }),
       "POST", "/api/conversations/c1/chat/answers", R"({"requestId":"r1","behavior":"allow","answers":{"q":"a"}})",
       Frame::Nothing},
      {"post_conversation_chat_interrupt", run([](auto& c) { return c.post_conversation_chat_interrupt("c1"); }),
       "POST", "/api/conversations/c1/chat/interrupt", {}, Frame::Nothing},
      {"post_conversation_chat_agent",
       run([](auto& c) { return c.post_conversation_chat_agent("c1", "s", std::nullopt, std::nullopt); }), "POST",
       "/api/conversations/c1/chat/agent", R"({"seat":"s","model":null,"effort":null})", Frame::Nothing},
      {"patch_conversation_chat", run([](auto& c) { return c.patch_conversation_chat("c1", std::nullopt); }), "PATCH",
       "/api/conversations/c1/chat", R"({"permissionMode":null})", Frame::Nothing},
      {"post_conversation_mode", run([](auto& c) { return c.post_conversation_mode("c1", false); }), "POST",
       "/api/conversations/c1/mode", R"({"mode":"terminal"})", Frame::Nothing},
      {"post_conversation_seen", run([](auto& c) { return c.post_conversation_seen("c1"); }), "POST",
       "/api/conversations/c1/seen", {}, Frame::Nothing},
      {"post_conversation_restart", run([](auto& c) { return c.post_conversation_restart("c1"); }), "POST",
       "/api/conversations/c1/restart", {}, Frame::Nothing},
      {"delete_conversation", run([](auto& c) { return c.delete_conversation("c1"); }), "DELETE",
       "/api/conversations/c1", {}, Frame::Nothing},
      {"post_conversation_seat", run([](auto& c) { return c.post_conversation_seat("c1", "s", false); }), "POST",
       "/api/conversations/c1/seat", R"({"seat":"s","when":"now"})", Frame::Nothing},
      {"post_conversation_seat after turn", run([](auto& c) { return c.post_conversation_seat("c1", "s", true); }),
       "POST", "/api/conversations/c1/seat", R"({"seat":"s","when":"after-turn"})", Frame::Nothing},
      {"post_conversation_seat_switch",
       run([](auto& c) { return c.post_conversation_seat_switch("c1", "s", "m", std::nullopt); }), "POST",
       "/api/conversations/c1/seat",
       R"({"seat":"s","model":"m","effort":null,"when":"now","reason":"The owner changed the account, model or effort."})",
       Frame::Nothing},
      {"delete_conversation_seat_pending", run([](auto& c) { return c.delete_conversation_seat_pending("c1"); }),
       "DELETE", "/api/conversations/c1/seat/pending", {}, Frame::Nothing},
      {"get_agent_options", run([](auto& c) { return c.get_agent_options(); }), "GET", "/api/agent-options", {},
       Frame::Read},
      {"get_seats", run([](auto& c) { return c.get_seats(); }), "GET", "/api/seats", {}, Frame::Read},
      {"post_agent_resume", run([](auto& c) { return c.post_agent_resume("a1"); }), "POST", "/api/agents/a1/resume",
       {}, Frame::Required},
      {"get_shell_agents", run([](auto& c) { return c.get_shell_agents(); }), "GET", "/api/shell-agents", {},
       Frame::Read},
      {"get_conversation_context", run([](auto& c) { return c.get_conversation_context("c1"); }), "GET",
       "/api/conversations/c1/context", {}, Frame::Read},
      {"get_conversation_library", run([](auto& c) { return c.get_conversation_library("c1", "my docs"); }), "GET",
       "/api/conversations/c1/library?scope=my%20docs", {}, Frame::Read},
      {"get_conversation_pages", run([](auto& c) { return c.get_conversation_pages("c1"); }), "GET",
       "/api/conversations/c1/pages", {}, Frame::Read},
      {"get_conversation_page", run([](auto& c) { return c.get_conversation_page("c1", "a/b.html"); }), "GET",
       "/api/conversations/c1/page?path=a%2Fb.html", {}, Frame::Raw},
      {"get_conversation_item_image", run([](auto& c) { return c.get_conversation_item_image("c1", "k 1"); }), "GET",
       "/api/conversations/c1/items/image?key=k%201", {}, Frame::Raw},
      {"get_inbox", run([](auto& c) { return c.get_inbox(); }), "GET", "/api/inbox", {}, Frame::Read},
      {"post_inbox_deliver", run([](auto& c) { return c.post_inbox_deliver("e1"); }), "POST",
       "/api/inbox/e1/deliver", {}, Frame::Nothing},
      {"delete_inbox message", run([](auto& c) { return c.delete_inbox("e1", "m1"); }), "DELETE",
       "/api/inbox/e1/messages/m1", {}, Frame::Nothing},
      {"delete_inbox", run([](auto& c) { return c.delete_inbox("e1", std::nullopt); }), "DELETE", "/api/inbox/e1",
       {}, Frame::Nothing},
      {"get_running", run([](auto& c) { return c.get_running(std::nullopt); }), "GET", "/api/running", {},
       Frame::Read},
      {"get_running workspace", run([](auto& c) { return c.get_running("w 1"); }), "GET",
       "/api/running?workspace=w%201", {}, Frame::Read},
      {"post_running_process_stop", run([](auto& c) { return c.post_running_process_stop(4242); }), "POST",
       "/api/running/processes/4242/stop", {}, Frame::Nothing},
      {"post_running_build_stop", run([](auto& c) { return c.post_running_build_stop(7); }), "POST",
       "/api/running/builds/7/stop", {}, Frame::Nothing},
      {"post_running_container", run([](auto& c) { return c.post_running_container("web 1", "restart"); }), "POST",
       "/api/running/containers/web%201/restart", {}, Frame::Nothing},
      {"get_heavy", run([](auto& c) { return c.get_heavy(); }), "GET", "/api/heavy", {}, Frame::Read},
      {"post_heavy_stop", run([](auto& c) { return c.post_heavy_stop("h1"); }), "POST", "/api/heavy/h1/stop", {},
       Frame::Nothing},
  });
}

// The preference methods all send PATCH to the same path, so the body alone tells them apart. Each
// body holds the one key that changes, and nullopt is sent as null and not left out: a missing key
// would turn patch_preferences_agent_limit(std::nullopt) into an empty patch that names no
// preference at all.
TEST_F(EndpointTest, SetupDiscoveryUpdatesAndPreferences) {
  // The discovery writes split their input, with the workspace in the query and the rest in the
  // body. get_discovery adds fresh=1 only for true; for false the parameter is absent and not
  // fresh=0. An empty list of imports is sent as "paths":[] and not as null.
  check({
      {"get_setup", run([](auto& c) { return c.get_setup(); }), "GET", "/api/setup", {}, Frame::Read},
      {"get_setup_folders", run([](auto& c) { return c.get_setup_folders(); }), "GET", "/api/setup/folders", {},
       Frame::Read},
      {"get_setup_imports", run([](auto& c) { return c.get_setup_imports(); }), "GET", "/api/setup/imports", {},
       Frame::Read},
      {"post_setup_imports", run([](auto& c) { return c.post_setup_imports({}, std::nullopt, true, false); }), "POST",
       "/api/setup/imports", R"({"paths":[],"workspaceId":null,"openSessions":true,"resumeAgents":false})",
       Frame::Required},
      {"get_discovery", run([](auto& c) { return c.get_discovery("w1", false); }), "GET",
       "/api/discovery?workspace=w1", {}, Frame::Read},
      {"get_discovery fresh", run([](auto& c) { return c.get_discovery("a&b", true); }), "GET",
       "/api/discovery?workspace=a%26b&fresh=1", {}, Frame::Read},
      {"put_discovery", run([](auto& c) { return c.put_discovery("w1", Value::object({{"depth", 3}})); }), "PUT",
       "/api/discovery?workspace=w1", R"({"depth":3})", Frame::Required},
      {"post_discovery_hide", run([](auto& c) { return c.post_discovery_hide("w1", "/r", true); }), "POST",
       "/api/discovery/hide?workspace=w1", R"({"path":"/r","hidden":true})", Frame::Required},
      {"post_discovery_open", run([](auto& c) { return c.post_discovery_open("w1", "/r"); }), "POST",
       "/api/discovery/open?workspace=w1", R"({"path":"/r"})", Frame::Required},
      {"get_updates", run([](auto& c) { return c.get_updates(); }), "GET", "/api/updates", {}, Frame::Read},
      {"post_updates_install", run([](auto& c) { return c.post_updates_install("1.2"); }), "POST",
       "/api/updates/install", R"({"version":"1.2"})", Frame::Required},
      {"post_server_restart", run([](auto& c) { return c.post_server_restart(); }), "POST", "/api/server/restart",
       "{}", Frame::Nothing},
      {"get_writing", run([](auto& c) { return c.get_writing(); }), "GET", "/api/writing", {}, Frame::Read},
      {"get_preferences", run([](auto& c) { return c.get_preferences(); }), "GET", "/api/preferences", {},
       Frame::Read},
      {"tab_naming", run([](auto& c) { return c.patch_preferences_tab_naming(TabNaming::Both); }), "PATCH",
       "/api/preferences", R"({"tabNaming":"both"})", Frame::Required},
      {"storage_dir", run([](auto& c) { return c.patch_preferences_storage_dir(std::nullopt); }), "PATCH",
       "/api/preferences", R"({"storageDir":null})", Frame::Required},
      {"agent_limit none", run([](auto& c) { return c.patch_preferences_agent_limit(std::nullopt); }), "PATCH",
       "/api/preferences", R"({"agentLimit":null})", Frame::Required},
      {"agent_limit", run([](auto& c) { return c.patch_preferences_agent_limit(4); }), "PATCH", "/api/preferences",
       R"({"agentLimit":4})", Frame::Required},
      {"agent_default", run([](auto& c) { return c.patch_preferences_agent_default(std::nullopt); }), "PATCH",
       "/api/preferences", R"({"agentDefault":null})", Frame::Required},
      {"agent_launcher", run([](auto& c) { return c.patch_preferences_agent_launcher("seats"); }), "PATCH",
       "/api/preferences", R"({"agentLauncher":"seats"})", Frame::Required},
      {"agent_memory", run([](auto& c) { return c.patch_preferences_agent_memory(true); }), "PATCH",
       "/api/preferences", R"({"agentMemory":true})", Frame::Required},
      {"agent_rtk", run([](auto& c) { return c.patch_preferences_agent_rtk("claude", true); }), "PATCH",
       "/api/preferences", R"({"agentRtk":{"claude":true}})", Frame::Required},
      {"agent_caveman", run([](auto& c) { return c.patch_preferences_agent_caveman(std::nullopt); }), "PATCH",
       "/api/preferences", R"({"agentCaveman":null})", Frame::Required},
      {"agent_stop_jobs", run([](auto& c) { return c.patch_preferences_agent_stop_jobs(false); }), "PATCH",
       "/api/preferences", R"({"agentStopJobs":false})", Frame::Required},
      {"agent_corvex_first", run([](auto& c) { return c.patch_preferences_agent_corvex_first(true); }), "PATCH",
       "/api/preferences", R"({"agentCorvexFirst":true})", Frame::Required},
      {"get_providers", run([](auto& c) { return c.get_providers(); }), "GET", "/api/providers", {}, Frame::Read},
      {"post_provider_sign_in", run([](auto& c) { return c.post_provider_sign_in("claude"); }), "POST",
       "/api/providers/claude/sign-in", {}, Frame::Required},
      {"get_agent_memory", run([](auto& c) { return c.get_agent_memory(); }), "GET", "/api/agent-memory", {},
       Frame::Read},
      {"get_agent_optimizations", run([](auto& c) { return c.get_agent_optimizations(); }), "GET",
       "/api/agent-optimizations", {}, Frame::Read},
      {"get_machine_capacity", run([](auto& c) { return c.get_machine_capacity(); }), "GET", "/api/machine/capacity",
       {}, Frame::Read},
  });
}

// Checks the host record and the calls around it. delete_host_icon("h1") must reach the same
// target as delete_icon("hosts", "h1") in the icon table, /api/hosts/h1/icon, so a change to that
// route touches both rows.
TEST_F(EndpointTest, HostsAndPairingOffers) {
  // Only the id, name and urls are filled in. The post_hosts row then shows that the fields left
  // unset, token, publicKey and relayUrl, are sent as null and stay in the body.
  corvex::remote::Host bare;
  bare.id = "h1";
  bare.name = "Box";
  bare.urls = {"http://box:4780"};
  // The host is a local variable, so its row captures it by value. In the put_host_icon row the id
  // "h/1" must become h%2F1 while the image bytes after it go out untouched: encoding belongs to
  // the target and not to the body.
  check({
      {"get_hosts", run([](auto& c) { return c.get_hosts(); }), "GET", "/api/hosts", {}, Frame::Read},
      {"post_hosts", run([bare](auto& c) { return c.post_hosts(bare); }), "POST", "/api/hosts",
       R"({"id":"h1","name":"Box","urls":["http://box:4780"],"token":null,"publicKey":null,"relayUrl":null})",
       Frame::Nothing},
      {"patch_host", run([](auto& c) { return c.patch_host("h1", "N"); }), "PATCH", "/api/hosts/h1",
       R"({"name":"N"})", Frame::Nothing},
      {"delete_host", run([](auto& c) { return c.delete_host("h1"); }), "DELETE", "/api/hosts/h1", {},
       Frame::Nothing},
      {"put_host_icon", run([](auto& c) { return c.put_host_icon("h/1", "PNG bytes"); }), "PUT", "/api/hosts/h%2F1/icon",
       "PNG bytes", Frame::Nothing, "image/x-icon"},
      {"delete_host_icon", run([](auto& c) { return c.delete_host_icon("h1"); }), "DELETE", "/api/hosts/h1/icon", {},
       Frame::Nothing},
      {"post_host_test", run([](auto& c) { return c.post_host_test("h1"); }), "POST", "/api/hosts/h1/test", {},
       Frame::Required},
      {"post_hosts_pair", run([](auto& c) { return c.post_hosts_pair(Value::object({{"link", "corvex://x"}})); }),
       "POST", "/api/hosts/pair", R"({"link":"corvex://x"})", Frame::Required},
      {"post_pairing_offers", run([](auto& c) { return c.post_pairing_offers(); }), "POST", "/api/pairing-offers",
       "{}", Frame::Required},
      {"delete_pairing_offer", run([](auto& c) { return c.delete_pairing_offer("FX7H2-B9K4M"); }), "DELETE",
       "/api/pairing-offers/FX7H2-B9K4M", {}, Frame::Nothing},
  });
}

// Shows that an unset optional isn't treated alike everywhere. post_issue_move sends a missing
// beforeId as null but leaves a missing status out, so the same call with two nullopts gives
// {"beforeId":null}. post_issue_start and patch_document leave their unset values out, and
// post_documents sends null for both of its own. Making this uniform in the client would break
// rows here.
TEST_F(EndpointTest, IssuesDocumentsVaultDashboards) {
  // Only the title is set. The patch_issue row expects {"title":"T"} and nothing else, so fields
  // that weren't touched must stay out of the body and not appear as null.
  IssuePatch patch;
  patch.title = "T";
  // A patch_document call with nothing to change still sends a request, with the body "{}". In the
  // vault rows the path comes before the workspace in the query, and without a workspace that
  // parameter is gone, with no & left behind: /api/vault/raw?path=a.png.
  check({
      {"get_issues", run([](auto& c) { return c.get_issues("w 1"); }), "GET", "/api/issues?workspace=w%201", {},
       Frame::Read},
      {"get_issue", run([](auto& c) { return c.get_issue(kOdd); }), "GET", "/api/issues/" + kOddEnc, {}, Frame::Read},
      {"patch_issue", run([patch](auto& c) { return c.patch_issue("i1", patch); }), "PATCH", "/api/issues/i1",
       R"({"title":"T"})", Frame::Required},
      {"post_issue_move", run([](auto& c) { return c.post_issue_move("i1", std::nullopt, std::nullopt); }), "POST",
       "/api/issues/i1/move", R"({"beforeId":null})", Frame::Required},
      {"post_issue_move status", run([](auto& c) { return c.post_issue_move("i1", "i2", IssueStatus::InReview); }),
       "POST", "/api/issues/i1/move", R"({"beforeId":"i2","status":"in_review"})", Frame::Required},
      {"post_issue_start", run([](auto& c) { return c.post_issue_start("i1", "s1", "b", std::nullopt); }), "POST",
       "/api/issues/i1/start", R"({"spaceId":"s1","branch":"b"})", Frame::Required},
      {"post_issue_review", run([](auto& c) { return c.post_issue_review("i1"); }), "POST", "/api/issues/i1/review",
       {}, Frame::Nothing},
      {"post_issue_comments", run([](auto& c) { return c.post_issue_comments("i1", "ok"); }), "POST",
       "/api/issues/i1/comments", R"({"content":"ok"})", Frame::Nothing},
      {"get_issues_search", run([](auto& c) { return c.get_issues_search("w1", "a b"); }), "GET",
       "/api/issues/search?workspace=w1&q=a%20b", {}, Frame::Read},
      {"get_issue_labels", run([](auto& c) { return c.get_issue_labels("w1"); }), "GET",
       "/api/issue-labels?workspace=w1", {}, Frame::Read},
      {"get_documents", run([](auto& c) { return c.get_documents("w1"); }), "GET", "/api/documents?workspace=w1", {},
       Frame::Read},
      {"get_document", run([](auto& c) { return c.get_document("d1"); }), "GET", "/api/documents/d1", {},
       Frame::Read},
      {"post_documents", run([](auto& c) { return c.post_documents("w1", std::nullopt, true, "F", std::nullopt); }),
       "POST", "/api/documents", R"({"workspaceId":"w1","parentId":null,"kind":"folder","title":"F","beforeId":null})",
       Frame::Required},
      {"patch_document empty",
       run([](auto& c) { return c.patch_document("d1", std::nullopt, std::nullopt, std::nullopt); }), "PATCH",
       "/api/documents/d1", "{}", Frame::Required},
      {"patch_document links",
       run([](auto& c) {
         // Title and links are given and the value between them isn't, so the body must hold the
         // two keys and skip the middle one. The link's kind is sent as a word:
         // DocumentLinkKind::Space with "s1" becomes {"kind":"space","id":"s1"}.
         return c.patch_document("d1", "T", std::nullopt,
                                 std::vector<DocumentLink>{{DocumentLinkKind::Space, "s1"}});
       }),
       "PATCH", "/api/documents/d1", R"({"title":"T","links":[{"kind":"space","id":"s1"}]})", Frame::Required},
      {"delete_document", run([](auto& c) { return c.delete_document("d1"); }), "DELETE", "/api/documents/d1", {},
       Frame::Nothing},
      {"post_document_move", run([](auto& c) { return c.post_document_move("d1", "d0", std::nullopt); }), "POST",
       "/api/documents/d1/move", R"({"parentId":"d0","beforeId":null})", Frame::Nothing},
      {"get_document_backlinks", run([](auto& c) { return c.get_document_backlinks("d1"); }), "GET",
       "/api/documents/d1/backlinks", {}, Frame::Read},
      {"get_document_attachments", run([](auto& c) { return c.get_document_attachments("d1"); }), "GET",
       "/api/documents/d1/attachments", {}, Frame::Read},
      {"get_vault_tree", run([](auto& c) { return c.get_vault_tree(std::nullopt); }), "GET", "/api/vault/tree", {},
       Frame::Read},
      {"get_vault_tree workspace", run([](auto& c) { return c.get_vault_tree("w1"); }), "GET",
       "/api/vault/tree?workspace=w1", {}, Frame::Read},
      {"get_vault_document", run([](auto& c) { return c.get_vault_document("w1", "a/b.md"); }), "GET",
       "/api/vault/document?path=a%2Fb.md&workspace=w1", {}, Frame::Read},
      {"get_vault_raw", run([](auto& c) { return c.get_vault_raw(std::nullopt, "a.png"); }), "GET",
       "/api/vault/raw?path=a.png", {}, Frame::Raw},
      {"get_vault_document odd workspace", run([](auto& c) { return c.get_vault_document(kOdd, "a.md"); }), "GET",
       "/api/vault/document?path=a.md&workspace=" + kOddEnc, {}, Frame::Read},
      {"get_vault_raw workspace", run([](auto& c) { return c.get_vault_raw(kOdd, "a b.png"); }), "GET",
       "/api/vault/raw?path=a%20b.png&workspace=" + kOddEnc, {}, Frame::Raw},
      {"get_dashboards", run([](auto& c) { return c.get_dashboards("w1"); }), "GET", "/api/dashboards?workspace=w1",
       {}, Frame::Read},
      {"get_dashboard", run([](auto& c) { return c.get_dashboard("b1"); }), "GET", "/api/dashboards/b1", {},
       Frame::Read},
      {"post_dashboards", run([](auto& c) { return c.post_dashboards("c1", "p.html"); }), "POST", "/api/dashboards",
       R"({"conversationId":"c1","path":"p.html"})", Frame::Required},
      {"delete_dashboard", run([](auto& c) { return c.delete_dashboard("b1"); }), "DELETE", "/api/dashboards/b1", {},
       Frame::Nothing},
      {"post_dashboard_refresh", run([](auto& c) { return c.post_dashboard_refresh("b1"); }), "POST",
       "/api/dashboards/b1/refresh", {}, Frame::Required},
      {"get_dashboard_page", run([](auto& c) { return c.get_dashboard_page("b1"); }), "GET",
       "/api/dashboards/b1/page", {}, Frame::Raw},
      {"get_mentionables", run([](auto& c) { return c.get_mentionables(); }), "GET", "/api/mentionables", {},
       Frame::Read},
      {"post_highlight", run([](auto& c) { return c.post_highlight("x", "a.c", "dark"); }), "POST", "/api/highlight",
       R"({"code":"x","fileName":"a.c","scheme":"dark"})", Frame::Required},
      {"post_diagrams_svg", run([](auto& c) { return c.post_diagrams_svg("a->b", Value::object({{"fg", "#fff"}})); }),
       "POST", "/api/diagrams/svg", R"({"source":"a->b","palette":{"fg":"#fff"}})", Frame::Required},
  });
}

// Some method names here don't tell what is sent, so go by the target: put_space_pull_request
// writes the viewed mark of one path, and post_space_pull_request reruns the failed jobs of a run.
// An optional commit is added as the last query parameter, or as the only one for the files, where
// it needs ? and not &.
TEST_F(EndpointTest, PullRequestsBranchesPipelineRunners) {
  // The job id 4294967296 is 2 to the power of 32, one more than an unsigned 32-bit number can
  // hold. A client that narrowed it would ask for job 0. In post_pipeline_batches the issues "i2"
  // and "i1" must keep the order they were given in. For post_runners_hosts the ssh argument picks
  // the transport: nullopt sends "local" with no ssh key, "me@box" sends "ssh" with it, and runAs
  // is sent as null in both.
  check({
      {"get_pull_requests", run([](auto& c) { return c.get_pull_requests(std::nullopt); }), "GET",
       "/api/pull-requests", {}, Frame::Read},
      {"get_pull_requests workspace", run([](auto& c) { return c.get_pull_requests("w 1"); }), "GET",
       "/api/pull-requests?workspace=w%201", {}, Frame::Read},
      {"post_pull_requests_refresh", run([](auto& c) { return c.post_pull_requests_refresh("w1"); }), "POST",
       "/api/pull-requests/refresh?workspace=w1", {}, Frame::Required},
      {"post_space_pull_requests_refresh", run([](auto& c) { return c.post_space_pull_requests_refresh("s1"); }),
       "POST", "/api/spaces/s1/pull-requests/refresh", {}, Frame::Required},
      {"get_pull_requests_set", run([](auto& c) { return c.get_pull_requests_set("i 1"); }), "GET",
       "/api/pull-requests/set?issue=i%201", {}, Frame::Read},
      {"get_space_pull_request", run([](auto& c) { return c.get_space_pull_request(kOdd, 42); }), "GET",
       "/api/spaces/" + kOddEnc + "/pull-requests/42", {}, Frame::Read},
      {"files", run([](auto& c) { return c.get_space_pull_request_files("s1", 42, std::nullopt); }), "GET",
       "/api/spaces/s1/pull-requests/42/files", {}, Frame::Read},
      {"files at commit", run([](auto& c) { return c.get_space_pull_request_files("s1", 42, "c 0"); }), "GET",
       "/api/spaces/s1/pull-requests/42/files?commit=c%200", {}, Frame::Read},
      {"lines",
       run([](auto& c) { return c.get_space_pull_request_lines("s1", 42, "src/a b.txt", "dark", std::nullopt); }),
       "GET", "/api/spaces/s1/pull-requests/42/lines?path=src%2Fa%20b.txt&scheme=dark", {}, Frame::Read},
      {"lines at commit",
       run([](auto& c) { return c.get_space_pull_request_lines("s1", 42, "a", "light", "c0ffee"); }), "GET",
       "/api/spaces/s1/pull-requests/42/lines?path=a&scheme=light&commit=c0ffee", {}, Frame::Read},
      {"viewed", run([](auto& c) { return c.put_space_pull_request("s1", 42, "a", false); }), "PUT",
       "/api/spaces/s1/pull-requests/42/viewed", R"({"path":"a","viewed":false})", Frame::Nothing},
      {"commits", run([](auto& c) { return c.get_space_pull_request_commits("s1", 42); }), "GET",
       "/api/spaces/s1/pull-requests/42/commits", {}, Frame::Read},
      {"threads", run([](auto& c) { return c.get_space_pull_request_threads("s1", 42); }), "GET",
       "/api/spaces/s1/pull-requests/42/threads", {}, Frame::Read},
      {"checks", run([](auto& c) { return c.get_space_pull_request_checks("s1", 42); }), "GET",
       "/api/spaces/s1/pull-requests/42/checks", {}, Frame::Read},
      {"job log", run([](auto& c) { return c.get_space_pull_request_check_job_log("s1", 42, 4294967296ull); }), "GET",
       "/api/spaces/s1/pull-requests/42/checks/jobs/4294967296/log", {}, Frame::Read},
      {"rerun failed", run([](auto& c) { return c.post_space_pull_request("s1", 42, 99); }), "POST",
       "/api/spaces/s1/pull-requests/42/checks/runs/99/rerun-failed", {}, Frame::Nothing},
      {"get_space_branches", run([](auto& c) { return c.get_space_branches("s1"); }), "GET",
       "/api/spaces/s1/branches", {}, Frame::Read},
      {"post_space_branch_switch",
       run([](auto& c) { return c.post_space_branch_switch("s1", BranchSource(RemoteBranchSource{"origin", "x"})); }),
       "POST", "/api/spaces/s1/branch/switch", R"({"source":{"kind":"remote","remote":"origin","branch":"x"}})",
       Frame::Nothing},
      {"post_space_remote_fetch", run([](auto& c) { return c.post_space_remote_fetch("s1", "up stream"); }), "POST",
       "/api/spaces/s1/remotes/up%20stream/fetch", {}, Frame::Nothing},
      {"get_pipeline", run([](auto& c) { return c.get_pipeline("w1"); }), "GET", "/api/pipeline?workspace=w1", {},
       Frame::Read},
      {"post_pipeline_batches", run([](auto& c) { return c.post_pipeline_batches("w1", {"i2", "i1"}, "1.0"); }),
       "POST", "/api/pipeline/batches", R"({"workspaceId":"w1","issues":["i2","i1"],"version":"1.0"})",
       Frame::Nothing},
      {"get_runners", run([](auto& c) { return c.get_runners(); }), "GET", "/api/runners", {}, Frame::Read},
      {"post_runners", run([](auto& c) { return c.post_runners(Value::object({{"host", "h"}, {"name", nullptr}})); }),
       "POST", "/api/runners", R"({"host":"h","name":null})", Frame::Required},
      {"post_runner", run([](auto& c) { return c.post_runner("h 1", "r1", "take-over"); }), "POST",
       "/api/runners/h%201/r1/take-over", {}, Frame::Nothing},
      {"delete_runner", run([](auto& c) { return c.delete_runner("h1", "r1", std::nullopt); }), "DELETE",
       "/api/runners/h1/r1", {}, Frame::Nothing},
      {"delete_runner github", run([](auto& c) { return c.delete_runner("h1", "r1", "o/r"); }), "DELETE",
       "/api/runners/h1/r1?github=o%2Fr", {}, Frame::Nothing},
      {"post_runners_hosts local", run([](auto& c) { return c.post_runners_hosts(std::nullopt, std::nullopt); }),
       "POST", "/api/runners/hosts", R"({"transport":"local","runAs":null})", Frame::Nothing},
      {"post_runners_hosts ssh", run([](auto& c) { return c.post_runners_hosts("me@box", std::nullopt); }), "POST",
       "/api/runners/hosts", R"({"transport":"ssh","ssh":"me@box","runAs":null})", Frame::Nothing},
      {"delete_runners_host", run([](auto& c) { return c.delete_runners_host("h1"); }), "DELETE",
       "/api/runners/hosts/h1", {}, Frame::Nothing},
      {"put_runners_manager", run([](auto& c) { return c.put_runners_manager(true); }), "PUT",
       "/api/runners/manager", R"({"manager":true})", Frame::Nothing},
  });
}

// A plain TEST and not a TEST_F, since these methods only build a target: a path together with the
// connection to open it on. Nothing is asked of the fixture hub, so there is no request or frame
// to compare and the table above doesn't fit.
TEST(TerminalTargets, PathsCarryTheEncodedIdAndSize) {
  // A default Host, with no address set, is enough for a path. The connection is kept in a
  // variable because it is compared with the target's further down.
  auto connection = corvex::remote::Connection::create(corvex::remote::Host{});
  ApiClient client(connection);
  // Columns come first and rows second. Both are plain numbers, so swapping them would still
  // compile; using 80 and 24, which differ, is what lets the next line catch it.
  ShellTarget pane = client.pane_shell_target("p 1", 80, 24);
  EXPECT_EQ(pane.path, "/api/panes/p%201/shell?cols=80&rows=24");
  // The target must carry the connection the client was made with. A path alone wouldn't say which
  // host it belongs to, and the same pane id may mean something else on another one.
  EXPECT_EQ(pane.connection, connection);
  // The same rules on the conversation route: the id's slash is encoded, so "c/1" stays one
  // segment as c%2F1, and the size follows in the same order. The last segment differs, terminal
  // here and shell for a pane.
  EXPECT_EQ(client.conversation_terminal_target("c/1", 100, 30).path, "/api/conversations/c%2F1/terminal?cols=100&rows=30");
}

}  // namespace
