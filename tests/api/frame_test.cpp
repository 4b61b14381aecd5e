// The request frame over loopback: status checks, error texts, bodies and raw reads.

#include "api/failure.h"

#include <fstream>

#include "api/records/listing.h"
#include "hub_fixture.h"

using namespace api;
using namespace api_test;

namespace {

// One answer of the hub and the failure expected from it. The route text is spliced into a JSON
// object, so it must be bare members without outer braces. A row with status 299 is expected to
// succeed and its message is not looked at.
struct StatusCase {
  int status;
  std::string route;  // the answer's body part of the route
  bool local;
  std::string message;
  bool unauthorized;
};

class FrameTest : public HubTest {};

TEST_F(FrameTest, RefusedAnswersCarryReadableMessages) {
  // The fallback text repeats the request target as it was sent, with its query and percent
  // escapes, and the status is appended to it.
  const std::string failed = "GET /api/tabs/t1?x=a%20b failed with ";
  // The rows fix the edges: 299 is still a success and 300 already a refusal. An "error" member is
  // used when it is a string, even an empty one; a number, an array, another key or HTML lead to
  // the fallback. A 401 gives the paired client the fixed revoked text, while the local client
  // keeps the hub's own words.
  const std::vector<StatusCase> cases = {
      {299, R"("body":[])", false, "", false},
      {300, R"("body":{})", false, failed + "300", false},
      {304, R"("empty":true)", false, failed + "304", false},
      {300, R"("body":{"error":"Moved"})", false, "Moved", false},
      {404, R"("body":{"error":""})", false, "", false},
      {422, R"("body":{"error":7})", false, failed + "422", false},
      {422, R"("body":{"message":"x"})", false, failed + "422", false},
      {502, R"("text":"<html>")", false, failed + "502", false},
      {500, R"("body":["error"])", false, failed + "500", false},
      {401, R"("body":{"error":"Token expired"})", false, kRevokedText, true},
      {401, R"("body":{"error":"Token expired"})", true, "Token expired", false},
  };
  for (const StatusCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.route);
    // The second row, for example, becomes
    // {"path":"/api/tabs/t1","times":1,"status":300,"body":{}}. The route names the path alone,
    // although the request below also carries a query.
    hub().add_route(R"({"path":"/api/tabs/t1","times":1,"status":)" + std::to_string(c.status) + "," + c.route + "}");
    ApiClient client = c.local ? local(hub().token()) : paired();
    auto r = client.get_json<json::Value>("/api/tabs/t1?x=a%20b");
    if (c.status == 299) {
      EXPECT_TRUE(r.ok());
      continue;
    }
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, c.message);
    // The api part marks a refusal by the hub. Transport failures and unreadable answers, tested
    // further down, come without it.
    ASSERT_TRUE(r.error().api.has_value());
    EXPECT_EQ(r.error().api->kind == ApiError::Kind::Unauthorized, c.unauthorized);
    // An unauthorized error is recognised by its kind, so its status is left unchecked.
    if (!c.unauthorized) {
      EXPECT_EQ(r.error().api->status, c.status);
    }
  }
}

TEST_F(FrameTest, FailureTextChoosesTheHubsWordsOrDidNotAnswer) {
  struct Case {
    Failure failure;
    std::string text;
  };
  // The hub's words are shown below status 500 and replaced from 500 on: 499 keeps "Name taken",
  // 500 loses it. Empty words are replaced too. A failure without an api part also reads as no
  // answer, except the unreadable one, which has a sentence of its own.
  const std::vector<Case> cases = {
      {ApiError::refused(422, "Name taken"), "Group name not saved: Name taken"},
      {ApiError::refused(503, "Name taken"), "Group name not saved: the server did not answer."},
      {ApiError::refused(500, "Name taken"), "Group name not saved: the server did not answer."},
      {ApiError::refused(499, "Name taken"), "Group name not saved: Name taken"},
      {ApiError::refused(404, ""), "Group name not saved: the server did not answer."},
      {ApiError::unauthorized(), std::string("Group name not saved: ") + kRevokedText},
      {Failure("POST /api/groups answered nothing"), "Group name not saved: the server did not answer."},
      {Failure(corvex::Error("Studio is not answering")), "Group name not saved: the server did not answer."},
      {Failure::unreadable_answer("expected value at line 1 column 1"),
       "Group name not saved: the server's answer could not be read."},
  };
  for (const Case& c : cases) EXPECT_EQ(failure_text("Group name not saved", c.failure), c.text);
}

TEST_F(FrameTest, SendJsonEmptyAndTrailingAnswers) {
  struct Case {
    std::string route;
    std::string outcome;  // "none", the value's text, or "error"
  };
  // A 204 gives no value even when the route holds a text, and so does a body that is empty or
  // only white space. White space after a value is accepted, any other trailing character spoils
  // the answer.
  const std::vector<Case> cases = {
      {R"("status":204,"text":"{\"a\":1}")", "none"},
      {R"("status":200,"empty":true)", "none"},
      {R"("text":" \r\n\t")", "none"},
      {R"("text":"{}\n")", "{}"},
      {R"("text":"{}x")", "error"},
      {R"("text":"<html>")", "error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.route);
    hub().add_route(R"({"method":"POST","path":"/api/x","times":1,)" + c.route + "}");
    auto r = paired().send_json("POST", "/api/x", json::Value::object({{"b", 2}, {"a", 1}}));
    // The keys go out in the order they were given, "b" before "a", not sorted. The request is
    // checked for the error rows as well, since it has been sent before the answer is read.
    EXPECT_EQ(last_request().body, std::optional<std::string>(R"({"b":2,"a":1})"));
    EXPECT_EQ(last_request().content_type, std::optional<std::string>("application/json"));
    if (c.outcome == "error") {
      EXPECT_FALSE(r.ok());
      // EXPECT_FALSE lets the test go on, so this guard keeps error() from being called on a
      // success.
      if (!r.ok()) {
        EXPECT_FALSE(r.error().api.has_value());
        EXPECT_EQ(failure_text("Not saved", r.error()), "Not saved: the server's answer could not be read.");
      }
    } else {
      ASSERT_TRUE(r.ok()) << r.error().message;
      // The result wraps an optional: the first dereference reaches the optional, the second the
      // value in it.
      EXPECT_EQ(r->has_value() ? json::to_text(**r) : "none", c.outcome);
    }
  }
}

TEST_F(FrameTest, RequiredAnswersAndEmptyReads) {
  hub().add_route(R"({"method":"POST","path":"/api/terminals","times":1,"status":204})");
  // This call needs a record back, so the 204 that send_json takes as "no value" becomes a failure
  // here.
  EXPECT_EQ(outcome(paired().post_terminals("/tmp")), "POST /api/terminals answered nothing");
  hub().add_route(R"({"method":"POST","path":"/api/terminals","times":1,"body":null})");
  auto null_record = paired().post_terminals("/tmp");
  EXPECT_FALSE(null_record.ok());

  hub().add_route(R"({"path":"/api/terminals","times":1,"empty":true})");
  auto empty = paired().get_terminals();
  ASSERT_FALSE(empty.ok());
  // An empty answer to a typed read fails as well, but with a different message from the one for a
  // write, and without an api part because the hub did not refuse.
  EXPECT_EQ(empty.error().message.find("answered nothing"), std::string::npos);
  EXPECT_FALSE(empty.error().api.has_value());

  hub().add_route(R"({"path":"/api/terminals","times":1,"text":"[] \r\n\t"})");
  EXPECT_EQ(outcome(paired().get_terminals()), "ok");
}

TEST(FrameHelpers, PercentEncodingAndBodies) {
  // The slash is escaped too, so an encoded id stays within one path segment.
  EXPECT_EQ(percent_encode("a b/c"), "a%20b%2Fc");
  EXPECT_EQ(percent_encode("~x_y.z-1"), "~x_y.z-1");
  // Escaping works on UTF-8 bytes: "é" is two bytes and becomes %C3%A9.
  EXPECT_EQ(percent_encode("é+&?"), "%C3%A9%2B%26%3F");
  EXPECT_EQ(json::to_text(new_tab_body(NewTabKind::Chat)), R"({"kind":"agent","agent":{"mode":"chat"}})");
  EXPECT_EQ(json::to_text(new_tab_body(NewTabKind::Shell)), R"({"kind":"shell"})");
  // Only the last extension counts, in any letter case, and it needs its dot: "png" alone is no
  // image.
  for (auto [path, image] : std::vector<std::pair<std::string, bool>>{
           {"Shot.JPEG", true}, {"a.webp", true}, {"shot.jpeg.txt", false}, {"png", false}, {"", false}}) {
    EXPECT_EQ(is_image_path(path), image) << path;
  }
  EXPECT_EQ(json::to_text(attachment_values({{"/t/a.PNG", "a"}, {"/t/b.pdf", "b"}})),
            R"([{"kind":"image","path":"/t/a.PNG","name":"a"},{"kind":"file","path":"/t/b.pdf","name":"b"}])");
}

// A 1×1 icon: directory, one entry, and a 32-bit bitmap with its mask.
std::string tiny_ico() {
  std::string b;
  // Bytes go out low first, so 22 is written as 16 00 in hexadecimal; u32 does the same with its
  // two halves.
  auto u16 = [&](unsigned v) { b += char(v & 0xFF); b += char((v >> 8) & 0xFF); };
  auto u32 = [&](unsigned v) { u16(v & 0xFFFF); u16(v >> 16); };
  u16(0); u16(1); u16(1);
  b += char(1); b += char(1); b += char(0); b += char(0);
  // 40 + 4 + 4 is the size of the image data: bitmap header, one pixel, one mask row. It begins at
  // offset 22, after 6 bytes of directory and 16 of entry, which makes 70 bytes in all.
  u16(1); u16(32); u32(40 + 4 + 4); u32(22);
  // The bitmap's height is 2 for a single row of pixels because an icon counts its colour and mask
  // rows together.
  u32(40); u32(1); u32(2); u16(1); u16(32); u32(0); u32(8); u32(0); u32(0); u32(0); u32(0);
  b += std::string("\x10\x20\x30\xFF", 4);
  u32(0);
  return b;
}

std::string base64(const std::string& in) {
  static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  // The bound is written as i + 2 < size, since size - 2 would wrap round for inputs shorter than
  // two bytes. The casts to unsigned char keep bytes such as 0xFF from becoming negative before
  // the shift.
  for (; i + 2 < in.size(); i += 3) {
    unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8 | (unsigned char)in[i + 2];
    out += t[v >> 18]; out += t[(v >> 12) & 63]; out += t[(v >> 6) & 63]; out += t[v & 63];
  }
  // One byte left over gives two characters and "==", two bytes give three and "=". The 70 bytes
  // of tiny_ico are 23 triples and one byte, so 96 characters ending in "==".
  if (in.size() - i == 1) {
    unsigned v = (unsigned char)in[i] << 16;
    out += t[v >> 18]; out += t[(v >> 12) & 63]; out += "==";
  } else if (in.size() - i == 2) {
    unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8;
    out += t[v >> 18]; out += t[(v >> 12) & 63]; out += t[(v >> 6) & 63]; out += "=";
  }
  return out;
}

TEST_F(FrameTest, IconAnswersBecomePng) {
  const std::string ico = tiny_ico();
  struct Case {
    std::string type;
    bool converted;
  };
  // The type is compared exactly: "image/X-Icon" with capitals is passed on with its bytes
  // untouched.
  for (const Case& c : std::vector<Case>{{"image/x-icon", true}, {"image/vnd.microsoft.icon", true},
                                         {"image/X-Icon", false}, {"image/png", false}}) {
    SCOPED_TRACE(c.type);
    hub().add_route(R"({"path":"/api/panes/p1/file/raw","times":1,"base64":")" + base64(ico) +
                    R"(","contentType":")" + c.type + "\"}");
    auto r = paired().get_pane_file_raw("p1");
    ASSERT_TRUE(r.ok()) << r.error().message;
    if (c.converted) {
      EXPECT_EQ(r->content_type, "image/png");
      // Only the eight-byte PNG signature is checked, not the picture.
      EXPECT_EQ(r->bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
    } else {
      EXPECT_EQ(r->content_type, c.type);
      EXPECT_EQ(r->bytes, ico);
    }
  }
  // Bytes that cannot be converted make the read fail instead of being handed on under the icon
  // type.
  hub().add_route(R"({"path":"/api/panes/p1/file/raw","times":1,"text":"not an icon","contentType":"image/x-icon"})");
  auto bad = paired().get_pane_file_raw("p1");
  EXPECT_FALSE(bad.ok());
  hub().add_route(R"({"path":"/api/panes/p1/file/raw","times":1,"empty":true})");
  auto empty = paired().get_pane_file_raw("p1");
  // Unlike the typed reads, a raw read takes an empty body as a valid, empty file.
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->bytes.empty());
}

TEST_F(FrameTest, TransportFailuresPassThrough) {
  corvex::remote::Host h = paired_host();
  // Leaves a single address, port 1 on this machine, where nothing is expected to listen; the
  // relay is cleared below so that it offers no other way to a hub.
  h.urls = {"http://127.0.0.1:1"};
  h.relay_url.reset();
  ApiClient client(corvex::remote::Connection::create(h));
  auto r = client.get_workspaces();
  ASSERT_FALSE(r.ok());
  EXPECT_FALSE(r.error().api.has_value());
  EXPECT_EQ(failure_text("Not saved", r.error()), "Not saved: the server did not answer.");
}

// /proc/self/status's figure `key` in MiB.
std::size_t status_mib(const std::string& key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  // A matching line looks like "VmRSS:   20480 kB". rfind with position 0 tests the prefix only,
  // stoul skips the blanks and stops before the unit, and 20480 becomes 20. A key that is not
  // found gives 0.
  while (std::getline(in, line))
    if (line.rfind(key + ":", 0) == 0) return std::stoul(line.substr(key.size() + 1)) / 1024;
  return 0;
}

// A hub whose reads all answer 50 MB of small numbers: the typed reader refuses the start of the
// answer, the rest is never read, and the failure is the one the whole answer gives.
TEST_F(FrameTest, AWrongShapedAnswerIsReadOnlyToItsStart) {
  constexpr std::size_t kBytes = 50'000'000;
  hub().control("POST", "/__fixture/flood", R"({"status": 200, "bytes": 50000000})");
  std::string whole = "[";
  while (whole.size() + 2 < kBytes) whole += "1,";
  whole += "1]";
  // Reading the whole text in memory supplies the message to expect, so the test does not spell it
  // out.
  auto expected = json::from_text<std::vector<WorkspaceSummary>>(whole);
  ASSERT_FALSE(expected.ok());
  whole = std::string();

  ApiClient client = paired();
  for (const bool stream : {false, true}) {
    hub().control("POST", "/__fixture/flood",
                  std::string(R"({"status": 200, "bytes": 50000000, "stream": )") + (stream ? "true" : "false") + "}");
    // Writing 5 here resets the kernel's peak figure VmHWM to the current size. It must come
    // before the request, or an earlier peak, such as the one from building the whole text, would
    // be measured. The temporary stream closes, and so writes, at the end of the statement.
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts afresh from here
    const std::size_t before = status_mib("VmRSS");
    auto r = client.get_workspaces();
    ASSERT_FALSE(r.ok()) << stream;
    EXPECT_EQ(r.error().message, expected.error().message) << stream;
    // 50,000,000 bytes are about 47 MiB, so holding the whole answer would break the limit of 16
    // MiB above the starting size.
    EXPECT_LT(status_mib("VmHWM"), before + 16) << stream;
    EXPECT_EQ(last_request().target, "/api/workspaces") << stream;
  }
  hub().control("DELETE", "/__fixture/flood");
}

}  // namespace

namespace {

// The timing switch is read once per process, so each case runs in a child of its own.
TEST(RequestTiming, LinesOnlyWhileTheSwitchMarkIsFresh) {
  using namespace std::chrono_literals;
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";  // re-run the program: fresh statics
  // The environment is set before the first timing call, as the child reads the switch only then.
  // The anchored pattern allows exactly one line: the call before the mark adds nothing, the query
  // is cut from the path, and 12500 microseconds show as 12.5 ms. _Exit does not flush streams,
  // hence the fflush.
  EXPECT_EXIT(
      {
        ::setenv("CX_TIMING", "1", 1);
        api::timing::log_request("/api/spaces?workspace=w1", 12500us);  // no mark yet: no line
        api::timing::mark_switch();
        api::timing::log_request("/api/spaces?workspace=w1", 12500us);
        std::fflush(stderr);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "^SWITCH [0-9]+\\.[0-9] api GET /api/spaces \\(12\\.5 ms\\)\n$");
  // The value "0" keeps timing off even though the variable is set and a switch was marked; stderr
  // must stay empty.
  EXPECT_EXIT(
      {
        ::setenv("CX_TIMING", "0", 1);
        api::timing::mark_switch();
        api::timing::log_request("/api/spaces", 1ms);
        std::fflush(stderr);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "^$");
}

// Over the wire: a typed read writes its line, named without its query, whatever its answer;
// writes and raw reads write none.
TEST_F(FrameTest, OnlyTypedReadsWriteTimingLines) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";  // re-run the program: fresh statics
  // Five calls, two lines: get_spaces and get_tab, in that order, the latter in spite of its 404.
  // send_json writes none even with the method GET, so it is the typed reader that logs and not
  // the method that decides. The results are discarded because only stderr is compared.
  EXPECT_EXIT(
      {
        ::setenv("CX_TIMING", "1", 1);
        hub().add_route(R"({"path":"/api/tabs/{id}","status":404,"body":{"error":"No such tab"}})");
        hub().add_route(R"({"method":"PATCH","path":"/api/workspaces/{id}","status":204})");
        ApiClient client = paired();
        api::timing::mark_switch();
        (void)client.get_spaces("w 1");
        (void)client.patch_workspace("w1", "Main");
        (void)client.get_pane_file_raw("p1");
        (void)client.get_tab("t1");
        (void)client.send_json("GET", "/api/workspaces", std::nullopt);
        std::fflush(stderr);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0),
      "^SWITCH [0-9]+\\.[0-9] api GET /api/spaces \\([0-9]+\\.[0-9] ms\\)\n"
      "SWITCH [0-9]+\\.[0-9] api GET /api/tabs/t1 \\([0-9]+\\.[0-9] ms\\)\n$");
}

}  // namespace
