// The one store of a keyed state file: every writer's key merged into what the file holds,
// written off the main thread, read back whole by the next start.
#include "state/keyed_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/child_process.h"
#include "../support/test_files.h"
#include "base/state_files.h"
#include "gui/test_platform.h"
#include "json/json.h"

namespace {

TEST(KeyedFile, EveryWritersKeySurvivesAndBadFilesStartEmpty) {
  TempFolder dir("keyed-file");
  const auto path = dir / "a.sections.json";
  write_text(path, R"({"listing": true, "size": 3})");
  {
    gui::TestApp t;
    auto first = state::KeyedFile::open(t.app(), path);
    auto second = state::KeyedFile::open(t.app(), path);
    EXPECT_EQ(first, second);  // one store per file in an application
    EXPECT_EQ(first->flag("listing"), true);
    EXPECT_EQ(first->flag("size"), std::nullopt);  // not a flag, but kept
    int told = 0;
    auto seen = t.app().observe_global<state::KeyedFiles>([&](gui::App&) { ++told; });
    first->set_flag("zeta", false, t.app());
    second->set_flag("alpha", true, t.app());
    second->set_flag("alpha", true, t.app());  // no change: nothing written, nobody told
    t.run_until_parked();
    EXPECT_EQ(told, 2);
    EXPECT_EQ(read_text(path), "{\n  \"alpha\": true,\n  \"listing\": true,\n  \"size\": 3,\n  \"zeta\": false\n}");
    EXPECT_FALSE(std::filesystem::exists(dir / "a.sections.json.tmp"));
  }
  gui::TestApp restarted;
  EXPECT_EQ(state::KeyedFile::open(restarted.app(), path)->flags(),
            (std::map<std::string, bool>{{"alpha", true}, {"listing", true}, {"zeta", false}}));

  for (const char* text : {"[true]", "{\"a\": tru"}) {
    write_text(path, text);
    EXPECT_TRUE(state::KeyedFile(path).flags().empty()) << text;
  }
}

// Two processes of one app id share sections.json: each sets its own keys over many writes while
// both read the file; every read is one whole JSON object and every key of both survives.
TEST(KeyedFile, TwoProcessesKeepEachOthersKeysAndNeverSeeAMixedFile) {
  TempFolder dir("keyed-file-two");
  const auto path = dir / "sections.json";
  constexpr int kRounds = 40;
  constexpr int kKeys = 12;
  auto writer = [&](const std::string& prefix) {
    return [&path, prefix] {
      gui::TestApp t;
      auto file = state::KeyedFile::open(t.app(), path);
      bool whole = true;
      for (int round = 0; round < kRounds; ++round) {
        for (int k = 0; k < kKeys; ++k) file->set(prefix + std::to_string(k), json::Value(round), t.app());
        t.run_until_parked();
        if (auto now = state::read_file(path); now.status == state::ReadStatus::Ok)
          whole = whole && static_cast<bool>(json::parse(now.text));
      }
      return whole;
    };
  };
  pid_t a = start_child(writer("a."));
  pid_t b = start_child(writer("b."));
  int mixed = 0;
  for (int i = 0; i < 2000; ++i)
    if (auto now = state::read_file(path); now.status == state::ReadStatus::Ok && !json::parse(now.text)) ++mixed;
  EXPECT_TRUE(child_succeeded(a));
  EXPECT_TRUE(child_succeeded(b));
  EXPECT_EQ(mixed, 0);

  gui::TestApp next_start;
  auto file = state::KeyedFile::open(next_start.app(), path);
  for (const char* prefix : {"a.", "b."})
    for (int k = 0; k < kKeys; ++k) {
      const json::Value* v = file->find(prefix + std::to_string(k));
      ASSERT_NE(v, nullptr) << prefix << k;
      EXPECT_EQ(*v, json::Value(kRounds - 1)) << prefix << k;
    }
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();  // no temporary left
}

// A file that does not parse is kept aside before the first write replaces it, the newest damage
// replacing an older copy; the log hears of it.
TEST(KeyedFile, ADamagedFileIsKeptAsideBeforeItIsReplaced) {
  TempFolder dir("keyed-file-damaged");
  const auto path = dir / "agents-view.json";
  std::vector<std::string> reports;
  static std::vector<std::string>* sink = nullptr;
  sink = &reports;
  state::set_damage_report([](std::string_view m) { sink->emplace_back(m); });
  for (const char* damage : {"{\"layout\": \"grid\", \"by", "\x01garbage"}) {
    write_text(path, damage);
    gui::TestApp t;
    auto file = state::KeyedFile::open(t.app(), path);
    EXPECT_EQ(file->find("layout"), nullptr);
    file->set("layout", json::Value("tree"), t.app());
    t.run_until_parked();
    EXPECT_EQ(read_text(dir / "agents-view.json.damaged"), damage);
    EXPECT_EQ(read_text(path), "{\n  \"layout\": \"tree\"\n}");
    file->set("layout", json::Value("free"), t.app());  // a whole file is not kept again
    t.run_until_parked();
    EXPECT_EQ(read_text(dir / "agents-view.json.damaged"), damage);
  }
  state::set_damage_report(nullptr);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_NE(reports[0].find("agents-view.json.damaged"), std::string::npos) << reports[0];
}

}  // namespace
