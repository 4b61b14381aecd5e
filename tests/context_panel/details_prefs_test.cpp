// The details preferences file: defaults, partial and broken files, the written form, toggles.
#include <gtest/gtest.h>

#include <cstdlib>

#include "../support/test_files.h"
#include "state/context_panel/details_prefs.h"

namespace {

using details_prefs::DetailsPrefs;
using details_prefs::DetailsSection;

TEST(DetailsPrefs, MissingFileGivesTheDefaults) {
  TempFolder dir("details-missing");
  DetailsPrefs p = details_prefs::load(dir / "none.details.json");
  // A missing file is not an error: the sections listed here start open, while Done and Quote
  // start folded.
  for (auto s : {DetailsSection::Summary, DetailsSection::Steps, DetailsSection::InProgress, DetailsSection::Todo, DetailsSection::Files})
    EXPECT_TRUE(p.is_open(s));
  EXPECT_FALSE(p.is_open(DetailsSection::Done));
  EXPECT_FALSE(p.is_open(DetailsSection::Quote));
  EXPECT_TRUE(p.library_closed.empty());
}

TEST(DetailsPrefs, ReadingRules) {
  TempFolder dir("details-read");
  struct Case {
    const char* text;
    DetailsPrefs want;
  };
  // Each expected value is the defaults with at most one change, so comparing whole records also
  // proves that keys absent from the file keep their defaults.
  DetailsPrefs done_open;
  done_open.done_open = true;
  DetailsPrefs closed;
  closed.library_closed = {"image", "commit"};
  const Case cases[] = {
      {R"({"done_open": true})", done_open},
      {R"({"done_open": true, "colour": "red"})", done_open},  // unknown keys are skipped
      {R"({"steps_open": "no", "done_open": true})", DetailsPrefs{}},  // a wrong type spoils the file
      {R"({"done_open": true, "done_open": true})", DetailsPrefs{}},  // so does a repeated key
      {R"({"done_open": true} x)", DetailsPrefs{}},
      {"\xff\xfe", DetailsPrefs{}},
      {R"({"library_closed": ["image", "commit"]})", closed},
  };
  for (const auto& c : cases) {
    write_text(dir / "p.json", c.text);
    EXPECT_EQ(details_prefs::load(dir / "p.json"), c.want) << c.text;
  }
}

TEST(DetailsPrefs, WritesEveryKeyInOrderAndDropsUnknownOnes) {
  TempFolder dir("details-write");
  write_text(dir / "p.json", R"({"colour": "red", "done_open": true})");
  // Loading skips colour, so saving over the same file cannot bring it back; done_open keeps its
  // value of true in the text below.
  DetailsPrefs p = details_prefs::load(dir / "p.json");
  details_prefs::save(p, dir / "p.json");
  EXPECT_EQ(read_text(dir / "p.json"),
            "{\n  \"summary_open\": true,\n  \"steps_open\": true,\n  \"in_progress_open\": true,\n  \"todo_open\": true,\n"
            "  \"done_open\": true,\n  \"files_open\": true,\n  \"quote_open\": false,\n  \"library_closed\": []\n}");
  // An empty list is written as [] on one line, a filled one with each entry on its own line.
  p.library_closed = {"image", "link"};
  details_prefs::save(p, dir / "sub" / "p.json");  // missing folders are made
  std::string text = read_text(dir / "sub" / "p.json");
  EXPECT_NE(text.find("\"library_closed\": [\n    \"image\",\n    \"link\"\n  ]\n}"), std::string::npos) << text;
  // No temporary file may stay beside the saved one.
  EXPECT_FALSE(std::filesystem::exists(dir / "sub" / "p.json.tmp"));
}

TEST(DetailsPrefs, ToggleKeyRemovesTheFirstOrAppends) {
  std::vector<std::string> list = {"a", "b", "c"};
  details_prefs::toggle_key(list, "b");
  EXPECT_EQ(list, (std::vector<std::string>{"a", "c"}));
  // b is gone from the list by now, so the same call appends it; toggling twice keeps the members
  // but not the order.
  details_prefs::toggle_key(list, "b");
  EXPECT_EQ(list, (std::vector<std::string>{"a", "c", "b"}));  // back, at the end
  details_prefs::toggle_key(list, "B");                         // case matters
  EXPECT_EQ(list.size(), 4u);
}

TEST(DetailsPrefs, PathFollowsTheAppIdAndAnUnwritableFolderIsSilent) {
  TempFolder dir("details-path");
  setenv("XDG_STATE_HOME", dir.path().c_str(), 1);
  setenv("CX_APP_ID", "work", 1);
  EXPECT_EQ(details_prefs::path(), dir / "corvex" / "work.details.json");
  // path() follows the environment from call to call, so dropping the id changes the file name at
  // once to the default one.
  unsetenv("CX_APP_ID");
  EXPECT_EQ(details_prefs::path().filename(), "corvex-desktop.details.json");
  std::filesystem::create_directories(dir / "ro");
  // Read and search permission without write: an ordinary user cannot create the file here.
  std::filesystem::permissions(dir / "ro", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  DetailsPrefs p;
  // Summary starts open, so one flip closes it. A save that fails must leave that change in
  // memory.
  p.flip(DetailsSection::Summary);
  details_prefs::save(p, dir / "ro" / "p.json");  // reports nothing
  EXPECT_FALSE(p.is_open(DetailsSection::Summary));
  // The environment is shared by the whole process; left set, it would point later calls of path()
  // into this test's temporary folder.
  unsetenv("XDG_STATE_HOME");
}

}  // namespace
