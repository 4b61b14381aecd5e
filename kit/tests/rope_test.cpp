/*
 * Checks kit::Rope against a plain std::string and against cases worked out by hand. The first
 * test puts the same pseudo-random edits into both, compares sizes after each one, then walks the
 * final text byte by byte to check lines, columns and UTF-16 offsets. The second pins down
 * clamping and movement around characters of two and four bytes.
 */
#include <gtest/gtest.h>

#include <random>

#include "kit/rope.h"

namespace {

// A plain string does every edit the same way: the rope must agree with it throughout.
TEST(Rope, RandomEditsAgreeWithAString) {
  std::mt19937 rng(7);
  std::string model;
  kit::Rope rope;
  const std::vector<std::string> pieces = {"a", "héllo", "\n", "日本語", "🙂x", std::string(3000, 'z'), "line\nline\n"};
  for (int i = 0; i < 2000; ++i) {
    std::size_t at = model.empty() ? 0 : rng() % (model.size() + 1);
    // std::string edits at exactly the byte it is given, so both ends of an edit are first clipped
    // to character starts; otherwise the model could split a character where the rope would not.
    at = rope.clip(at);
    if (rng() % 3 == 0 && !model.empty()) {
      std::size_t len = rng() % 4000;
      std::size_t end = rope.clip(std::min(model.size(), at + len));
      model.erase(at, end - at);
      rope.erase(at, end - at);
    } else {
      const std::string& p = pieces[rng() % pieces.size()];
      model.insert(at, p);
      rope.insert(at, p);
    }
    ASSERT_EQ(rope.size(), model.size());
  }
  EXPECT_EQ(rope.to_string(), model);
  if (model.size() > 4096) {
    EXPECT_GT(rope.chunk_count(), 1u);
  }
  EXPECT_EQ(rope.line_count(), std::size_t(std::count(model.begin(), model.end(), '\n')) + 1);
  // Line starts, points and UTF-16 offsets against a scan of the string.
  std::size_t line = 0, start = 0, u16 = 0;
  for (std::size_t i = 0; i <= model.size(); ++i) {
    bool boundary = i == model.size() || !kit::is_utf8_continuation(model[i]);
    if (boundary) {
      // Columns count bytes from the line start, not characters.
      ASSERT_EQ(rope.point_for_offset(i), (kit::TextPoint{line, i - start})) << i;
      ASSERT_EQ(rope.utf16_for_offset(i), u16) << i;
      ASSERT_EQ(rope.offset_for_utf16(u16), i) << i;
    }
    if (i == model.size()) break;
    auto b = static_cast<unsigned char>(model[i]);
    // A lead byte of 0xF0 or more starts a four-byte character, which takes a surrogate pair: two
    // UTF-16 units.
    if (boundary) u16 += b >= 0xF0 ? 2 : 1;
    if (model[i] == '\n') {
      ++line;
      start = i + 1;
      ASSERT_EQ(rope.line_start(line), start);
    }
  }
  EXPECT_EQ(rope.utf16_size(), u16);
}

TEST(Rope, LinesAndCharacterBoundaries) {
  kit::Rope r("ab\n\nçd🙂");
  EXPECT_EQ(r.line_count(), 3u);
  EXPECT_EQ(r.line_text(0), "ab");
  EXPECT_EQ(r.line_text(1), "");
  EXPECT_EQ(r.line_text(2), "çd🙂");
  EXPECT_EQ(r.line_end(2), r.size());
  EXPECT_EQ(r.offset_for_point({2, 100}), r.size());
  // Inside a character, offsets fall back to its start.
  std::size_t c = r.line_start(2);
  EXPECT_EQ(r.clip(c + 1), c);
  EXPECT_EQ(r.next_char(c), c + 2);
  EXPECT_EQ(r.prev_char(r.size()), r.size() - 4);
  EXPECT_EQ(r.char_at(c), U'ç');
  EXPECT_EQ(r.char_at(r.size() - 4), U'🙂');
  r.insert(c + 1, "X");  // lands before the ç, not inside it
  EXPECT_EQ(r.line_text(2), "Xçd🙂");
  EXPECT_EQ(kit::Rope().line_count(), 1u);
}

}  // namespace
