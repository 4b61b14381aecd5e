/*
 * Tests the pool's bookkeeping on plain string keys, without views, and the stored font size. The
 * pool part touches keys in order and checks which ones retain() gives back as evicted and which
 * stay. The font part points the state folder at a temporary one, writes good and bad files and
 * loads them, then checks the zoom steps.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "state/terminal/pool.h"
#include "state/terminal/prefs.h"

using terminal_pool::PoolKeys;

namespace {
// `to` is left out: keys(0, 3) gives k0, k1 and k2.
std::vector<std::string> keys(int from, int to) {
  std::vector<std::string> v;
  for (int i = from; i < to; ++i) v.push_back("k" + std::to_string(i));
  return v;
}
}  // namespace

TEST(TerminalPoolKeys, EvictsLeastRecentBeyondLimit) {
  PoolKeys p;
  for (auto& k : keys(0, 9)) p.touch(k);
  // Nine keys against a limit of eight: only k0, touched longest ago, goes.
  EXPECT_EQ(p.retain({}), std::vector<std::string>{"k0"});
  EXPECT_EQ(p.order.size(), 8u);

  // Ten wanted: none of them goes, every unwanted key does.
  PoolKeys q;
  for (auto& k : keys(0, 3)) q.touch(k);
  auto evicted = q.retain(keys(10, 20));
  EXPECT_EQ(evicted, keys(0, 3));
  EXPECT_EQ(q.order, keys(10, 20));

  // A key given twice counts twice for the bound: two wanted entries keep two keys.
  PoolKeys r;
  r.limit = 1;
  for (auto& k : keys(0, 3)) r.touch(k);
  // The bound is the larger of the limit and the number of wanted entries, here 2. Of three keys
  // only k0 goes, and k1 stays although nobody wants it.
  EXPECT_EQ(r.retain({"k2", "k2"}), std::vector<std::string>{"k0"});
  EXPECT_EQ(r.order, (std::vector<std::string>{"k1", "k2"}));
  EXPECT_EQ(r.wanted, (std::vector<std::string>{"k2", "k2"}));
}

TEST(TerminalPrefs, LoadSaveAndSteps) {
  // The process id keeps test runs at the same time out of each other's folder.
  auto dir = std::filesystem::temp_directory_path() / ("cx-term-prefs-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  ::setenv("XDG_STATE_HOME", dir.c_str(), 1);
  auto write = [&](std::string_view text) {
    std::filesystem::create_directories(terminal_prefs::path().parent_path());
    std::ofstream(terminal_prefs::path()) << text;
  };
  EXPECT_EQ(terminal_prefs::load(), 11);  // missing
  // A size out of range (40), a string, a repeated key and text that is not JSON all fall back to
  // 11, while an unknown key is ignored. 6 is the smallest size and still valid.
  const std::pair<std::string_view, float> cases[] = {
      {R"({"font_points": 40})", 11}, {R"({"font_points": 6})", 6}, {R"({"font_points": 14, "x": 1})", 14},
      {R"({"font_points": "12"})", 11}, {R"({"font_points": 12, "font_points": 13})", 11}, {"nope", 11}, {"{}", 11},
  };
  for (auto [text, want] : cases) {
    SCOPED_TRACE(text);
    write(text);
    EXPECT_EQ(terminal_prefs::load(), want);
  }
  // A fractional size is stored as it is; only stepping rounds.
  terminal_prefs::save(13.5f);
  EXPECT_EQ(terminal_prefs::load(), 13.5f);
  std::filesystem::remove_all(dir);

  using terminal_prefs::Step;
  // The size is rounded first and then moved by one: 11.4 becomes 11, then 12, while 11.5 becomes
  // 12, then 13 or 11.
  EXPECT_EQ(terminal_prefs::stepped(11.4f, Step::In), 12);
  EXPECT_EQ(terminal_prefs::stepped(11.5f, Step::In), 13);
  EXPECT_EQ(terminal_prefs::stepped(11.5f, Step::Out), 11);
  // Steps stop at 36 and at 6.
  EXPECT_EQ(terminal_prefs::stepped(36, Step::In), 36);
  EXPECT_EQ(terminal_prefs::stepped(6, Step::Out), 6);
  EXPECT_EQ(terminal_prefs::stepped(20, Step::Reset), 11);
}
