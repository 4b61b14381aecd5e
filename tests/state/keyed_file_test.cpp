// The one store of a keyed state file: every writer's key merged into what the file holds,
// written off the main thread, read back whole by the next start.
#include "state/keyed_file.h"

#include <gtest/gtest.h>

#include "../support/test_files.h"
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

}  // namespace
