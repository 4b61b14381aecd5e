/*
 * Checks that marked text survives the trip to markdown and back, and that edits leave its spans
 * merged and sorted. Expected values are built through add_mark, so they have the same span form
 * as the results. Fixed tables pin the exact markdown, then seeded random texts try combinations
 * the tables do not hold. Span positions are offsets into the text, with the end left out.
 */
#include <gtest/gtest.h>

#include <random>

#include "state/block_editor/blocks.h"
#include "state/block_editor/rich.h"

using namespace rich;

namespace {

// Each mark goes through add_mark instead of straight into spans, so the result is merged and
// ordered the way equality expects, whatever order the caller lists the marks in.
RichText marked(std::string text, std::vector<MarkSpan> spans) {
  RichText r(std::move(text));
  for (auto& s : spans) r.add_mark(s.start, s.end, s.mark);
  return r;
}

MarkSpan B(std::size_t a, std::size_t b) { return {InlineMark::bold(), a, b}; }
MarkSpan I(std::size_t a, std::size_t b) { return {InlineMark::italic(), a, b}; }
MarkSpan S(std::size_t a, std::size_t b) { return {InlineMark::strike(), a, b}; }
MarkSpan C(std::size_t a, std::size_t b) { return {InlineMark::code(), a, b}; }
MarkSpan L(std::string t, std::size_t a, std::size_t b) { return {InlineMark::link(std::move(t)), a, b}; }

}  // namespace

TEST(RichMarkdown, WritesAndReadsBack) {
  // Each rich text writes the given markdown, and reading that markdown gives the rich text again.
  struct Case {
    RichText rich;
    std::string md;
  };
  // In the overlapping case bold ends at 10 while italic runs on to 15. The inner italic has to
  // close first, then the bold, then the italic opens again, which gives the four asterisks before
  // ccccc. Bold is written outside code, since asterisks between backticks are literal.
  const Case cases[] = {
      {RichText(), ""},
      {marked("aaaaabbbbbccccc", {B(0, 10), I(5, 15)}), "**aaaaa*bbbbb****ccccc*"},
      {marked("bold and italic", {B(0, 15), I(0, 15)}), "***bold and italic***"},
      {marked("see https://x.org now", {L("https://x.org", 4, 17)}), "see https://x.org now"},
      {marked("mail me", {L("mailto:me@x.org", 0, 7)}), "[mail me](mailto:me@x.org)"},
      {marked("mailto:me@x.org", {L("mailto:me@x.org", 0, 15)}), "[mailto:me@x.org](mailto:me@x.org)"},
      {marked("Page", {L("wiki:Page", 0, 4)}), "[[Page]]"},
      {marked("label", {L("wiki:Page", 0, 5)}), "[[Page|label]]"},
      {marked("bold link", {L("u", 0, 9), B(0, 9)}), "[**bold link**](u)"},
      {marked("x [y z", {B(0, 4), L("u", 3, 6)}), "**x \\[[y](u)**[ z](u)"},
      {marked("code", {C(0, 4), B(2, 4)}), "`co`**`de`**"},
      {marked("a*b*c [x](y) `q` ~~s~~ \\* snake_case _u_", {}),
       "a\\*b\\*c \\[x\\](y) \\`q\\` \\~\\~s\\~\\~ \\\\\\* snake_case \\_u_"},
      {marked("C:\\dir\\file", {}), "C:\\dir\\file"},
      {marked("plain http://x.org", {}), "plain http\\://x.org"},
      {marked("a~b", {S(0, 3)}), "~~a~b~~"},
      {marked("x~", {S(0, 1)}), "~~x~~\\~"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_markdown(c.rich), c.md) << c.rich.text;
    // Only the expected side is normalised here, so the reader itself must return the normal form.
    EXPECT_EQ(from_markdown(c.md), normalised(c.rich)) << c.md;
  }
}

TEST(RichMarkdown, NormalisesOnce) {
  // Marks the reader could not take back are written in a form it can; the next pass keeps it.
  const RichText texts[] = {
      marked(" spaced", {B(0, 7)}),
      marked("http://x.org", {L("http://x.org", 0, 12), B(0, 12)}),
      marked("http://x.orgtail", {L("http://x.org", 0, 12)}),
  };
  // The marks may change on the first pass, but the text may not.
  for (const auto& r : texts) {
    std::string once = to_markdown(r);
    EXPECT_EQ(to_markdown(from_markdown(once)), once) << once;
    EXPECT_EQ(from_markdown(once).text, r.text) << once;
  }
  // An opening delimiter followed by a blank would not be read as one, so the bold shrinks from
  // 0..7 to 1..7.
  EXPECT_EQ(to_markdown(marked(" spaced", {B(0, 7)})), " **spaced**");
  // A bare address would be read on into "tail", so the bracketed form fixes where the link ends.
  EXPECT_EQ(to_markdown(marked("http://x.orgtail", {L("http://x.org", 0, 12)})), "[http://x.org](http://x.org)tail");
}

TEST(RichMarkdown, ReadsMarks) {
  EXPECT_EQ(from_markdown("a **b** c"), marked("a b c", {B(2, 3)}));
  EXPECT_EQ(from_markdown("**open"), marked("**open", {}));
  // A style whose partner is passed over stays on to the end.
  EXPECT_EQ(from_markdown("**a `**` b"), marked("a ** b", {B(0, 6), C(2, 4)}));
  // The spaces around a label stay text, outside the link.
  EXPECT_EQ(from_markdown("[[ Page | the label ]]"), marked(" the label ", {L("wiki:Page", 1, 10)}));
  // An asterisk with blanks on both sides neither opens nor closes a style.
  EXPECT_EQ(from_markdown("2 * 3 * 4"), marked("2 * 3 * 4", {}));
}

TEST(RichSpans, AddRemoveToggle) {
  RichText r("0123456789");
  r.add_mark(0, 3, InlineMark::bold());
  r.add_mark(5, 8, InlineMark::bold());
  // 3..5 touches the runs on both sides, so all three join into 0..8.
  r.add_mark(3, 5, InlineMark::bold());
  EXPECT_EQ(r.spans, (std::vector<MarkSpan>{B(0, 8)}));
  r.remove_mark(2, 4, InlineMark::bold());
  EXPECT_EQ(r.spans, (std::vector<MarkSpan>{B(0, 2), B(4, 8)}));

  RichText t("abcdef");
  t.add_mark(0, 2, InlineMark::bold());
  t.add_mark(3, 6, InlineMark::bold());
  t.toggle_mark(0, 6, InlineMark::bold());  // bold but for one character: all bold
  EXPECT_EQ(t.spans, (std::vector<MarkSpan>{B(0, 6)}));
  RichText u("xabcdefx");
  u.add_mark(0, 8, InlineMark::bold());
  // Everything in 1..7 is bold already, so the toggle removes it and leaves one bold character at
  // each edge.
  u.toggle_mark(1, 7, InlineMark::bold());
  EXPECT_EQ(u.spans, (std::vector<MarkSpan>{B(0, 1), B(7, 8)}));
  // An empty range covers no character, so the toggle must leave the spans as they are.
  u.toggle_mark(3, 3, InlineMark::bold());
  EXPECT_EQ(u.spans, (std::vector<MarkSpan>{B(0, 1), B(7, 8)}));

  // Sorted by start, then by mark order: links first, by target.
  RichText s("abc");
  s.add_mark(0, 3, InlineMark::code());
  s.add_mark(0, 3, InlineMark::link("b"));
  s.add_mark(0, 3, InlineMark::link("a"));
  s.add_mark(0, 1, InlineMark::italic());
  EXPECT_EQ(s.spans, (std::vector<MarkSpan>{L("a", 0, 3), L("b", 0, 3), I(0, 1), C(0, 3)}));
}

TEST(RichSpans, EditsKeepMarks) {
  // Plain text typed into a link cuts it in two around the new text.
  RichText link = marked("abcd", {L("u", 0, 4)});
  // An equal start and end insert without removing anything. The second half of the link moves on
  // by the two new characters, from 2..4 to 4..6.
  link.replace_range(2, 2, "XY", {});
  EXPECT_EQ(link.spans, (std::vector<MarkSpan>{L("u", 0, 2), L("u", 4, 6)}));
  // Text typed with the marks of its place grows the span.
  RichText grow = marked("abcd", {B(0, 4)});
  grow.replace_range(2, 2, "XY", {InlineMark::bold()});
  EXPECT_EQ(grow.spans, (std::vector<MarkSpan>{B(0, 6)}));

  // Deleting between two bold runs leaves them touching: one run in markdown.
  RichText two = marked("ab cd", {B(0, 2), B(3, 5)});
  // Taking out the blank at 2 moves the second run from 3..5 to 2..4, right against the first.
  two.replace_range(2, 3, "", {});
  EXPECT_EQ(to_markdown(two), "**abcd**");

  // The cut at 3 falls inside 1..5. The right part counts from its own start, so 3..5 becomes
  // 0..2; append has to add the 3 back and join the halves.
  auto [left, right] = marked("abcdef", {B(1, 5)}).split_at(3);
  EXPECT_EQ(left, marked("abc", {B(1, 3)}));
  EXPECT_EQ(right, marked("def", {B(0, 2)}));
  left.append(right);
  EXPECT_EQ(left, marked("abcdef", {B(1, 5)}));
}

TEST(RichSpans, TypingMarks) {
  RichText r = marked("bold code link", {B(0, 4), C(5, 9), L("u", 10, 14)});
  using M = std::vector<InlineMark>;
  EXPECT_EQ(typing_marks(r, 2), (M{InlineMark::bold()}));
  // Bold goes on at the end of its run, while code and links stop at theirs (9 and 14), so text
  // typed after a link does not lengthen it.
  EXPECT_EQ(typing_marks(r, 4), (M{InlineMark::bold()}));
  EXPECT_EQ(typing_marks(r, 0), M{});
  EXPECT_EQ(typing_marks(r, 9), M{});
  EXPECT_EQ(typing_marks(r, 14), M{});
  EXPECT_EQ(typing_marks(r, 12), (M{InlineMark::link("u")}));
}

TEST(RichShortcut, TypedDelimiters) {
  struct Case {
    std::string typed;
    bool applied;
    RichText want;
  };
  // An underscore inside a word, an asterisk next to a blank and delimiters with nothing between
  // them are left as typed. In "[[ Page ]]" the target is trimmed but the label keeps its blanks,
  // so the link covers all six characters.
  const Case cases[] = {
      {"a **word**", true, marked("a word", {B(2, 6)})},
      {"__word__", true, marked("word", {B(0, 4)})},
      {"~~gone~~", true, marked("gone", {S(0, 4)})},
      {"`x`", true, marked("x", {C(0, 1)})},
      {"*it*", true, marked("it", {I(0, 2)})},
      {"_it_", true, marked("it", {I(0, 2)})},
      {"snake_case_", false, RichText("snake_case_")},
      {"2 * 3 *", false, RichText("2 * 3 *")},
      {"**", false, RichText("**")},
      {"[[Page|the label]]", true, marked("the label", {L("wiki:Page", 0, 9)})},
      {"[[ Page ]]", true, marked(" Page ", {L("wiki:Page", 0, 6)})},
      {"[[ ]]", false, RichText("[[ ]]")},
  };
  for (const auto& c : cases) {
    RichText r(c.typed);
    Shortcut s = apply_shortcut(r, c.typed.size());
    EXPECT_EQ(s.applied, c.applied) << c.typed;
    EXPECT_EQ(r, c.want) << c.typed;
    // Once the delimiters are gone the caret sits at the end of the shorter text: for "a **word**"
    // it goes from 10 to 6. A refused shortcut leaves it where it was.
    EXPECT_EQ(s.caret, c.applied ? c.want.text.size() : c.typed.size()) << c.typed;
  }
  // Inside code the asterisks are plain characters, so the closing one completes nothing.
  RichText in_code = marked("a*b*", {C(0, 4)});
  EXPECT_FALSE(apply_shortcut(in_code, 4).applied);
}

TEST(RichMarkdown, RandomTextsReadBack) {
  // Random texts with random marks over a small alphabet full of markdown characters: the text
  // always comes back exactly.
  std::mt19937 rng(7);
  // The fixed seed, used with plain modulo, repeats the same texts on each run, so a failing round
  // can be found again.
  const std::string alphabet = "ab *_~`[]()\\#|>-h:/x\n.";
  const InlineMark marks[] = {InlineMark::bold(), InlineMark::italic(), InlineMark::strike(), InlineMark::code(),
                              InlineMark::link("u"), InlineMark::link("wiki:P")};
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    std::size_t n = rng() % 16;
    for (std::size_t i = 0; i < n; ++i) text += alphabet[rng() % alphabet.size()];
    RichText r(text);
    for (int k = rng() % 6; k > 0 && !text.empty(); --k) {
      // b lies between a + 1 and the text size, so the range is never empty or too long: with size
      // 5 and a at 3, b is 4 or 5. The loop skips empty texts, where the modulo would divide by
      // zero.
      std::size_t a = rng() % text.size(), b = a + 1 + rng() % (text.size() - a);
      r.add_mark(a, b, marks[rng() % std::size(marks)]);
    }
    std::string once = to_markdown(r);
    RichText back = from_markdown(once);
    ASSERT_EQ(back.text, r.text) << once << "\n" << ::testing::PrintToString(r.spans.size());
    // Marks over blanks at a link's edge may move once; from then on the text is fixed.
    std::string twice = to_markdown(back);
    ASSERT_EQ(to_markdown(from_markdown(twice)), twice) << once;
  }
}
