#include <gtest/gtest.h>

#include <string>

#include "base/unicode_text.h"

namespace {

// The eight-at-a-time lowering against the one-letter rule, at every length and offset around
// a word, with the neighbours of the letters' ranges ('@' '[' '`' '{') left alone.
TEST(UnicodeText, LowersAsciiEightAtATimeAndLeavesTheRestAsItWas) {
  const std::string all = "@AZ[`az{ Refactor THE Cart-Totals 0129 ~\x7f\x01 MIXED case";
  for (std::size_t from = 0; from < 9; ++from)
    for (std::size_t n = 0; from + n <= all.size(); ++n) {
      std::string got = all.substr(from, n), want = got;
      for (char& c : want)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
      ASSERT_TRUE(unicode_text::lower_ascii_in_place(got.data(), got.size()));
      ASSERT_EQ(got, want) << "from " << from << ", " << n << " bytes";
    }
  // One byte past ASCII anywhere, in the eight-byte words or the tail: nothing changes.
  for (std::size_t at = 0; at < 19; ++at) {
    std::string text = "ABCDEFGHIJKLMNOPQRS";
    text[at] = '\xc3';
    const std::string before = text;
    EXPECT_FALSE(unicode_text::lower_ascii_in_place(text.data(), text.size()));
    EXPECT_EQ(text, before);
  }
  EXPECT_EQ(unicode_text::to_lower("\xc3\x84PFEL Und BIRNEN"), "\xc3\xa4pfel und birnen");
  EXPECT_EQ(unicode_text::to_lower("Cart TOTALS"), "cart totals");
}

}  // namespace
