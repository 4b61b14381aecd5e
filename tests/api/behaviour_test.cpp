// The endpoints with rules of their own: missing resources, event streams, attachments and
// downloads; and answers of the demo hub read into their records.
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "hub_fixture.h"

using namespace api;
using namespace api_test;
namespace fs = std::filesystem;

namespace {

// Adds nothing to HubTest; it groups the tests here. Their common pattern is to queue an answer on
// hub() with "times":1, make one call through paired(), then look at the result or at
// last_request(). The order matters: an answer queued for one use serves the next matching
// request, so it has to be added right before the call it is meant for.
class BehaviourTest : public HubTest {};

// Puts each endpoint through 404, 500 and 401 in turn. The first must come back as a success with
// nothing in it, the other two as errors, so that a broken host is not mistaken for a missing
// resource.
TEST_F(BehaviourTest, MissingResourcesThatAreNotErrors) {
  struct Case {
    std::string name;
    std::string method;
    std::string path;
    // Takes the client as an argument because the loop makes a new one with paired() for each
    // call.
    std::function<std::string(const ApiClient&)> call;  // "empty", "ok" or the error text
  };
  // Tests the error first, since the value may be read only from a successful result. The caller's
  // predicate then decides what counts as nothing for that endpoint's type: an unset optional, an
  // empty list or a blank record.
  auto show = [](const auto& r, auto empty) -> std::string { return !r ? r.error().message : empty(*r) ? "empty" : "ok"; };
  const std::vector<Case> cases = {
      {"locate", "GET", "/api/locate/spaces/x",
       [&](const ApiClient& c) { return show(c.get_locate("spaces", "x"), [](auto& v) { return !v.has_value(); }); }},
      {"library", "GET", "/api/conversations/c1/library",
       [&](const ApiClient& c) {
         // The scope has to be blank as well: a library that was answered with a scope but no
         // items would show as "ok", not as missing.
         return show(c.get_conversation_library("c1", "all"), [](auto& v) { return v.items.empty() && v.scope.empty(); });
       }},
      {"agent context", "GET", "/api/conversations/c1/context",
       [&](const ApiClient& c) { return show(c.get_conversation_context("c1"), [](auto& v) { return !v.has_value(); }); }},
      {"dashboards", "GET", "/api/dashboards",
       [&](const ApiClient& c) { return show(c.get_dashboards("w1"), [](auto& v) { return v.empty(); }); }},
      {"vault document", "GET", "/api/vault/document",
       [&](const ApiClient& c) {
         return show(c.get_vault_document(std::nullopt, "a.md"), [](auto& v) { return !v.has_value(); });
       }},
      {"seen", "POST", "/api/conversations/c1/seen",
       [&](const ApiClient& c) { return outcome(c.post_conversation_seen("c1")) == "ok" ? "empty" : "error"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The JSON is glued together as text and nothing is escaped, so the methods and paths in the
    // table must not contain quotes or backslashes.
    hub().add_route(R"({"method":")" + c.method + R"(","path":")" + c.path + R"(","times":1,"status":404,"body":{"error":"gone"}})");
    EXPECT_EQ(c.call(paired()), "empty");
    hub().add_route(R"({"method":")" + c.method + R"(","path":")" + c.path + R"(","times":1,"status":500,"body":{"error":"broken"}})");
    std::string failed = c.call(paired());
    // The "seen" row reduces any failure to "error", so both spellings are accepted; the other
    // rows show the host's own text.
    EXPECT_TRUE(failed == "broken" || failed == "error") << failed;
    // This answer has no body, so the text expected below cannot come from the host: the client
    // supplies kRevokedText itself.
    hub().add_route(R"({"method":")" + c.method + R"(","path":")" + c.path + R"(","times":1,"status":401})");
    failed = c.call(paired());
    EXPECT_TRUE(failed == kRevokedText || failed == "error") << failed;
  }
  // Elsewhere a 404 is an error.
  hub().add_route(R"({"path":"/api/tabs/t9","times":1,"status":404,"body":{"error":"No such tab"}})");
  EXPECT_EQ(outcome(paired().get_tab("t9")), "No such tab");
}

// Covers answers with a success status whose body still has to be judged by the method that asked.
// The same empty object that is an error for the refresh is "answered no path" for an upload.
TEST_F(BehaviourTest, AnswerShapesThatMethodsJudge) {
  struct Case {
    std::string name;
    // A fragment without its outer braces: the loop puts "times" in front and closes the object.
    // Rows without a method leave it out of the route altogether.
    std::string route;  // method, path and answer
    std::function<std::string(const ApiClient&)> call;
    std::string result;  // "ok", a value's text, or "error"
  };
  // Folds every failure into "error", so these rows do not depend on the wording of a parse error.
  // The stored lambda keeps the message instead, because there the wording is part of what is
  // checked.
  auto text_or_error = [](const auto& r, auto show) -> std::string { return r ? show(*r) : "error"; };
  auto server = [&](const ApiClient& c) { return text_or_error(c.get_server(), [](auto& v) { return json::to_text(v); }); };
  auto closed = [&](const ApiClient& c) {
    // Two levels of absence: the result says whether the call worked, the optional inside it
    // whether the host sent anything. A 204 is a success with no value and shows as "none".
    return text_or_error(c.delete_tab("t1"), [](auto& v) { return v ? json::to_text(*v) : std::string("none"); });
  };
  auto refresh = [&](const ApiClient& c) { return outcome(c.post_pull_requests_refresh(std::nullopt)) == "ok" ? "ok" : "error"; };
  auto stored = [&](const ApiClient& c) {
    auto r = c.put_attachment("notes.txt", "abc");
    return r ? *r : r.error().message;
  };
  // The server rows mark the limit of what is accepted there: 42 is not an object but is valid
  // JSON and passes through, while "<html>" is not JSON and fails.
  const std::vector<Case> cases = {
      {"server object", R"("path":"/api/server","body":{"id":"x"})", server, R"({"id":"x"})"},
      {"server number", R"("path":"/api/server","text":"42")", server, "42"},
      {"server html", R"("path":"/api/server","text":"<html>")", server, "error"},
      {"closed tab", R"("method":"DELETE","path":"/api/tabs/t1","body":{"closed":{"spaceId":"s1"}})", closed,
       R"({"closed":{"spaceId":"s1"}})"},
      {"closed tab 204", R"("method":"DELETE","path":"/api/tabs/t1","status":204)", closed, "none"},
      {"refresh list", R"("method":"POST","path":"/api/pull-requests/refresh","body":[])", refresh, "ok"},
      {"refresh object", R"("method":"POST","path":"/api/pull-requests/refresh","body":{})", refresh, "error"},
      {"stored path", R"("method":"PUT","path":"/api/attachments/{n}","body":{"path":"/s/n.txt"})", stored, "/s/n.txt"},
      {"stored nothing", R"("method":"PUT","path":"/api/attachments/{n}","body":{})", stored,
       "PUT /api/attachments/notes.txt answered no path"},
  };
  // Shared by all rows, so whatever the client settles on its first call is done before the
  // one-use answers are queued.
  ApiClient client = paired();
  ASSERT_TRUE(client.get_server().ok());  // the route is chosen before the overrides
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hub().add_route("{\"times\":1," + c.route + "}");
    EXPECT_EQ(c.call(client), c.result);
  }
}

// Builds a one-use route that answers with an event stream. Going through json::Value lets to_text
// escape the quotes and newlines in the chunks, which the hand-written routes could not do
// readably. With hold set, the stream stays open after the last chunk.
std::string event_route(const std::string& method, const std::string& path, const std::vector<std::string>& chunks,
                        bool hold) {
  json::Value list = json::Value::array();
  for (const std::string& c : chunks) list.push(c);
  json::Value route = json::Value::object({{"method", method},
                                           {"path", path},
                                           {"times", 1},
                                           {"contentType", "text/event-stream"},
                                           {"stream", json::Value::object({{"chunks", list}, {"hold", hold}})}});
  return json::to_text(route);
}

// Five data events are sent and two arrive. The line starting with ':' is a comment, "not json" is
// skipped without ending the stream, and the last event has no blank line after it and so is never
// complete. The delta is spread over two data lines and three chunks, which must be joined before
// it is parsed.
TEST_F(BehaviourTest, ChatEventStreamFramesEvents) {
  hub().add_route(event_route("GET", "/api/conversations/{id}/chat/events",
                              {": connected\n\n", "data: {\"type\":\"error\",\"text\":\"a\"}\n\n", "data: not json\n\n",
                               "data: {\"type\":\"delta\",\"messageId\":\"m1\",\n", "data: \"part\":0,\"text\":\"b\"}\n",
                               "\n", "data: {\"type\":\"error\",\"text\":\"never closed\"}\n"},
                              false));
  std::vector<ChatLiveEvent> events;
  auto r = paired().get_conversation_chat_events("c 1", 7, [] { return false; },
                                                 [&](ChatLiveEvent e) { events.push_back(std::move(e)); });
  // The text after << is evaluated only when the assertion fails, so error() is not called on a
  // successful result.
  ASSERT_TRUE(r.ok()) << r.error().message;
  // The route matches any id, so this is the check that the space in "c 1" was encoded and that 7
  // went out as the starting point.
  EXPECT_EQ(last_request().target, "/api/conversations/c%201/chat/events?after=7");
  // ASSERT, because the next lines index both elements.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(std::get<ChatErrorEvent>(events[0]).text, "a");
  EXPECT_EQ(std::get<ChatDeltaEvent>(events[1]).text, "b");

  // A stop check ends a stream that stays open.
  hub().add_route(event_route("GET", "/api/conversations/{id}/chat/events",
                              {"data: {\"type\":\"error\",\"text\":\"x\"}\n\n"}, true));
  // Set by the event callback and read by the stop check. The host holds this stream open, so the
  // call comes back through the stop check, and ending that way counts as success.
  bool stop = false;
  r = paired().get_conversation_chat_events("c1", 0, [&] { return stop; }, [&](ChatLiveEvent) { stop = true; });
  EXPECT_TRUE(r.ok());
  EXPECT_TRUE(stop);

  hub().add_route(R"({"path":"/api/conversations/{id}/chat/events","times":1,"status":403,"body":{"error":"No access"}})");
  // The answer is a plain JSON error in place of a stream, and its text has to reach the caller.
  // No stop check is given here.
  r = paired().get_conversation_chat_events("c1", 0, {}, [](ChatLiveEvent) {});
  EXPECT_EQ(outcome(r), "No access");
}

TEST_F(BehaviourTest, WritingStreamSendsTheRequestAndSkipsBadEvents) {
  hub().add_route(event_route("POST", "/api/writing/generate",
                              {"data: {\"type\":\"text\",\"text\":\"Hel\"}\n\n", "data: {\"type\":\"bogus\"}\n\n",
                               "data: {\"type\":\"text\",\"text\":\"lo\"}\n\n"},
                              false));
  std::string text;
  WritingRequest req{"rewrite", "shorter", "sel", "ctx"};
  // std::get throws if the event holds another type, so a "bogus" event that got through would
  // fail the test instead of going unnoticed.
  auto r = paired().post_writing_generate(req, {}, [&](WritingEvent e) { text += std::get<WritingText>(e).text; });
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(text, "Hello");
  Seen seen = last_request();
  // Compares the exact text, so the order of the keys is fixed too: action, prompt, selection,
  // context, the same order as the initialisers of req.
  EXPECT_EQ(seen.body, std::optional<std::string>(R"({"action":"rewrite","prompt":"shorter","selection":"sel","context":"ctx"})"));
  EXPECT_EQ(seen.content_type, std::optional<std::string>("application/json"));

  hub().add_route(R"({"method":"POST","path":"/api/writing/generate","times":1,"status":429,"body":{"error":"Slow down"}})");
  EXPECT_EQ(outcome(paired().post_writing_generate(req, {}, [](WritingEvent) {})), "Slow down");
}

// Owns a fresh directory for one test and removes it with all its contents when the test ends,
// also when an ASSERT returns early.
class TempDir {
 public:
  TempDir() {
    // Must be a writable array, not a pointer to a literal: mkdtemp replaces the X's in place and
    // returns a pointer to this same buffer, which is copied into path_ before the array goes
    // away.
    char t[] = "/tmp/corvex-api-XXXXXX";
    path_ = ::mkdtemp(t);
  }
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Reads in binary so that the comparison is byte for byte. A file that cannot be opened gives an
// empty string, so a match with non-empty text also shows that the file exists.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Covers both ways to upload: a POST that reads a file from disk and sends its name in the query,
// and a PUT of bytes the caller already has.
TEST_F(BehaviourTest, AttachmentUploads) {
  TempDir dir;
  fs::path file = dir.path() / "my notes.txt";
  // The temporary stream is closed at the end of this statement, so the bytes are on file before
  // the upload reads them.
  std::ofstream(file) << "hello";
  hub().add_route(R"({"method":"POST","path":"/api/documents/{id}/attachments","times":1,"body":{"id":"a1","documentId":"d1","name":"my notes.txt","size":5,"mime":"text/plain","kind":"file","url":"/api/attachments/a1","embed":"x"}})");
  auto posted = paired().post_document_attachments("d 1", file.string());
  Seen seen = last_request();
  EXPECT_EQ(seen.target, "/api/documents/d%201/attachments?name=my%20notes.txt");
  EXPECT_EQ(seen.body, std::optional<std::string>("hello"));
  // The client sends a generic type even for a .txt file; text/plain appears only in the host's
  // answer.
  EXPECT_EQ(seen.content_type, std::optional<std::string>("application/octet-stream"));
  ASSERT_TRUE(posted.ok()) << posted.error().message;
  EXPECT_EQ(posted->id, "a1");
  EXPECT_EQ(posted->name, "my notes.txt");
  // A file that cannot be read is not uploaded, not even as empty bytes.
  for (const fs::path& unreadable : {dir.path() / "absent", dir.path()}) {
    SCOPED_TRACE(unreadable.string());
    // Forgets the successful POST above, which last_request() could otherwise still report and so
    // fail the check that nothing was posted.
    hub().reset();
    // The second path is the directory itself. On Linux a directory can be opened for reading and
    // fails at the first read, so testing the open alone would not catch it.
    EXPECT_NE(outcome(paired().post_document_attachments("d1", unreadable.string())), "ok");
    EXPECT_NE(last_request().method, "POST");
  }

  hub().add_route(R"({"method":"PUT","path":"/api/attachments/{name}","times":1,"body":{"path":"/store/notes.txt"}})");
  auto stored = paired().put_attachment("notes.txt", "abc");
  ASSERT_TRUE(stored.ok()) << stored.error().message;
  EXPECT_EQ(*stored, "/store/notes.txt");
  EXPECT_EQ(last_request().content_type, std::optional<std::string>("application/octet-stream"));
  // A path of the wrong type is treated like a missing one and gives the same message.
  hub().add_route(R"({"method":"PUT","path":"/api/attachments/{name}","times":1,"body":{"path":3}})");
  EXPECT_EQ(outcome(paired().put_attachment("notes.txt", "abc")), "PUT /api/attachments/notes.txt answered no path");
}

// The first download has to create "sub", which does not exist yet. Its content then serves as the
// witness: after each failure the target must still hold it, and the hidden .part file beside it
// must be gone.
TEST_F(BehaviourTest, DownloadsReplaceTheTargetOnlyWhenWhole) {
  TempDir dir;
  fs::path target = dir.path() / "sub" / "report.pdf";
  hub().add_route(R"({"path":"/api/files/r","times":1,"stream":{"chunks":["part one, ","part two"]}})");
  auto r = paired().download_attachment("/api/files/r", target.string());
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(slurp(target), "part one, part two");
  EXPECT_FALSE(fs::exists(dir.path() / "sub" / ".report.pdf.part"));

  hub().add_route(R"({"path":"/api/files/r","times":1,"status":404,"body":{"error":"gone"}})");
  EXPECT_FALSE(paired().download_attachment("/api/files/r", target.string()).ok());
  EXPECT_EQ(slurp(target), "part one, part two");
  EXPECT_FALSE(fs::exists(dir.path() / "sub" / ".report.pdf.part"));
  // A connection that drops part way is a failure, never a shorter file.
  for (const char* cut : {R"({"path":"/api/files/r","times":1,"stream":{"chunks":["half of it"],"cut":true}})",
                          R"({"path":"/api/files/r","times":1,"text":"the whole report","cutAfter":4})"}) {
    // One answer is a stream broken off after its first chunk, the other a plain body cut after 4
    // of its 16 characters. In both the status was already a success, so the failure shows only in
    // how the body ends.
    hub().add_route(cut);
    auto c = paired().download_attachment("/api/files/r", target.string());
    EXPECT_FALSE(c.ok()) << cut;
    EXPECT_EQ(slurp(target), "part one, part two") << cut;
    EXPECT_FALSE(fs::exists(dir.path() / "sub" / ".report.pdf.part")) << cut;
  }
}

// A target that takes no more bytes (a full disk) ends the download at the first refused write:
// the user learns it then, not once the host has sent the rest.
TEST_F(BehaviourTest, ADownloadThatCannotBeWrittenStopsAtOnce) {
  TempDir dir;
  fs::path target = dir.path() / "big.bin";
  // Six chunks with five pauses of 400 ms take at least 2 s. The first chunk, 10 bytes, already
  // exceeds the 4-byte limit set below, so the refusal can come long before the end.
  hub().add_route(R"({"path":"/api/files/big","times":1,
      "stream":{"chunks":["0123456789","0123456789","0123456789","0123456789","0123456789","0123456789"],
                "intervalMs":400}})");
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit small = before;
  // Lowers the soft limit alone; with the hard limit untouched, the old value can be restored
  // without privileges.
  small.rlim_cur = 4;  // regular files of this process only; the hub is a process of its own
  // By default SIGXFSZ kills the process. Ignored, it lets the write fail with an error that the
  // download can report.
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const auto start = std::chrono::steady_clock::now();
  auto r = paired().download_attachment("/api/files/big", target.string());
  const auto took = std::chrono::steady_clock::now() - start;
  ::setrlimit(RLIMIT_FSIZE, &before);
  // The limit and the handler are put back before the assertions: a failing ASSERT returns at once
  // and would leave both in force for the tests that follow.
  std::signal(SIGXFSZ, old_handler);
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().message.find(".big.bin.part"), std::string::npos) << r.error().message;
  // The bound lies between the first chunk and the 2 s of the full answer, with room for a slow
  // machine.
  EXPECT_LT(took, std::chrono::milliseconds(1500));  // the whole answer takes over 2 s
  EXPECT_FALSE(fs::exists(target));
  EXPECT_FALSE(fs::exists(dir.path() / ".big.bin.part"));
}

// The host may answer a closed pane with or without the tab that remains. The five forms of "no
// tab" must all succeed, but a tab of the wrong type is an error and not a missing tab.
TEST_F(BehaviourTest, ClosingAPaneSucceedsWithOrWithoutTheTab) {
  for (const char* none : {R"("status":204)", R"("empty":true)", R"("text":" \n")", R"("body":{})", R"("body":{"tab":null})"}) {
    hub().add_route(std::string(R"({"method":"DELETE","path":"/api/tabs/{t}/panes/{p}","times":1,)") + none + "}");
    auto closed = paired().delete_tab_pane("t1", "p1");
    ASSERT_TRUE(closed.ok()) << none << ": " << closed.error().message;
    EXPECT_FALSE(closed->tab.has_value()) << none;
  }
  hub().add_route(R"({"method":"DELETE","path":"/api/tabs/{t}/panes/{p}","times":1,"body":{"tab":{"id":"t1","spaceId":"s1",
      "number":1,"label":"1","panes":[],"layout":{"kind":"pane","paneId":"p1"}}}})");
  auto with_tab = paired().delete_tab_pane("t1", "p1");
  ASSERT_TRUE(with_tab.ok()) << with_tab.error().message;
  ASSERT_TRUE(with_tab->tab.has_value());
  EXPECT_EQ(with_tab->tab->id, "t1");
  hub().add_route(R"({"method":"DELETE","path":"/api/tabs/{t}/panes/{p}","times":1,"body":{"tab":7}})");
  EXPECT_NE(outcome(paired().delete_tab_pane("t1", "p1")), "ok");
  hub().add_route(R"({"method":"DELETE","path":"/api/tabs/{t}/panes/{p}","times":1,"status":409,"body":{"error":"Last pane"}})");
  EXPECT_EQ(outcome(paired().delete_tab_pane("t1", "p1")), "Last pane");
}

// Queues no answers: the hub's own demo data is read, so this checks that the records fit what it
// really sends.
TEST_F(BehaviourTest, DemoAnswersReadIntoRecords) {
  ApiClient c = paired();
  struct Case {
    std::string name;
    std::string result;
  };
  // The calls run while this list is built, from top to bottom. The preferences are therefore read
  // before the patch changes them.
  const std::vector<Case> cases = {
      {"workspaces", outcome(c.get_workspaces())},
      {"spaces", outcome(c.get_spaces("w-demo"))},
      {"tabs", outcome(c.get_space_tabs("s-web"))},
      {"tab", outcome(c.get_tab("t-web-1"))},
      {"issues", outcome(c.get_issues("w-demo"))},
      {"issue", outcome(c.get_issue("i-1"))},
      {"labels", outcome(c.get_issue_labels("w-demo"))},
      {"search", outcome(c.get_issues_search("w-demo", "login"))},
      {"documents", outcome(c.get_documents("w-demo"))},
      {"document", outcome(c.get_document("d-arch"))},
      {"backlinks", outcome(c.get_document_backlinks("d-arch"))},
      {"attachments", outcome(c.get_document_attachments("d-arch"))},
      {"pull requests", outcome(c.get_pull_requests("w-demo"))},
      {"terminals", outcome(c.get_terminals())},
      {"chat", outcome(c.get_conversation_chat("c-checkout", 0))},
      {"pages", outcome(c.get_conversation_pages("c-checkout"))},
      {"inbox", outcome(c.get_inbox())},
      {"shell agents", outcome(c.get_shell_agents())},
      {"hosts", outcome(c.get_hosts())},
      {"preferences", outcome(c.get_preferences())},
      {"preference patch", outcome(c.patch_preferences_agent_memory(true))},
      {"server", outcome(c.get_server())},
      {"pairing offer", outcome(c.post_pairing_offers())},
  };
  for (const Case& k : cases) EXPECT_EQ(k.result, "ok") << k.name;
  // Kept out of the table because success is not enough here: a missing space is also a success,
  // with no value, so the value itself has to be checked.
  auto located = c.get_locate("spaces", "s-web");
  ASSERT_TRUE(located.ok()) << located.error().message;
  EXPECT_TRUE(located->has_value());
}

}  // namespace
