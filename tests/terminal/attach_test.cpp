/*
 * Pins how split_header parts a terminal message into its JSON header and the output behind it,
 * and which defects yield no header at all. The messages come from framed, which puts the JSON
 * between the attach prefix and the ESC backslash terminator. The last test covers lengths in
 * UTF-16 units and the text form of a resume position.
 */
#include <gtest/gtest.h>

#include "state/terminal/attach.h"

using namespace terminal_attach;

namespace {
std::string framed(std::string_view json, std::string_view rest = "") {
  return "\x1b_corvex-attach;" + std::string(json) + "\x1b\\" + std::string(rest);
}
}  // namespace

TEST(AttachHeader, ReadsValidHeaders) {
  auto s = split_header(framed(R"({"stream":"a","offset":0})"));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->header, (AttachHeader{"a", 0, std::nullopt, false}));
  EXPECT_TRUE(s->rest.empty());

  // The offset is 2^64 - 1, which a detour through double would round. Spaces around the object
  // and the unknown key `pid` are accepted.
  s = split_header(framed(R"( {"stream":"s","offset":18446744073709551615,"size":{"cols":120,"rows":40},"resumed":true,"pid":7} )", "out\x1b\\more"));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->header.offset, 18446744073709551615ull);
  EXPECT_EQ(s->header.size, (PtySize{120, 40}));
  EXPECT_TRUE(s->header.resumed);
  // Split at the first terminator; a later one stays in the output.
  EXPECT_EQ(s->rest, "out\x1b\\more");

  s = split_header(framed(R"({"stream":"a","offset":1,"size":null})"));
  ASSERT_TRUE(s);
  EXPECT_FALSE(s->header.size);
}

TEST(AttachHeader, DefectsGiveNoHeader) {
  for (std::string chunk : {
           // One bad field rejects the whole header: 70000 columns, for instance, are more than 16
           // bits hold.
           framed(""),
           framed(R"({"stream":"a","offset":-1})"),
           framed(R"({"stream":"a","offset":1.5})"),
           framed(R"({"stream":"a","offset":"7"})"),
           framed(R"({"stream":"a","offset":1,"size":{"cols":120}})"),
           framed(R"({"stream":"a","offset":1,"size":{"cols":70000,"rows":1}})"),
           framed(R"({"stream":"a","stream":"b","offset":1})"),
           framed(R"({"offset":1})"),
           framed(R"({"stream":"a","offset":1} x)"),
           " " + framed(R"({"stream":"a","offset":1})"),
           std::string("\x1b_corvex-attach;{\"stream\":\"a\""),  // the rest comes in the next message
       }) {
    SCOPED_TRACE(chunk);
    EXPECT_FALSE(split_header(chunk));
  }
}

TEST(AttachHeader, Utf16OffsetsAndResumeValue) {
  EXPECT_EQ(utf16_length("abcde"), 5u);
  // Units are not bytes: these two bytes make one unit, the four below a surrogate pair.
  EXPECT_EQ(utf16_length("\xc3\xa9"), 1u);          // é
  EXPECT_EQ(utf16_length("\xf0\x9f\x98\x80"), 2u);  // outside the basic plane
  EXPECT_EQ(resume_value(std::nullopt), "");
  EXPECT_EQ(resume_value(std::pair<std::string, std::uint64_t>{"s", 101}), "s:101");
}
