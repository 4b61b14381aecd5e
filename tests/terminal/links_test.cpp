/*
 * Checks how text on a terminal row becomes something to open: the URL around a given position,
 * file paths with an optional line and column, and file URLs turned into paths. Rows are UTF-32
 * strings, and `start` and `end` are indices into them with `end` one past the last character,
 * while the text handed back is UTF-8. The trimming and splitting helpers are also tested on their
 * own.
 */
#include <gtest/gtest.h>

#include "state/terminal/input.h"

using namespace terminal_input;

namespace {
std::u32string u(std::string_view s) {
  std::u32string out;
  for (unsigned char c : s) out += c;  // ASCII fixtures
  return out;
}
}  // namespace

TEST(TerminalLinks, Urls) {
  auto line = u("see https://x.org/a_(b)). now");
  auto m = url_at(line, 6);
  ASSERT_TRUE(m);
  // The ")" that closes "(b" belongs to the address; the second one has no partner and goes,
  // together with the full stop.
  EXPECT_EQ(m->text, "https://x.org/a_(b)");
  EXPECT_EQ(m->start, 4u);
  EXPECT_EQ(m->end, 4u + m->text.size());
  EXPECT_FALSE(url_at(line, 2));
  EXPECT_FALSE(url_at(line, m->end));

  // At least two characters must follow the scheme: "a" is too short, "ab" is enough.
  EXPECT_FALSE(url_at(u("https://"), 0));
  EXPECT_FALSE(url_at(u("http://a"), 0));
  EXPECT_TRUE(url_at(u("http://ab"), 0));
  // The address may begin in the middle of a word, here at index 1.
  EXPECT_TRUE(url_at(u("xhttp://host"), 1));
  EXPECT_FALSE(url_at(u("HTTP://host.org"), 1));
  EXPECT_EQ(url_at(u("<https://a.b/c>"), 3)->text, "https://a.b/c");
  // A first "http" that is no address does not hide a later one.
  EXPECT_EQ(url_at(u("httpx http://later.org"), 10)->text, "http://later.org");
}

TEST(TerminalLinks, TrimAndSplit) {
  // The full stop goes first, then the "}" that has no opening partner.
  EXPECT_EQ(trim_trailing(U"f(x){a}}."), U"f(x){a}");
  auto [p, l, c] = split_line_col(U"src/main.rs:12:5");
  EXPECT_EQ(p, U"src/main.rs");
  EXPECT_EQ(l, 12u);
  EXPECT_EQ(c, 5u);
  auto [p2, l2, c2] = split_line_col(U":3:x.rs:7:y");
  EXPECT_EQ(p2, U":3:x.rs");  // a colon at 0 does not count; ":x" is no suffix
  EXPECT_EQ(l2, 7u);
  EXPECT_FALSE(c2);
  auto [p3, l3, c3] = split_line_col(U"a.rs:99999999999");
  EXPECT_EQ(p3, U"a.rs");
  // The number does not fit, so there is no line, yet the suffix is still cut off the path.
  EXPECT_FALSE(l3);
  auto [p4, l4, c4] = split_line_col(U"a.rs:1a");
  EXPECT_EQ(p4, U"a.rs:1a");
  // "1a" is not a number, so the whole text stays the path.
  EXPECT_FALSE(l4);
}

TEST(TerminalLinks, PathLikeTable) {
  const std::pair<std::u32string_view, bool> cases[] = {
      {U"./", false}, {U"~/", false}, {U"./a", true}, {U"../..", false}, {U"~/x", true}, {U"/", false},
      {U"/x", true},  {U"//x", false}, {U"a/b", true}, {U"1/2", false},  {U"a//b", false}, {U"a,b/c", false},
      {U"@scope/pkg", true}, {U"a/b c", false},
  };
  for (auto [text, want] : cases) {
    SCOPED_TRACE(terminal_input::to_utf8(text));
    EXPECT_EQ(is_path_like(text), want);
  }
}

TEST(TerminalLinks, Candidates) {
  // Three candidates, not four: the path inside the https address is not offered. "--out=" and the
  // parentheses are left out, and so is the colon after "12:5".
  auto c = path_candidates(u("error at src/main.rs:12:5: here --out=a/b (x/y.c) https://h.org/src/a.rs"));
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0].path, "src/main.rs");
  EXPECT_EQ(c[0].line, 12u);
  EXPECT_EQ(c[0].column, 5u);
  EXPECT_EQ(c[0].start, 9u);
  // The range covers ":12:5" too, although `path` leaves it out.
  EXPECT_EQ(c[0].end, 9u + std::string("src/main.rs:12:5").size());
  EXPECT_EQ(c[1].path, "a/b");
  EXPECT_EQ(c[1].start, std::string("error at src/main.rs:12:5: here --out=").size());
  EXPECT_EQ(c[2].path, "x/y.c");
  EXPECT_EQ(c[2].start, std::string("error at src/main.rs:12:5: here --out=a/b (").size());
}

TEST(TerminalLinks, FileUrls) {
  EXPECT_EQ(file_url_path("file:///tmp/a%20b"), "/tmp/a b");
  // A malformed escape is kept as it stands, and "localhost" counts as no host; another host is
  // refused below.
  EXPECT_EQ(file_url_path("file://localhost/x%zz"), "/x%zz");
  EXPECT_FALSE(file_url_path("file://host/x"));
  EXPECT_FALSE(file_url_path("file://"));
  EXPECT_FALSE(file_url_path("file:///"));
  // The byte 0xff alone is not valid UTF-8, so there is no path to return.
  EXPECT_FALSE(file_url_path("file:///%ff"));
  EXPECT_FALSE(file_url_path("http://x/y"));
  EXPECT_TRUE(is_web_url("HTTPS://example.org"));
  EXPECT_TRUE(is_web_url("mailto:dev@example.org"));
  EXPECT_FALSE(is_web_url("https://"));
  EXPECT_FALSE(is_web_url("javascript:alert(1)"));
  EXPECT_FALSE(is_web_url("file:///etc/passwd"));
}
