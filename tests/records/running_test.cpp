/*
 * Checks how a listing of running processes, containers and builds is read from JSON, and what the
 * records then answer about themselves. The process, container and build tests pass a fragment to
 * one helper that wraps it in a complete listing, so these records are reached the way they are
 * nested in real input, and their errors must travel up through the listing unchanged. The tables
 * pair an input with "ok" or the exact error message. Much of what they pin down is whether null,
 * a missing member and a short array are treated alike, which differs from member to member.
 */
#include "api/records/running.h"

#include "../support/records.h"

namespace {

using namespace api;
using records_test::error_of;

// Puts each fragment between the brackets of its own list in a single space with id "s". An empty
// argument therefore leaves that list empty, and a test can look for its record at index 0 of
// space 0. The result is returned unchecked, so callers must test it before they dereference it.
corvex::Result<RunningListing> listing(const std::string& process = "", const std::string& container = "",
                                       const std::string& build = "") {
  return RunningListing::from_json(R"({"spaces": [{"spaceId": "s", "processes": [)" + process +
                                   R"(], "containers": [)" + container + R"(], "builds": [)" + build + "]}]}");
}

// The three fragments lack their closing brace on purpose. A case appends "}" alone or ", member}"
// to finish the object.
const std::string kProcess = R"({"pid": 10, "name": "node", "command": "npm run dev", "ports": [3000])";
const std::string kContainer = R"({"id": "c", "name": "db", "image": "pg", "state": "running", "ports": [])";
const std::string kBuild = R"({"id": "b", "pid": 5, "command": "cargo build", "cwd": "/p", "state": "running")";

// The builds may be absent, whereas processes and containers are required. Absent is still not the
// same as null, which is refused for a list.
TEST(RunningListing, Cases) {
  records_test::expect_cases(
      {
          {R"({"spaces": []})", "ok"},
          {R"({})", "missing field `spaces`"},
          {R"({"spaces": [{"spaceId": "s", "processes": [], "containers": []}]})", "ok"},
          {R"({"spaces": [{"spaceId": "s", "processes": []}]})", "missing field `containers`"},
          {R"({"spaces": [{"spaceId": "s", "processes": [], "containers": [], "builds": null}]})",
           "invalid type: null, expected a sequence"},
          {R"([[], null, "docker is not running"])", "ok"},
          {R"([[], null])", "invalid length 2, expected struct RunningListing with 4 elements"},
          {R"({"spaces": [], "odd": {"a": [null, {}]}, "processError": null})", "ok"},
      },
      [](std::string_view t) { return RunningListing::from_json(t); });
  // The second and third places are the process and container errors. The fourth, the build error,
  // may be left off, but an array of two is too short.
  auto l = RunningListing::from_json(R"([[], "p", "c"])");
  ASSERT_TRUE(l);
  EXPECT_EQ(l->process_error, "p");
  EXPECT_EQ(l->container_error, "c");
  EXPECT_EQ(l->build_error, std::nullopt);
}

// Integers outside the range of their type are an "invalid value", and other kinds of number or
// text an "invalid type". So 4294967296 fails as one above the u32 maximum, and 12.0 fails
// although it is whole. Null memory is accepted on a process, where the member is optional, but
// refused on a child, where it is a plain number that defaults to 0. In array form six places
// suffice and five don't, although the sixth may be null.
TEST(RunningProcess, Cases) {
  records_test::expect_cases(
      {
          {kProcess + "}", "ok"},
          {R"({"pid": 10, "name": "node", "command": "x"})", "missing field `ports`"},
          {kProcess + R"(, "canStop": null})", "invalid type: null, expected a boolean"},
          {kProcess + R"(, "children": null})", "invalid type: null, expected a sequence"},
          {kProcess + R"(, "memoryBytes": null})", "ok"},
          {kProcess + R"(, "label": "a", "label": "b"})", "duplicate field `label`"},
          {kProcess + R"(, "children": [{"pid": 11}]})", "ok"},
          {kProcess + R"(, "children": [{"pid": 11, "memoryBytes": null}]})", "invalid type: null, expected u64"},
          {kProcess + R"(, "cpuPercent": 5})", "ok"},
          {kProcess + R"(, "startedAt": 1.5})", "invalid type: floating point `1.5`, expected i64"},
          {kProcess + R"(, "startedAt": -100})", "ok"},
          {R"({"pid": 4294967295, "name": "n", "command": "c", "ports": []})", "ok"},
          {R"({"pid": 4294967296, "name": "n", "command": "c", "ports": []})",
           "invalid value: integer `4294967296`, expected u32"},
          {R"({"pid": -1, "name": "n", "command": "c", "ports": []})", "invalid value: integer `-1`, expected u32"},
          {R"({"pid": 12.0, "name": "n", "command": "c", "ports": []})",
           "invalid type: floating point `12.0`, expected u32"},
          {R"({"pid": 1, "name": "n", "command": "c", "ports": [65535]})", "ok"},
          {R"({"pid": 1, "name": "n", "command": "c", "ports": [65536]})", "invalid value: integer `65536`, expected u16"},
          {R"({"pid": 1, "name": "n", "command": "c", "ports": ["80"]})", "invalid type: string \"80\", expected u16"},
          {R"([1, "n", "c", null, [], null])", "ok"},
          {R"([1, "n", "c", null, []])", "invalid length 5, expected struct RunningProcess with 13 elements"},
      },
      [](std::string_view t) { return listing(std::string(t)); });

  auto l = listing(kProcess + "}");
  ASSERT_TRUE(l);
  // The reference points into the listing, so `l` has to stay alive while it is used.
  const RunningProcess& p = l->spaces[0].processes[0];
  EXPECT_FALSE(p.cwd || p.started_at || p.label || p.cpu_percent || p.memory_bytes || p.agent_id || p.corvex);
  EXPECT_TRUE(p.children.empty());
  EXPECT_FALSE(p.can_stop);
  EXPECT_EQ(p.ports, std::vector<uint16_t>{3000});
}

// The presence of the corvex member marks a process as own, whatever its text: "" counts, null
// doesn't. An own process never offers a stop here, even when canStop is true.
TEST(RunningProcess, OwnProcessesAndStopping) {
  auto own = listing(kProcess + R"(, "corvex": "", "canStop": true})");
  ASSERT_TRUE(own);
  EXPECT_TRUE(own->spaces[0].processes[0].is_own());
  EXPECT_FALSE(own->spaces[0].processes[0].offers_stop());
  auto other = listing(kProcess + R"(, "corvex": null, "canStop": true, "cpuPercent": 5})");
  ASSERT_TRUE(other);
  const RunningProcess& p = other->spaces[0].processes[0];
  EXPECT_FALSE(p.is_own());
  EXPECT_TRUE(p.offers_stop());
  EXPECT_EQ(p.cpu_percent, 5.0);
}

TEST(RunningWorker, Defaults) {
  auto l = listing(kProcess + R"(, "children": [{"pid": 11}]})");
  ASSERT_TRUE(l);
  // Only the pid is given, so the other six members show their defaults.
  EXPECT_EQ(l->spaces[0].processes[0].children[0], (RunningWorker{11, "", "", "", 0, std::nullopt, 0}));
  EXPECT_EQ(error_of(listing(kProcess + R"(, "children": [[]]})")),
            "invalid length 0, expected struct RunningWorker with 7 elements");
}

// A port can be an object or a three-element array, and the protocol is required. The state case
// fails as a duplicate because kContainer already holds one. The array form needs all nine places,
// even where the last is null.
TEST(RunningContainer, Cases) {
  records_test::expect_cases(
      {
          {kContainer + "}", "ok"},
          {kContainer + R"(, "state": "x"})", "duplicate field `state`"},
          {R"({"id": "c", "name": "db", "image": "pg", "ports": []})", "missing field `state`"},
          {R"({"id": "c", "name": "db", "image": "pg", "state": "up"})", "missing field `ports`"},
          {R"({"id": "c", "name": "db", "image": "pg", "state": "running", "health": "starting",
              "ports": [{"host": 5432, "container": 5432, "protocol": "tcp"}]})",
           "ok"},
          {R"({"id": "c", "name": "db", "image": "pg", "state": "up", "ports": [{"host": 1, "container": 2}]})",
           "missing field `protocol`"},
          {R"({"id": "c", "name": "db", "image": "pg", "state": "up", "ports": [[1, 2, "udp"]]})", "ok"},
          {R"(["c", "db", "pg", "running", null, null, null, []])",
           "invalid length 8, expected struct RunningContainer with 9 elements"},
          {R"(["c", "db", "pg", "running", null, null, null, [], null])", "ok"},
      },
      [](std::string_view t) { return listing("", std::string(t)); });
  auto exited = listing("", R"({"id": "c", "name": "db", "image": "pg", "state": "exited", "ports": []})");
  ASSERT_TRUE(exited);
  const RunningContainer& c = exited->spaces[0].containers[0];
  EXPECT_FALSE(c.is_active());
  EXPECT_EQ(c.health, std::nullopt);
  // Paused and restarting containers count as active too. Setting the state on an otherwise
  // default record is enough for the answer.
  for (const char* state : {"running", "paused", "restarting"}) {
    RunningContainer active;
    active.state = state;
    EXPECT_TRUE(active.is_active()) << state;
  }
}

// The eight-element array also reports length 9. Its missing ninth place has a default and is
// passed over, and the read then stops at the tenth, which is required, naming the nine places
// before it.
TEST(RunningBuild, Cases) {
  records_test::expect_cases(
      {
          {kBuild + "}", "ok"},
          {kBuild + R"(, "memoryBytes": null})", "invalid type: null, expected u64"},
          {R"(["b", 5, "c", "/p", "queued", 1, 10, null, 0])",
           "invalid length 9, expected struct RunningBuild with 14 elements"},
          {R"(["b", 5, "c", "/p", "queued", 1, 10, null])",
           "invalid length 9, expected struct RunningBuild with 14 elements"},
          {R"(["b", 5, "c", "/p", "queued", 1, 10, null, 0, null])", "ok"},
          {R"({"id": "b", "pid": 5, "command": "c", "state": "queued"})", "missing field `cwd`"},
      },
      [](std::string_view t) { return listing("", "", std::string(t)); });
  // The sixth place is the position in the queue, 2 here. The id starts with "queue:" and the
  // state is "queued", so both queue questions are answered with yes.
  auto l = listing("", "", R"(["queue:7", 5, "c", "/p", "queued", 2, 10, null, 0, null])");
  ASSERT_TRUE(l);
  const RunningBuild& b = l->spaces[0].builds[0];
  EXPECT_EQ(b.memory_bytes, 0u);
  EXPECT_FALSE(b.can_stop);
  EXPECT_FALSE(b.agent_id || b.label || b.cpu_percent);
  EXPECT_TRUE(b.is_queued());
  EXPECT_TRUE(b.from_queue());
  EXPECT_EQ(b.position, 2u);
}

}  // namespace
