// Front matter split off a markdown file and shown as a table.
#include "state/markdown/front_matter.h"

#include <gtest/gtest.h>

namespace fmx = markdown_frontmatter;

namespace {

std::vector<std::pair<std::string, std::string>> pairs(std::string_view text) {
  auto s = fmx::split(text);
  if (!s) return {{"<none>", ""}};
  return fmx::flatten(s->entries);
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

// "..." closes a block as well as "---", and spaces or a carriage return after the marks are
// allowed. A single line that does not parse, such as "key:value" without a space, refuses the
// whole block.
TEST(FrontMatter, OpeningAndClosingLines) {
  struct {
    std::string text;
    bool has;
    std::string body;
  } cases[] = {
      {"\xEF\xBB\xBF---\na: 1\n---\nbody", true, "body"},
      {" ---\na: 1\n---\nbody", false, ""},
      {"----\na: 1\n---\n", false, ""},
      {"---\na: 1\n", false, ""},
      {"---\na: 1\n...  \nrest\n", true, "rest\n"},
      {"---  \r\na: 1\r\n---\r\nbody", true, "body"},
      {"---\na: 1\n---", true, ""},
      {"---", false, ""},
      {"---\n\tkey: v\n---\n", false, ""},
      {"---\nkey:value\n---\n", false, ""},
      {"---\n- a\n- b\n---\n", false, ""},
      {"---\na: 1\n    b: 2\n---\n", false, ""},
  };
  for (const auto& c : cases) {
    auto s = fmx::split(c.text);
    EXPECT_EQ(s.has_value(), c.has) << c.text;
    // `EXPECT_EQ` does not stop the test, so `s` is checked again before it is read. The `body` of
    // rows with `has` false is not compared.
    if (s && c.has) {
      EXPECT_EQ(s->body, c.body) << c.text;
    }
  }
}

// Nested maps become dotted keys, while lists, even lists of maps, are joined into one string. A
// ">" block joins its lines with spaces; a "|" block keeps them.
TEST(FrontMatter, Values) {
  struct {
    std::string block;
    Pairs want;
  } cases[] = {
      {"title: Hello # note", {{"title", "Hello"}}},
      {"title: 'it''s'", {{"title", "it's"}}},
      {"q: \"say \\\"hi\\\"\"", {{"q", "say \"hi\""}}},
      {"q: \"word\" # c", {{"q", "\"word\" # c"}}},
      {"tags: [a, 'b, c', d]", {{"tags", "a, b, c, d"}}},
      {"tags: []", {{"tags", ""}}},
      {"tags:\n- a\n- b", {{"tags", "a, b"}}},
      {"tags:\n  - a\n  - b", {{"tags", "a, b"}}},
      {"author:\n  name: Ann\n  mail: x", {{"author.name", "Ann"}, {"author.mail", "x"}}},
      {"people:\n  - name: x\n    age: 3", {{"people", "name: x, age: 3"}}},
      {"desc: |\n  one\n  two\n", {{"desc", "one\ntwo"}}},
      {"desc: >\n  one\n  two\n\n", {{"desc", "one two"}}},
      {"a:\nb: 1", {{"a", ""}, {"b", "1"}}},
      {"time: 12:30", {{"time", "12:30"}}},
      {"\"odd key\" : v", {{"odd key", "v"}}},
      {"# only a comment\n\n", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(pairs("---\n" + c.block + "\n---\nbody"), c.want) << c.block;
}

// A pipe is escaped and a newline becomes `<br>`, because either would break the table row. A
// block without entries still splits, but gives no table.
TEST(FrontMatter, Table) {
  auto s = fmx::split("---\ntitle: A\ntags: x\n---\nbody");
  ASSERT_TRUE(s);
  EXPECT_EQ(fmx::table(s->entries), "| title | tags |\n| --- | --- |\n| A | x |");
  auto t = fmx::split("---\nv: a|b\nd: |\n  one\n  two\n---\n");
  ASSERT_TRUE(t);
  EXPECT_EQ(fmx::table(t->entries), "| v | d |\n| --- | --- |\n| a\\|b | one<br>two |");
  auto e = fmx::split("---\n# nothing\n---\nbody");
  ASSERT_TRUE(e);
  EXPECT_EQ(fmx::table(e->entries), "");
}

TEST(FrontMatter, DeepNestingIsBounded) {
  std::string block = "---\n";
  // Key i is indented by i spaces, so each is a child of the one before, 5000 levels deep.
  for (int i = 0; i < 5000; ++i) block += std::string(static_cast<std::size_t>(i), ' ') + "k:\n";
  // Without a closing line `split` returns nothing, whatever the nesting.
  block += "---\n";
  // Either answer is fine; finishing without exhausting the stack is the point.
  (void)fmx::split(block);
  SUCCEED();
}

}  // namespace
