#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "state/chat/shell_tokens.h"

using corvex_command::fill_placeholders;
using corvex_command::tokenize;
using Words = std::vector<std::string>;

TEST(Tokenize, WordsOperatorsAndQuotes) {
  struct Case {
    std::string text;
    Words tokens;
  };
  const Case cases[] = {
      {"a b", {"a", "b"}},
      {"a;b", {"a", ";", "b"}},
      {"a&&b", {"a", "&&", "b"}},
      {"a&b", {"a&b"}},
      {"a||b", {"a", "|", "b"}},
      {"a|b", {"a", "|", "b"}},
      {"x'y z'\"w\"v", {"xy zwv"}},
      {"a '' b", {"a", "", "b"}},
      {R"(say "a\"b")", {"say", "a\"b"}},
      {R"("\\ \$ \` \n")", {"\\ $ ` \\n"}},
      {R"('a\b\\c')", {"a\\b\\\\c"}},
      {R"(a\ b \;c)", {"a b", ";c"}},
      {"\"unclosed one two", {"unclosed one two"}},
      {"cat<<EOF", {"cat<<EOF"}},
      {"cat <<<hi", {"cat", "<<<", "hi"}},
      {"cat << ", {"cat", "<<"}},  // no delimiter: the two "<" are a word
      {"a\nb", {"a", ";", "b"}},
      {"a\n", {"a", ";"}},
      {"end\\\nnext", {"end\\", ";", "next"}},
      {"echo $(x) `y` #c > f", {"echo", "$(x)", "`y`", "#c", ">", "f"}},
      {"\u00e9t\u00e9\u2003caf\u00e9", {"\u00e9t\u00e9", "caf\u00e9"}},  // em space is white space
  };
  for (const auto& c : cases) {
    auto st = tokenize(c.text);
    EXPECT_EQ(st.tokens, c.tokens) << c.text;
    EXPECT_TRUE(st.heredocs.empty()) << c.text;
  }
}

TEST(Tokenize, HereDocuments) {
  struct Case {
    std::string text;
    Words tokens;
    Words heredocs;
  };
  const Case cases[] = {
      {"cat <<EOF | x\none\n  EOF  ", {"cat", "<<", "|", "x", ";"}, {"one"}},
      {"cat <<-EOF\na\nb\nEOF\nnext", {"cat", "<<", ";", "next"}, {"a\nb"}},
      {"cat << 'EOF'\n$x \"q\"\nEOF", {"cat", "<<", ";"}, {"$x \"q\""}},
      {"cat <<\"END_1\"\nbody\nEND_1", {"cat", "<<", ";"}, {"body"}},
      // Two here-documents on one line are read one after the other.
      {"f <<A <<B\na1\nA\nb1\nB\ntail", {"f", "<<", "<<", ";", "tail"}, {"a1", "b1"}},
      // A delimiter line that never comes: the rest is the body.
      {"cat <<EOF\none\ntwo", {"cat", "<<", ";"}, {"one\ntwo"}},
      // The body's lines are not tokenized.
      {"cat <<EOF\na; b && c\nEOF", {"cat", "<<", ";"}, {"a; b && c"}},
      {"cat <<EOF", {"cat", "<<"}, {}},
      // The second body has begun, empty, when the text ends after the first one's delimiter.
      {"cat <<A <<B\nx\nA", {"cat", "<<", "<<", ";"}, {"x", ""}},
  };
  for (const auto& c : cases) {
    auto st = tokenize(c.text);
    EXPECT_EQ(st.tokens, c.tokens) << c.text;
    EXPECT_EQ(st.heredocs, c.heredocs) << c.text;
  }
}

TEST(Tokenize, CatSubstitutionBecomesOneWord) {
  struct Case {
    std::string text;
    Words tokens;
  };
  const Case cases[] = {
      {"c \"$(cat <<EOF\nx\ny\nEOF\n)\" after", {"c", "x\ny", "after"}},
      {"c $(cat <<'EOF'\nbody\nEOF\n) tail", {"c", "body", "tail"}},
      {"c pre$(cat <<EOF\nb\nEOF\n)post", {"c", "prebpost"}},
      {"a $(cat <<A\n1\nA\n) b $(cat <<B\n2\nB\n)", {"a", "1", "b", "2"}},
      // Without a newline or a delimiter the text is left alone.
      {"c $(cat <<EOF)", {"c", "$(cat", "<<", ")"}},
      {"c $(cat << \n)", {"c", "$(cat", "<<", ";", ")"}},
      // No delimiter line: the body is all that follows.
      {"c \"$(cat <<EOF\nrest\nof it", {"c", "rest\nof it"}},
  };
  for (const auto& c : cases) {
    auto st = tokenize(c.text);
    EXPECT_EQ(st.tokens, c.tokens) << c.text;
    EXPECT_TRUE(st.heredocs.empty()) << c.text;
  }
}

TEST(FillPlaceholders, IndicesAndText) {
  const Words bodies = {"zero", "one"};
  struct Case {
    std::string token, want;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {std::string("a\0" "1\0" "b", 5), "aoneb"},
      {std::string("\0+0\0", 4), "zero"},
      {std::string("\0" "007\0", 5), "007"},  // out of range: text
      {std::string("\0+\0", 3), "+"},
      {std::string("\0-1\0", 4), "-1"},
      {std::string("x\0" "1", 3), "x1"},  // no closing NUL
      {std::string("\0" "99999999999999999999999\0", 25), "99999999999999999999999"},
  };
  for (const auto& c : cases) EXPECT_EQ(fill_placeholders(c.token, bodies), c.want);
}
