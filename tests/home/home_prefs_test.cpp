// home.json and the launch choice: what a stored file restores, how a stored pick is made to fit
// the hub's options, the options a start sends, and the composer's small text rules.
#include <array>
#include <cstdio>
#include <gtest/gtest.h>

#include <fstream>

#include "../support/test_files.h"
#include "json/json.h"
#include "state/home/prefs.h"
#include "state/prompt_checks.h"

namespace {

using home::AgentPick;
using home::HomePrefs;
using Opt = std::optional<std::string>;

// The three tools differ on purpose, and the tests lean on the gaps: claude has a fixed model
// list, efforts, a chat offer and a seat; codex takes a free model name but has no efforts or
// chat; gone is not available. The caveman state stays unset, which the resolve cases read as not
// reported.
api::AgentOptionsCatalog catalog() {
  api::AgentOptionsCatalog c;
  api::AgentProviderOption claude;
  claude.tool = "claude", claude.name = "Claude Code", claude.available = true;
  claude.models = {{"m1", "Model One"}};
  claude.efforts = {"low", "xhigh"};
  claude.chat = api::ChatOffer{};
  api::AgentProviderOption codex;
  codex.tool = "codex", codex.name = "Codex", codex.available = true;
  codex.model_input = "free";
  api::AgentProviderOption gone;
  gone.tool = "gone", gone.name = "Gone", gone.available = false;
  c.providers = {claude, codex, gone};
  api::SeatAccount work;
  work.tool = "claude", work.seat = "claude:work", work.email = "dev@example.com";
  c.seats = {work};
  c.default_tool = "claude";
  return c;
}

// An unset `follows` differs from false: it stands for a file without that key, and such a pick
// counts as following the default.
AgentPick pick(std::string tool, std::optional<bool> follows = false) {
  AgentPick p;
  p.tool = std::move(tool);
  p.follows_default = follows;
  return p;
}

// Resolves first, so a value the catalog does not offer is dropped before the options are built.
// "none" stands for an empty optional: nothing to send.
std::string options_text(const AgentPick& p, const api::AgentOptionsCatalog& c) {
  auto o = AgentPick::launch_options(AgentPick::resolve(p, c), c);
  return o ? json::to_text(*o) : "none";
}

TEST(HomePrefs, ReadsPartialFilesAndRefusesBrokenOnes) {
  TempFolder dir{"home-prefs"};
  const auto path = dir / "a.home.json";
  // The stream is a temporary that closes at the end of its statement, so the text is on disk
  // before `load` reads it. Each call overwrites the file of the one before.
  auto load = [&](const std::string& text) {
    std::ofstream(path) << text;
    return HomePrefs::load(path);
  };
  HomePrefs only_draft = load(R"({"draft": "  fix the build\n"})");
  EXPECT_EQ(only_draft.draft, "  fix the build\n");  // kept as typed
  EXPECT_FALSE(only_draft.target);
  EXPECT_TRUE(only_draft.attachments.empty());
  EXPECT_FALSE(only_draft.background);
  EXPECT_FALSE(only_draft.agent);

  HomePrefs tool_only = load(R"({"agent": {"tool": "codex"}})");
  ASSERT_TRUE(tool_only.agent);
  EXPECT_EQ(tool_only.agent->tool, "codex");
  // This checks that the optional holds no value, not that it holds false; `follows()` then takes
  // the missing value as true.
  EXPECT_FALSE(tool_only.agent->follows_default);
  EXPECT_TRUE(tool_only.agent->follows());

  // The array gives its values by position, in the order the keys are written: target, draft,
  // attachments, background, agent.
  EXPECT_EQ(load(R"(["s1", "hi", [], true, null])").target, Opt("s1"));  // the array form
  // One fault costs the whole file, not just its key: in the fourth text the draft "a" is
  // readable, yet the words after the object still bring back the defaults.
  for (const char* broken : {R"({"draft": null})", R"({"draft": "a", "draft": "b"})", R"({"background": 1})", R"({"draft": "a"} x)",
                             R"({"agent": {"tool": null}})"})
    EXPECT_EQ(load(broken), HomePrefs{}) << broken;
}

TEST(HomePrefs, WritesEveryKeyInOrderThroughATemporaryFile) {
  TempFolder dir{"home-prefs"};
  // Nothing here creates "nested", so `save` has to make the folder itself.
  const auto path = dir / "nested" / "a.home.json";
  HomePrefs p;
  p.draft = "x";
  // The unset value must be written as null and read back as unset, or the round trip below would
  // not compare equal.
  p.agent = pick("codex", std::nullopt);
  HomePrefs::save(p, path);
  std::ifstream in(path);
  // Stream iterators keep all whitespace, so the comparison covers the indentation and the lack of
  // a newline at the end.
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text,
            "{\n  \"target\": null,\n  \"draft\": \"x\",\n  \"attachments\": [],\n  \"background\": false,\n  \"agent\": {\n"
            "    \"tool\": \"codex\",\n    \"seat\": null,\n    \"model\": null,\n    \"effort\": null,\n    \"mode\": null,\n"
            "    \"caveman\": null,\n    \"follows_default\": null\n  }\n}");
  EXPECT_FALSE(std::filesystem::exists(dir / "nested" / "a.home.json.tmp"));
  EXPECT_EQ(HomePrefs::load(path), p);
  // The folder for pasted files sits beside the preferences file, with ".pasted" in place of
  // ".json".
  EXPECT_EQ(home::pasted_dir(path), dir / "nested" / "a.home.pasted");
}

TEST(AgentPickResolve, FallsBackAndDropsWhatTheHubNoLongerOffers) {
  const auto c = catalog();
  EXPECT_EQ(AgentPick::resolve(std::nullopt, c), pick("claude", true));
  EXPECT_EQ(AgentPick::resolve(pick("codex"), c).tool, "codex");      // not following: its own tool
  EXPECT_EQ(AgentPick::resolve(pick("gone"), c), pick("claude", true));  // not installed: the default
  // With `follows_default` unset the pick follows the hub: codex gives way to claude, and the seat
  // goes too, although the catalog lists it for claude.
  AgentPick follows = pick("codex", std::nullopt);
  follows.seat = "claude:work";  // a seat of another tool than the default's
  EXPECT_EQ(AgentPick::resolve(follows, c), pick("claude", true));

  // `caveman_stated` changes the catalog rather than the pick: it decides whether the hub reports
  // a caveman setting for that row.
  struct Case {
    const char* tool;
    Opt model, effort, mode, caveman;
    bool caveman_stated;
    AgentPick want;
  };
  AgentPick claude_m1 = pick("claude");
  claude_m1.model = "m1";
  AgentPick codex_free = pick("codex");
  codex_free.model = "deepseek/chat";
  AgentPick claude_chat_ultra = pick("claude");
  claude_chat_ultra.mode = "chat", claude_chat_ultra.caveman = "ultracave", claude_chat_ultra.effort = "xhigh";
  // A value that does not fit is dropped alone and the tool stays. In the fifth row codex offers
  // neither efforts nor chat, so "low" and "chat" both go and a plain codex pick is left.
  const Case cases[] = {
      {"claude", "m1", {}, {}, {}, false, claude_m1},
      {"claude", "m9", {}, {}, {}, false, pick("claude")},          // not listed
      {"codex", "deepseek/chat", {}, {}, {}, false, codex_free},    // free input, a valid name
      {"codex", "has space", {}, {}, {}, false, pick("codex")},
      {"codex", {}, "low", "chat", {}, false, pick("codex")},        // no efforts, no chat offer
      {"claude", {}, "xhigh", "chat", "ultracave", true, claude_chat_ultra},
      {"claude", {}, {}, {}, "ultracave", false, pick("claude")},    // the hub reports no caveman
  };
  for (const auto& k : cases) {
    // A fresh copy for each row: the last one needs caveman unreported, and the row before it sets
    // the state.
    auto cat = c;
    // Even Off is enough for "ultracave" to be kept: what counts is that the hub reports a state.
    if (k.caveman_stated) cat.caveman.state = api::CavemanSetting::State::Off;
    AgentPick in = pick(k.tool);
    in.model = k.model, in.effort = k.effort, in.mode = k.mode, in.caveman = k.caveman;
    EXPECT_EQ(AgentPick::resolve(in, cat), k.want) << k.tool << " " << k.model.value_or("-");
  }
}

TEST(AgentPickResolve, LaunchOptionsHoldOnlyWhatDiffersFromTheDefault) {
  const auto c = catalog();
  EXPECT_EQ(options_text(pick("claude"), c), "none");
  // A tool other than the default, picked without a seat, is sent as its own name under "seat";
  // claude, being the default, is left out.
  EXPECT_EQ(options_text(pick("codex"), c), R"({"seat":"codex"})");
  AgentPick chat = pick("claude");
  chat.mode = "chat";
  EXPECT_EQ(options_text(chat, c), R"({"mode":"chat"})");
  AgentPick full = pick("claude");
  full.seat = "claude:work", full.model = "m1", full.effort = "low", full.mode = "chat";
  EXPECT_EQ(options_text(full, c), R"({"seat":"claude:work","model":"m1","effort":"low","mode":"chat"})");
}

TEST(HomeText, GreetingClockOutput) {
  struct Case {
    const char* out;
    std::uint32_t hour;
    const char* date;
  };
  // The first bar splits hour from date, so "10|a|b" keeps "a|b". An unreadable hour becomes 12
  // and the date is kept, but without a bar both are lost: "7" gives 12 and no date.
  for (const Case& k : {Case{"07|Monday, June 3\n", 7, "Monday, June 3"}, Case{"7", 12, ""}, Case{"x|Monday", 12, "Monday"},
                        Case{"+9|Sunday", 9, "Sunday"}, Case{"", 12, ""}, Case{"10|a|b", 10, "a|b"}, Case{" 9|x", 9, "x"}}) {
    EXPECT_EQ(home::parse_greeting(k.out), (home::Greeting{k.hour, k.date})) << k.out;
  }
  // The hours sit on both sides of each change: 4 and 5, 11 and 12, 17 and 18.
  for (auto [hour, text] : {std::pair{4u, "Good night"}, {5u, "Good morning"}, {11u, "Good morning"}, {12u, "Good afternoon"},
                            {17u, "Good afternoon"}, {18u, "Good evening"}})
    EXPECT_EQ(home::greeting_text(hour), text) << hour;
}

// The clock read in the process says what `date` says, in the same form (the test's minute may
// turn between the two reads: then the two are read again).
TEST(HomeText, GreetingClockMatchesTheDateCommand) {
  // If the command cannot be run the result is empty, which the assertion below catches before the
  // comparison.
  auto date_output = [] {
    std::string out;
    if (FILE* p = ::popen("date '+%H|%A, %B %-d'", "r")) {
      std::array<char, 256> buf{};
      for (std::size_t n; (n = std::fread(buf.data(), 1, buf.size(), p)) > 0;) out.append(buf.data(), n);
      ::pclose(p);
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  };
  std::string ours, theirs;
  for (int attempt = 0; attempt < 3; ++attempt) {
    ours = home::greeting_clock_text();
    theirs = date_output();
    // Equal readings before and after `date` mean that hour and day held while it ran, so `theirs`
    // can be compared with `ours`.
    if (ours == home::greeting_clock_text()) break;
  }
  ASSERT_FALSE(theirs.empty());
  EXPECT_EQ(ours, theirs);
  EXPECT_EQ(home::greeting_time(), home::parse_greeting(theirs));
}

TEST(HomeText, CopiedFilesAllOrNothing) {
  TempFolder dir{"home-copied"};
  const std::string spaced = (dir / "my notes.txt").string();
  std::ofstream(spaced) << "x";
  const std::string plain = (dir / "b.txt").string();
  std::ofstream(plain) << "y";
  // Escapes spaces alone, which is what the name "my notes.txt" needs.
  auto uri = [](const std::string& p) {
    std::string out = "file://";
    for (char c : p) out += c == ' ' ? std::string("%20") : std::string(1, c);
    return out;
  };
  // The leading "copy" line names the action and is skipped, not taken for a path.
  EXPECT_EQ(home::copied_file_paths("copy\n" + uri(spaced) + "\n"), (std::vector<std::string>{spaced}));
  EXPECT_EQ(home::copied_file_paths("file://localhost" + plain), (std::vector<std::string>{plain}));
  // The first file exists, but one missing path refuses the whole list, so the text is not taken
  // as files in part.
  EXPECT_EQ(home::copied_file_paths(plain + "\n" + (dir / "missing").string()), std::nullopt);
  EXPECT_EQ(home::copied_file_paths("just some text"), std::nullopt);
  // Incomplete or non-hex escapes stay as typed. In the next check the byte FF is not valid UTF-8
  // and becomes the replacement character.
  EXPECT_EQ(home::percent_decode("a%2Fb%zz%4"), "a/b%zz%4");
  EXPECT_EQ(home::percent_decode("%FF"), "\uFFFD");
}

TEST(HomeText, NamesSizesAndLabels) {
  EXPECT_TRUE(start_completion::is_image_path("/up/SHOT.PNG"));  // the uploads' split, any case
  EXPECT_FALSE(start_completion::is_image_path("notes.txt"));
  struct Case {
    const char* path;
    bool image;
    const char* label;
  };
  // Unlike `is_image_path`, the image flag depends on case: "shot.PNG" is no image here, though
  // its label is the same. The dot that starts ".profile" begins no extension, so the label is
  // "File".
  for (const Case& k : {Case{"/a/shot.png", true, "PNG"}, Case{"/a/shot.svg", true, "SVG"}, Case{"/a/shot.PNG", false, "PNG"},
                        Case{"/a/shot.tiff", false, "TIFF"}, Case{"/a/README", false, "File"}, Case{"/a/.profile", false, "File"}}) {
    auto info = home::chip_info(k.path);
    EXPECT_EQ(info.image, k.image) << k.path;
    EXPECT_EQ(info.label, k.label) << k.path;
  }
  // Units step at 1024. Kilobytes are rounded to whole numbers, 1536 / 1024 = 1.5 giving "2 KB",
  // while megabytes keep one decimal.
  EXPECT_EQ(home::size_text(1023), "1023 B");
  EXPECT_EQ(home::size_text(1536), "2 KB");
  EXPECT_EQ(home::size_text(3000), "3 KB");
  EXPECT_EQ(home::size_text(1048576), "1.0 MB");
  EXPECT_EQ(home::pasted_image_extension("image/jpeg"), std::optional<std::string_view>("jpg"));
  EXPECT_EQ(home::pasted_image_extension("text/plain"), std::nullopt);
}

TEST(HomeText, OnlyPastedImagesAreDeleted) {
  TempFolder dir{"home-pasted"};
  const auto pasted = dir / "a.home.pasted";
  std::filesystem::create_directories(pasted);
  std::ofstream(pasted / "pasted-1.png") << "x";
  // This file lies next to the pasted folder, not in it, and stands for a user's own picture,
  // which removing an attachment must leave on disk.
  std::ofstream(dir / "mine.png") << "y";
  home::remove_if_pasted(pasted / "pasted-1.png", pasted);
  home::remove_if_pasted(dir / "mine.png", pasted);
  EXPECT_FALSE(std::filesystem::exists(pasted / "pasted-1.png"));
  EXPECT_TRUE(std::filesystem::exists(dir / "mine.png"));
}

}  // namespace
