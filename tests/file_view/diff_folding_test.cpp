/*
 * Checks how a diff is folded when whitespace changes are hidden, and how a path is split for
 * display. Small builders make lines and hunks; a run of deletions followed by additions then
 * either turns into context lines or comes back untouched.
 */
#include <gtest/gtest.h>

#include "state/file_view/diff_folding.h"

namespace {

using api::DiffLine;
using api::DiffLineKind;

DiffLine line(DiffLineKind kind, std::string text, std::optional<std::uint32_t> old_n, std::optional<std::uint32_t> new_n,
              std::string color = "#ffffff", bool no_newline = false) {
  DiffLine l;
  l.kind = kind;
  l.old_line = old_n;
  l.new_line = new_n;
  l.no_newline = no_newline;
  l.tokens = {{std::move(text), std::move(color)}};
  return l;
}
// A deletion has only an old line number and an addition only a new one. Their different token
// colours let a test tell which side a folded line was taken from.
DiffLine del(std::string t, std::uint32_t n, bool nn = false) { return line(DiffLineKind::Deletion, std::move(t), n, std::nullopt, "#ff0000", nn); }
DiffLine add(std::string t, std::uint32_t n, bool nn = false) { return line(DiffLineKind::Addition, std::move(t), std::nullopt, n, "#00ff00", nn); }
DiffLine ctx(std::string t, std::uint32_t o, std::uint32_t n) { return line(DiffLineKind::Context, std::move(t), o, n); }

// The header numbers are fixed and do not follow the lines passed in, so a fold that recounted
// them would show.
api::DiffHunk hunk(std::vector<DiffLine> lines) {
  api::DiffHunk h;
  h.old_start = 10;
  h.old_lines = 4;
  h.new_start = 10;
  h.new_lines = 5;
  h.section = "fn main()";
  h.lines = std::move(lines);
  return h;
}

// The two deletions pair with the two additions in order, so six lines become four. A folded line
// keeps the old number of the one and the new number of the other, and a no-break space counts as
// whitespace.
TEST(FoldWhitespace, EqualRunsThatDifferOnlyInWhitespaceBecomeContext) {
  auto in = hunk({ctx("a", 1, 1), del("if (x) {", 2), del("\treturn 1;", 3), add("if (x)  {", 2), add("    return\u00a01;", 3),
                  ctx("}", 4, 4)});
  auto out = code_view::fold_whitespace_changes({in});
  ASSERT_EQ(out.size(), 1u);
  const auto& lines = out[0].lines;
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1].kind, DiffLineKind::Context);
  EXPECT_EQ(lines[1].old_line, 2u);
  EXPECT_EQ(lines[1].new_line, 2u);
  EXPECT_EQ(lines[2].tokens, (std::vector<api::DiffToken>{{"    return\u00a01;", "#00ff00"}})) << "the added line's tokens";
  EXPECT_EQ(out[0].old_lines, 4u) << "the header counts stay";
  EXPECT_EQ(out[0].new_lines, 5u);
  EXPECT_EQ(out[0].section, "fn main()");
}

// A run is folded whole or not at all: "c" against "d" also keeps the pair beside it. A missing
// newline at the end of a file is a real change, even where the text is equal.
TEST(FoldWhitespace, RunPairsThatDoNotQualifyStayWhole) {
  struct Case {
    const char* why;
    std::vector<DiffLine> lines;
  } cases[] = {
      {"lengths differ", {del("a", 1), del("b", 2), add(" a", 1)}},
      {"no addition follows", {del("a", 1), ctx("b", 2, 1)}},
      {"one pair differs in a letter", {del("a b", 1), del("c", 2), add("ab", 1), add("d", 2)}},
      {"a line ends its file", {del("a", 1, true), add("a", 1)}},
      {"the added line ends its file", {del("a", 1), add(" a", 1, true)}},
  };
  for (auto& c : cases) {
    auto out = code_view::fold_whitespace_changes({hunk(c.lines)});
    EXPECT_EQ(out[0].lines, c.lines) << c.why;
  }
}

// A separator at the very end belongs to the last part, so "src/views/" gives "src/" and "views/".
// Joining the two parts gives the input again.
TEST(SplitPath, FolderAndLastPart) {
  using P = std::pair<std::string, std::string>;
  EXPECT_EQ(code_view::split_path("src/views/app"), (P{"src/views/", "app"}));
  EXPECT_EQ(code_view::split_path("src/views/"), (P{"src/", "views/"}));
  EXPECT_EQ(code_view::split_path("a\\b"), (P{"a\\", "b"}));
  EXPECT_EQ(code_view::split_path("file"), (P{"", "file"}));
  EXPECT_EQ(code_view::split_path("/"), (P{"", "/"}));
  EXPECT_EQ(code_view::split_path(""), (P{"", ""}));
  EXPECT_EQ(code_view::split_path("/a"), (P{"/", "a"}));
}

}  // namespace
