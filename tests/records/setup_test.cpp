/*
 * Checks the records behind the setup screens: optimization status, server setup and capacity,
 * imports and project discovery. Each test reads small JSON texts, compares defaults and exact
 * error messages, and then tries the methods that turn raw values into levels, labels or
 * sentences. Many inputs go through two routes, straight from text and from an already parsed
 * value, because the routes differ on duplicate members and surplus array elements. Records and
 * their parts share the same rules, so an error deep inside must come out with the same message as
 * at the top.
 */
#include "api/records/discovery.h"
#include "api/records/import.h"
#include "api/records/optimization.h"
#include "api/records/setup.h"


#include "../support/records.h"

namespace {
using namespace api;
using namespace records_test;

// Covers which members are required, which default, and how null differs from absent.
TEST(Optimizations, RequiredRecordsDefaultsAndFigures) {
  const char* memory = R"({"state": "ready", "serverUrl": "http://127.0.0.1:9"})";
  auto m = read_both<AgentMemoryStatus>(memory);
  EXPECT_FALSE(m.binary);
  EXPECT_TRUE(m.commands.empty());
  // The rtk and caveman objects may be empty, but they have to be there.
  EXPECT_EQ(text_error<AgentOptimizationsStatus>(std::string(R"({"memory": )") + memory + R"(, "rtk": {}})"),
            "missing field `caveman`");
  auto all = AgentOptimizationsStatus::from_json(std::string(R"({"memory": )") + memory +
                                                 R"(, "rtk": {"stats": {"tokensSaved": 1200}}, "caveman": {}})");
  ASSERT_TRUE(all.ok()) << all.error().message;
  EXPECT_EQ(all->rtk.stats->tokens_saved, 1200.0);
  EXPECT_EQ(all->caveman.source, CavemanSource{});

  // Three of four places are enough because the command list closes the record and defaults to
  // empty.
  const ErrorCase cases[] = {
      {R"({"state": "ready"})", "missing field `serverUrl`"},
      {R"(["ready", null])", "invalid length 2, expected struct AgentMemoryStatus with 4 elements"},
      {R"(["ready", null, "u"])", ""},
      {R"({"state": null, "serverUrl": "u"})", "invalid type: null, expected a string"},
  };
  for (const auto& c : cases) EXPECT_EQ(text_error<AgentMemoryStatus>(c.text), c.error) << c.text;

  // Numbers in quotes are not converted, not even inside the optional stats. The position is
  // stripped before the comparison, so the expected text doesn't depend on where in the input the
  // fault lies.
  auto bad_stats = AgentOptimizationsStatus::from_json(
      std::string(R"({"memory": )") + memory + R"(, "rtk": {"stats": {"commands": "3"}}, "caveman": {}})");
  EXPECT_EQ(without_position(bad_stats.error().message), "invalid type: string \"3\", expected f64");
  auto null_commands =
      AgentOptimizationsStatus::from_json(std::string(R"({"memory": )") + memory + R"(, "rtk": {"commands": null}, "caveman": {}})");
  EXPECT_FALSE(null_commands.ok());

  auto launch = LaunchOptimizations::from_json("{}");
  ASSERT_TRUE(launch.ok());
  EXPECT_FALSE(launch->memory || launch->rtk || launch->caveman || launch->corvex_first);
  // The memory switch is a plain boolean that refuses null. For corvexFirst null means unset, the
  // same as leaving it out.
  EXPECT_FALSE(LaunchOptimizations::from_json(R"({"memory": null})").ok());
  EXPECT_FALSE(LaunchOptimizations::from_json(R"({"corvexFirst": null})")->corvex_first.has_value());
  // Two layers are at work: the arrow looks through the successful result, and has_value asks the
  // optional inside. JSON null, even after a space, is a success without a value. A faulty object
  // must still be an error and not pass for an absent one, as the third check shows.
  EXPECT_FALSE(LaunchOptimizations::from_json_optional(" null")->has_value());
  EXPECT_TRUE(LaunchOptimizations::from_json_optional(R"({"rtk": "hook"})")->has_value());
  EXPECT_EQ(error_of(LaunchOptimizations::from_json_optional(R"({"memory": null})")), "invalid type: null, expected a boolean");

  EXPECT_EQ(error_of(AgentOptimizationsStatus::from_json(std::string("[") + memory + ", {}]")),
            "invalid length 2, expected struct AgentOptimizationsStatus with 3 elements");
  EXPECT_EQ(error_of(AgentOptimizationsStatus::from_json(std::string(R"({"memory": )") + memory +
                                                         R"(, "rtk": null, "caveman": {}})")),
            "invalid type: null, expected struct RtkStatus");
}

TEST(Optimizations, StatesAndFiguresAsShown) {
  struct State {
    const char* word;
    MemoryState kind;
  };
  // The words are matched exactly. "Ready" with a capital is unknown, and unknown words fall back
  // to NotInstalled.
  for (const State& s : {State{"ready", MemoryState::Ready}, State{"not-running", MemoryState::NotRunning},
                         State{"other-service", MemoryState::OtherService}, State{"Ready", MemoryState::NotInstalled},
                         State{"missing", MemoryState::NotInstalled}}) {
    AgentMemoryStatus m;
    m.state = s.word;
    EXPECT_EQ(m.state_kind(), s.kind) << s.word;
  }

  auto empty = RtkStatus::from_json("{}");
  ASSERT_TRUE(empty.ok());
  EXPECT_FALSE(empty->installed() || empty->stats);
  EXPECT_TRUE(empty->commands.empty());
  EXPECT_FALSE(RtkStatus::from_json(R"({"stats": null})")->stats);
  // A binary path alone makes it installed; the command list may stay empty.
  EXPECT_TRUE(RtkStatus::from_json(R"({"binary": "/usr/bin/rtk", "commands": []})")->installed());
  // An unknown member is skipped whatever its value, and the result equals a default record.
  EXPECT_EQ(*RtkStats::from_json(R"({"future": {"x": [1]}})"), RtkStats{});
  EXPECT_FALSE(RtkStats::from_json_optional("null")->has_value());
  EXPECT_EQ(error_of(RtkStats::from_json(R"({"savedPercent": null})")), "invalid type: null, expected f64");
  EXPECT_EQ(CavemanStatus::from_json(R"({"levels": ["caveman"]})")->source, CavemanSource{});
  EXPECT_EQ(CavemanSource::from_json(R"(["caveman", "1.2", "MIT"])")->license, "MIT");

  struct Count {
    double commands;
    std::uint64_t shown;
  };
  // The count is rounded to the nearest whole number with halves going up: 2.5 gives 3, where
  // rounding to even would give 2. Negative figures become 0, which matters because converting a
  // negative double such as -4.0 directly to an unsigned integer is undefined in C++.
  for (const Count& c : {Count{0.0, 0}, Count{1.4, 1}, Count{2.5, 3}, Count{-4.0, 0}, Count{1200.0, 1200}}) {
    RtkStats s;
    s.commands = c.commands;
    EXPECT_EQ(s.commands_rewritten(), c.shown) << c.commands;
  }
}

// Covers the setup status, the folder list and the advice that capacity figures lead to.
TEST(Setup, StatusFoldersAndCapacity) {
  auto s = SetupStatus::from_json(R"({"serverName": "box", "defaultTool": "claude", "accounts": []})");
  ASSERT_TRUE(s.ok()) << s.error().message;
  EXPECT_FALSE(s->agent_launcher || s->seats || s->agent_cli);
  // The launcher, seats and agent CLI are optional by name, but the array form still needs all six
  // places.
  const ErrorCase status_cases[] = {
      {R"(["box", null, null, null, "claude", []])", ""},
      {R"(["box"])", "invalid length 1, expected struct SetupStatus with 6 elements"},
      {R"(["box", "direct"])", "invalid length 2, expected struct SetupStatus with 6 elements"},
      {R"({"serverName": "box", "defaultTool": "claude"})", "missing field `accounts`"},
      {R"({"serverName": "box", "defaultTool": "claude", "accounts": null})", "invalid type: null, expected a sequence"},
  };
  for (const auto& c : status_cases) EXPECT_EQ(text_error<SetupStatus>(c.text), c.error) << c.text;

  // The folder list is a bare array at the top level, so an object is refused, and a bad entry
  // fails the whole list.
  EXPECT_TRUE(folder_suggestions_from_json("[]")->empty());
  EXPECT_EQ(without_position(folder_suggestions_from_json("{}").error().message), "invalid type: map, expected a sequence");
  EXPECT_EQ(without_position(folder_suggestions_from_json(R"([{"path": "/p"}])").error().message), "missing field `name`");

  const char* capacity = R"({"cores": 8, "totalMemory": 17179869184, "availableMemory": 17716740096,
      "suggestedLimit": 6, "limitedBy": "cpu", "warningAbove": 8, "dangerAbove": 12, "maxLimit": 32})";
  auto c = MachineCapacity::from_json(capacity);
  ASSERT_TRUE(c.ok()) << c.error().message;
  EXPECT_FALSE(c->tight_memory);
  // One GB is 1073741824 bytes here: 17179869184 makes exactly 16 and 17716740096 makes 16.5.
  EXPECT_EQ(c->machine_text(), "8 cores, 16 GB of memory, 16.5 GB free now");
  // Both limits are exclusive. With warningAbove 8 and dangerAbove 12, a count of 8 is still
  // normal, 9 to 12 warn and 13 is danger.
  EXPECT_EQ(c->advice_for(8).level, CapacityLevel::Normal);
  EXPECT_EQ(c->advice_for(9).level, CapacityLevel::Warning);
  EXPECT_EQ(c->advice_for(12).level, CapacityLevel::Warning);  // at the danger line, not past it
  EXPECT_EQ(c->advice_for(13).level, CapacityLevel::Danger);
  EXPECT_NE(c->advice_for(4).text.find(", set by its cores ("), std::string::npos);
  // Only the exact word "cpu" names the cores; any other spelling is described as memory.
  c->limited_by = "CPU";
  EXPECT_NE(c->advice_for(4).text.find(", set by its memory ("), std::string::npos);
  // Tenths of a GB, halves up, no trailing ".0".
  const std::pair<std::uint64_t, const char*> sizes[] = {
      {0, "0 GB"}, {1610612736, "1.5 GB"}, {1127428916, "1.1 GB"}, {1127428915, "1 GB"}, {16642998272, "15.5 GB"}};
  // The pair around 1.05 GB, which is 1127428915.2 bytes, tests the rounding edge: one byte more
  // or less decides between 1.1 and 1.
  for (const auto& [bytes, text] : sizes) EXPECT_EQ(gigabytes_text(bytes), text) << bytes;
  c->limited_by = "memory";
  EXPECT_NE(c->advice_for(4).text.find(", set by its memory ("), std::string::npos);
  c->tight_memory = true;
  EXPECT_EQ(c->advice_for(13).level, CapacityLevel::Danger);
  // rfind with start 0 can match only at the beginning, so this is a prefix check. The number is
  // the suggested limit, not the count asked about.
  EXPECT_EQ(c->advice_for(1).text.rfind("Recommended for this host: 6 (8 cores", 0), 0u);

  // The ninth place, the tight memory flag, may be left off, and a tenth is refused. A bad value
  // in a present member is reported before missing ones, which is why {"cores": 8.0} complains
  // about the number and not about totalMemory.
  const ErrorCase capacity_cases[] = {
      {R"([1, 2, 3, 4, "cpu", 5, 6, 7])", ""},
      {R"([1, 2, 3, 4, "cpu", 5, 6, 7, false, 1])", "trailing characters"},
      {R"({"cores": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"cores": 8.0})", "invalid type: floating point `8.0`, expected u32"},
      {R"({"cores": 8, "totalMemory": 1, "availableMemory": 1, "suggestedLimit": 1, "limitedBy": "cpu",
           "warningAbove": 1, "dangerAbove": 1})", "missing field `maxLimit`"},
  };
  for (const auto& cc : capacity_cases) EXPECT_EQ(text_error<MachineCapacity>(cc.text), cc.error) << cc.text;
}

TEST(Imports, DefaultsCountsAndRoads) {
  // All four members have defaults, so even an empty array is a valid record, unlike for the other
  // records tested here.
  for (const char* empty : {"{}", "[]", "[[], [], [], null]"}) {
    auto r = SetupImports::from_json(empty);
    ASSERT_TRUE(r.ok()) << empty;
    EXPECT_TRUE(r->sources.empty() && r->tools.empty() && r->projects.empty() && !r->last) << empty;
  }
  // An empty object means there was a last import with default values; null means there was none.
  auto last = SetupImports::from_json(R"({"last": {}})");
  ASSERT_TRUE(last.ok() && last->last);
  EXPECT_EQ(*last->last, ImportResult{});
  EXPECT_FALSE(SetupImports::from_json(R"({"last": null})")->last);

  // Member names are case-sensitive: "SpaceId" is an unknown member, so its odd value {} is
  // skipped and not checked. Counts stop at 4294967295, and a boolean accepts neither null nor 0.
  const ErrorCase cases[] = {
      {R"({"sources": [{"tool": "herdr"}]})", "missing field `status`"},
      {R"({"sources": [["herdr", "found"]]})", ""},
      {R"({"sources": [["herdr"]]})", "invalid length 1, expected struct ImportSource with 6 elements"},
      {R"({"sources": [{"tool": "t", "status": "s", "paths": null}]})", "invalid type: null, expected a sequence"},
      {R"({"sources": [{"tool": "t", "status": "s", "projects": 3.0}]})", "invalid type: floating point `3.0`, expected u32"},
      {R"({"sources": [{"tool": "t", "status": "s", "projects": 4294967295}]})", ""},
      {R"({"sources": [{"tool": "t", "status": "s", "projects": 4294967296}]})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"sources": [{"tool": "t", "status": "s", "projects": -1}]})", "invalid value: integer `-1`, expected u32"},
      {R"({"sources": [{"tool": "t", "status": "s", "detail": null}]})", ""},
      {R"({"sources": [{"tool": "t", "status": "s", "missingFolders": null}]})", "invalid type: null, expected a sequence"},
      {R"({"projects": [{"sources": [], "name": "n", "path": "p", "kind": "k", "added": null}]})",
       "invalid type: null, expected a boolean"},
      {R"({"last": {"projects": [{"path": "p", "name": "n"}]}})", "missing field `status`"},
      {R"({"tools": [{"tool": "t"}]})", "missing field `projects`"},
      {R"({"projects": [{"sources": [], "name": "n", "path": "p", "kind": "k", "added": 0}]})",
       "invalid type: integer `0`, expected a boolean"},
      {R"({"projects": [{"sources": [], "name": "n", "path": "p", "kind": "k", "SpaceId": {}, "x": null}]})", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(text_error<SetupImports>(c.text), c.error) << c.text;

  auto at = read_both<ImportResult>(R"({"at": 1.5e12, "projects": [{"path": "/p", "name": "p", "status": "imported"}]})");
  EXPECT_EQ(at.at, 1.5e12);
  EXPECT_TRUE(at.projects[0].imported());
  EXPECT_EQ(text_error<ImportResult>(R"({"at": null})"), "invalid type: null, expected f64");
  // The text reader refuses a repeated member. Parsing to a value first keeps the last one, so the
  // same input gives "b" there.
  const char* twice = R"({"path": "a", "path": "b", "name": "n", "status": "s"})";
  EXPECT_EQ(text_error<ImportOutcome>(twice), "duplicate field `path`");
  EXPECT_EQ(ImportOutcome::from_value(*json::parse(twice))->path, "b");
  // Nine elements are too many on both routes. Only the refusal is checked, not its wording.
  const char* nine = R"(["p", "n", "s", null, null, 0, 0, [], 1])";
  EXPECT_NE(text_error<ImportOutcome>(nine), "");
  EXPECT_NE(value_error<ImportOutcome>(nine), "");
}

// Covers the discovery settings, the state of each root, and the comparison of edited roots with
// the saved ones.
TEST(Discovery, ListingConfigAndModes) {
  auto listing = DiscoveryListing::from_json(
      R"({"config": {"roots": [], "depth": 2, "mode": "both", "hidden": []}, "roots": [], "repositories": []})");
  ASSERT_TRUE(listing.ok()) << listing.error().message;
  EXPECT_EQ(listing->config.mode, DiscoveryMode::Both);

  const char* four = R"([["~/projects"], 2, "all", []])";
  auto config = read_both<DiscoveryConfig>(four);
  EXPECT_EQ(config.roots, std::vector<std::string>{"~/projects"});
  EXPECT_EQ(config.mode, DiscoveryMode::All);
  const ErrorCase cases[] = {
      {R"([["~/projects"], 2])", "invalid length 2, expected struct DiscoveryConfig with 4 elements"},
      {R"({"roots": [], "depth": 4294967295, "mode": {"both": null}, "hidden": []})", ""},
      {R"({"roots": [], "depth": 2.0, "mode": "all", "hidden": []})", "invalid type: floating point `2.0`, expected u32"},
      {R"({"roots": [], "depth": -1, "mode": "all", "hidden": []})", "invalid value: integer `-1`, expected u32"},
      {R"({"roots": [], "depth": 1, "mode": "Both", "hidden": []})", "unknown variant `Both`, expected one of `curated`, `both`, `all`"},
  };
  // Both routes must give the same message for each of these. An unknown mode is an error that
  // lists the allowed words, in contrast to runner states, which fall back to Other. The form
  // {"both": null} is accepted like the plain word.
  for (const auto& c : cases) {
    EXPECT_EQ(text_error<DiscoveryConfig>(c.text), c.error) << c.text;
    EXPECT_EQ(value_error<DiscoveryConfig>(c.text), c.error) << c.text;
  }
  // A mode object needs exactly a known key with a null value, so a payload of 1 and an empty
  // object both fail.
  for (const char* refused : {R"({"roots": [], "depth": 1, "mode": {"both": 1}, "hidden": []})",
                              R"({"roots": [], "depth": 1, "mode": {}, "hidden": []})"}) {
    EXPECT_NE(text_error<DiscoveryConfig>(refused), "") << refused;
  }
  const char* twice = R"({"roots": ["a"], "roots": ["b"], "depth": 1, "mode": "all", "hidden": []})";
  EXPECT_EQ(text_error<DiscoveryConfig>(twice), "duplicate field `roots`");
  EXPECT_EQ(DiscoveryConfig::from_value(*json::parse(twice))->roots, std::vector<std::string>{"b"});
  EXPECT_EQ(value_error<DiscoveryConfig>(R"([[], 1, "all", [], 5])"), "invalid length 5, expected fewer elements in array");

  // A root is sound only if its status is "ok" and its list is complete. This one is truncated and
  // has no detail, so the problem text is built from the path.
  auto root = json::from_text<DiscoveryRoot>(R"({"path": "/w", "status": "ok", "truncated": true, "repositories": 3})");
  ASSERT_TRUE(root.ok()) << root.error().message;
  EXPECT_FALSE(root->is_sound());
  EXPECT_EQ(root->problem_text(), "/w: the list may be incomplete.");
  EXPECT_FALSE(json::from_text<DiscoveryRoot>(R"({"path": "/w", "status": "ok", "repositories": 3})").ok());
  EXPECT_FALSE(json::from_text<DiscoveryRoot>(R"({"path": "/w", "status": "ok", "truncated": false})").ok());
  auto sound = json::from_text<DiscoveryRoot>(
      R"({"path": "/w", "realPath": null, "status": "ok", "detail": null, "truncated": false, "repositories": 0})");
  ASSERT_TRUE(sound.ok()) << sound.error().message;
  EXPECT_TRUE(sound->is_sound());
  EXPECT_FALSE(sound->real_path || sound->detail);
  // The status is case-sensitive as well, so "OK" is not sound. Where a detail exists, it serves
  // as the problem text.
  auto capital = json::from_text<DiscoveryRoot>(
      R"({"path": "/w", "status": "OK", "detail": "Permission denied", "truncated": false, "repositories": 0})");
  ASSERT_TRUE(capital.ok());
  EXPECT_FALSE(capital->is_sound());
  EXPECT_EQ(capital->problem_text(), "Permission denied");
  // "Branch" with a capital is skipped as unknown, so its number causes no error and the
  // worktree's branch stays empty.
  auto repo = json::from_text<DiscoveredRepository>(
      R"({"name": "n", "path": "p", "root": "r", "hidden": true, "worktrees": [{"path": "w", "Branch": 1}], "x": [1]})");
  ASSERT_TRUE(repo.ok()) << repo.error().message;
  EXPECT_FALSE(repo->branch || repo->space_id || repo->worktrees[0].branch);
  EXPECT_FALSE(json::from_text<DiscoveredRepository>(R"({"name": "n", "path": "p", "root": "r", "worktrees": []})").ok());
  EXPECT_EQ(error_of(DiscoveryListing::from_json(R"({"roots": [], "repositories": []})")), "missing field `config`");
  EXPECT_FALSE(json::from_text<DiscoveredRepository>(
                   R"({"name": "n", "path": "p", "root": "r", "hidden": false, "worktrees": null})")
                   .ok());

  // The edited text is split into lines, trimmed and stripped of blank ones before the comparison.
  // Here that leaves the saved list, so nothing is returned. Order counts: the same two roots
  // swapped are a change, and the new list comes back in its new order.
  EXPECT_FALSE(changed_discovery_roots("  ~/a \n\n~/b\n", {"~/a", "~/b"}));
  EXPECT_EQ(*changed_discovery_roots("~/b\n~/a", {"~/a", "~/b"}), (std::vector<std::string>{"~/b", "~/a"}));
}

}  // namespace
