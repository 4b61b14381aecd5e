// filters.json: lenient about what is missing, a wrong field costing only itself, and each save
// keeps the other kinds' records as they are on disk, in this process or another.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "base/state_files.h"
#include "gui/test_platform.h"
#include "state/listing/filters.h"
#include "../support/child_process.h"
#include "../support/test_files.h"

namespace {

using namespace listing;

// One put through a fresh application's store, as a page of `kind` does, written before return.
void save(const std::filesystem::path& path, const AgentFilter& agents, const PullFilter& pulls,
          const ProcessFilter& processes, ListingKind kind) {
  gui::TestApp t;
  listing_filters::Store::open(t.app(), path)->put(kind, agents, pulls, processes, t.app());
  t.run_until_parked();
}

// The file sits in the state folder under the app id, so two app ids keep their filters apart;
// an empty id is an id of its own, and one that is not UTF-8 counts as none, as it does for the
// single-instance check.
TEST(ListingFilters, TheFileIsNamedAfterTheAppId) {
  TempFolder dir("filters-app-id");
  EnvScope state("XDG_STATE_HOME", dir.path().string());
  for (const auto& [id, file] : std::vector<std::pair<std::optional<std::string>, std::string>>{
           {std::nullopt, "corvex-desktop.filters.json"},
           {"work", "work.filters.json"},
           {"", ".filters.json"},
           {"w\xff\xfe", "corvex-desktop.filters.json"}}) {
    EnvScope app("CX_APP_ID", id);
    EXPECT_EQ(listing_filters::file_path(), dir / "corvex" / file) << id.value_or("(unset)");
  }
}

TEST(ListingFilters, NoFileGivesDefaultsAndTheFirstSaveWritesAllThree) {
  TempFolder dir("filters-none");
  auto path = dir / "nested/corvex-desktop.filters.json";
  EXPECT_EQ(listing_filters::load(path), ListingFilters{});
  AgentFilter agents;
  agents.query = "fix";
  agents.state = "working";
  save(path, agents, PullFilter{.query = "ignored"}, ProcessFilter{}, ListingKind::Agents);
  EXPECT_EQ(read_text(path),
            "{\n"
            "  \"processes\": {\n"
            "    \"query\": \"\",\n"
            "    \"kind\": null,\n"
            "    \"top_id\": null,\n"
            "    \"only_running\": false\n"
            "  },\n"
            "  \"agents\": {\n"
            "    \"query\": \"fix\",\n"
            "    \"state\": \"working\",\n"
            "    \"workspace_id\": null,\n"
            "    \"space_id\": null,\n"
            "    \"provider\": null,\n"
            "    \"with_pr\": false\n"
            "  },\n"
            "  \"pulls\": {\n"
            "    \"query\": \"\",\n"
            "    \"state\": null,\n"
            "    \"space_id\": null,\n"
            "    \"author\": null,\n"
            "    \"mine\": false,\n"
            "    \"with_agents\": false\n"
            "  }\n"
            "}");
}

TEST(ListingFilters, ReadingTable) {
  struct Case {
    const char* name;
    const char* text;
    ListingFilters want;
  };
  ListingFilters mine;
  mine.pulls.mine = true;
  ListingFilters running;
  running.processes.only_running = true;
  running.processes.query = "vite";
  ListingFilters agents_array;
  agents_array.agents.query = "q";
  agents_array.agents.state = "idle";
  ListingFilters half_good;
  half_good.agents.query = "kept";
  half_good.pulls.mine = true;
  ListingFilters newer_build;  // a field of another type in a newer build's file
  newer_build.agents.query = "q";
  newer_build.agents.provider = "codex";
  newer_build.processes.query = "npm";
  ListingFilters unknown_state;
  unknown_state.agents.state = "sleeping";  // kept as text; no state applies
  const Case cases[] = {
      {"only pulls.mine", R"({"pulls":{"mine":true}})", mine},
      {"unknown members skipped", R"({"extra":[1,2],"processes":{"only_running":true,"query":"vite","colour":"red"}})", running},
      {"capitalised kind is no kind", R"({"processes":{"kind":"Servers"}})", ListingFilters{}},
      {"array form, trailing defaults", R"({"agents":["q","idle"]})", agents_array},
      {"unknown agent state kept", R"({"agents":{"state":"sleeping"}})", unknown_state},
      {"state of the wrong type: only it ignored", R"({"agents":{"query":"kept"},"pulls":{"state":3,"mine":true}})", half_good},
      {"one wrong field keeps the others and the other records",
       R"({"agents":{"query":"q","with_pr":{"min":1},"provider":"codex"},"processes":{"query":"npm"}})", newer_build},
      {"null query", R"({"agents":{"query":null}})", ListingFilters{}},
      {"switch as text", R"({"pulls":{"mine":"yes"}})", ListingFilters{}},
      {"member twice", R"({"pulls":{"mine":true,"mine":false}})", ListingFilters{}},
      {"trailing text", R"({"pulls":{}} x)", ListingFilters{}},
      {"not JSON", "{", ListingFilters{}},
  };
  TempFolder dir("filters-read");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_text(dir / "f.json", c.text);
    EXPECT_EQ(listing_filters::load(dir / "f.json"), c.want);
  }
  write_text(dir / "k.json", R"({"processes":{"kind":"containers","top_id":"s-web"}})");
  auto k = listing_filters::load(dir / "k.json");
  EXPECT_EQ(k.processes.kind, ProcessKindFilter::Containers);
  EXPECT_EQ(k.processes.top_id, std::optional<std::string>("s-web"));
}

TEST(ListingFilters, ASaveKeepsTheOtherKindsFromTheFileAndDropsUnknownMembers) {
  TempFolder dir("filters-merge");
  auto path = dir / "f.json";
  write_text(path, R"({"agents":{"query":"from disk","provider":"codex","odd":1},"pulls":{"author":"ana"},"top":true})");
  ProcessFilter processes;
  processes.query = "npm";
  save(path, AgentFilter{.query = "page copy"}, PullFilter{}, processes, ListingKind::Processes);
  auto back = listing_filters::load(path);
  EXPECT_EQ(back.processes.query, "npm");
  EXPECT_EQ(back.agents.query, "from disk");
  EXPECT_EQ(back.agents.provider, std::optional<std::string>("codex"));
  EXPECT_EQ(back.pulls.author, std::optional<std::string>("ana"));
  EXPECT_EQ(read_text(path).find("odd"), std::string::npos);
  EXPECT_EQ(read_text(path).find("\"top\""), std::string::npos);
  // An unreadable file is replaced by a whole one.
  write_text(path, R"({"pulls":{"state":7}})");
  save(path, AgentFilter{}, PullFilter{.state = "open"}, ProcessFilter{}, ListingKind::PullRequests);
  EXPECT_EQ(listing_filters::load(path).pulls.state, std::optional<std::string>("open"));
}

// Two processes saving their own kinds over and over: each save reads the file again under the
// lock, so at the end both kinds' newest records are there.
TEST(ListingFilters, TwoProcessesKeepEachOthersRecords) {
  TempFolder dir("filters-two");
  auto path = dir / "f.json";
  auto typing = [&path](ListingKind kind) {
    return [&path, kind] {
      gui::TestApp t;
      auto store = listing_filters::Store::open(t.app(), path);
      for (int i = 0; i < 60; ++i) {
        std::string q = "q" + std::to_string(i);
        store->put(kind, AgentFilter{.query = q}, PullFilter{.query = q}, ProcessFilter{}, t.app());
        t.run_until_parked();
      }
      return true;
    };
  };
  pid_t agents = start_child(typing(ListingKind::Agents));
  pid_t pulls = start_child(typing(ListingKind::PullRequests));
  EXPECT_TRUE(child_succeeded(agents));
  EXPECT_TRUE(child_succeeded(pulls));
  auto back = listing_filters::load(path);
  EXPECT_EQ(back.agents.query, "q59");
  EXPECT_EQ(back.pulls.query, "q59");
}

TEST(ListingFilters, AFailedSaveIsQuiet) {
  TempFolder dir("filters-fail");
  write_text(dir / "blocker", "a file where a folder would be");
  save(dir / "blocker/f.json", AgentFilter{}, PullFilter{}, ProcessFilter{}, ListingKind::Agents);
  EXPECT_FALSE(std::filesystem::exists(dir / "blocker/f.json"));
}

// Pages of two kinds typing in turn: the writes run off the main thread, and the file ends with
// the newest text, holding both kinds' records.
TEST(ListingFilters, KeystrokesOfTwoKindsEndWithTheNewestText) {
  TempFolder dir("filters-order");
  auto path = dir / "f.json";
  {
    gui::TestApp t;
    auto store = listing_filters::Store::open(t.app(), path);
    EXPECT_EQ(store, listing_filters::Store::open(t.app(), path));
    std::string typed;
    for (char c : std::string("deploy")) {
      typed += c;
      store->put(ListingKind::Agents, AgentFilter{.query = typed}, PullFilter{}, ProcessFilter{}, t.app());
      store->put(ListingKind::PullRequests, AgentFilter{}, PullFilter{.query = "#" + typed}, ProcessFilter{}, t.app());
    }
    t.run_until_parked();
  }
  auto back = listing_filters::load(path);
  EXPECT_EQ(back.agents.query, "deploy");
  EXPECT_EQ(back.pulls.query, "#deploy");
}

// A save held up by a slow disk (the write's flush can take long) must not hold up the next
// keystroke on the main thread; the file still ends with the newest text.
TEST(ListingFilters, AKeystrokeDoesNotWaitForASaveBeingWritten) {
  TempFolder dir("filters-slow");
  auto path = dir / "f.json";
  static std::atomic<bool> writing{false}, release{false};
  writing = false;
  release = false;
  state::testing::set_temporary_hook([](const std::filesystem::path&) {
    writing = true;
    for (int i = 0; i < 300 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  });
  {
    gui::TestApp t;
    auto store = listing_filters::Store::open(t.app(), path);
    store->put(ListingKind::Agents, AgentFilter{.query = "d"}, PullFilter{}, ProcessFilter{}, t.app());
    for (int i = 0; i < 300 && !writing; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(writing);
    const auto before = std::chrono::steady_clock::now();
    store->put(ListingKind::Agents, AgentFilter{.query = "de"}, PullFilter{}, ProcessFilter{}, t.app());
    EXPECT_EQ(store->filters().agents.query, "de");
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500));
    // A page set up meanwhile reads this program's newest text, not the file's older one.
    store->refresh();
    EXPECT_EQ(store->filters().agents.query, "de");
    release = true;
    t.run_until_parked();
  }
  state::testing::set_temporary_hook(nullptr);
  EXPECT_EQ(listing_filters::load(path).agents.query, "de");
}

}  // namespace
