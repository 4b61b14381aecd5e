// Reading the start of a long answer: a wrong shape is refused from its first bytes, and no
// start of a valid text is ever refused, wherever it is cut.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/json.h"
#include "sample_types.h"

namespace {

using namespace sample;

template <typename T>
void expect_every_cut_may_begin(const std::string& text) {
  ASSERT_TRUE(json::from_text<T>(text)) << json::from_text<T>(text).error().message;
  for (std::size_t n = 0; n <= text.size(); ++n)
    ASSERT_TRUE(json::may_begin<T>(std::string_view(text).substr(0, n))) << "cut at " << n << ": " << text.substr(0, n);
}

std::string repeat(const std::string& piece, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += piece;
  return s;
}

TEST(MayBegin, NoCutOfAValidTextIsRefused) {
  // Escapes, surrogate pairs, signs and exponents, white space, nesting, unions read straight
  // (tag first), from held members (tag later) and through their catch-all, untagged unions.
  const std::string steps = "[" + repeat(R"({"name": "b\u00e9\ud83d\ude00 \"q\"", "number": 12, "conclusion": null,)"
                                         R"( "canRerun": true, "tags": ["a", "b\\c"]}, )", 3) +
                            R"({"number": 7, "name": "last"}])";
  expect_every_cut_may_begin<std::vector<Step>>(steps);
  expect_every_cut_may_begin<std::vector<Numbers>>(
      R"([{"big": 18446744073709551615, "ms": -1234567, "mtime": -1.5e-3, "ratio": 2E+2, "part": 3, "small": 255}])");
  expect_every_cut_may_begin<std::vector<Event>>(
      R"([{"type": "delta", "messageId": "m1", "part": 2, "text": "hi"},)"
      R"( {"text": "held first", "type": "error"}, {"message": {"text": "x"}, "type": "message"}])");
  expect_every_cut_may_begin<std::vector<Shape>>(R"([{"type": "circle", "status": "open"}, {"type": "square", "n": [1, {"a": 2}]}])");
  expect_every_cut_may_begin<std::vector<Color>>(R"([7, {"r": 1, "g": 2, "b": 3}, 255])");
  expect_every_cut_may_begin<Node>(R"({"id": "root", "children": [{"id": "a", "children": [{"id": "b", "children": []}]}]})");
}

TEST(MayBegin, AWrongShapeIsRefusedFromItsStart) {
  const std::string ones = "[" + repeat("1,", 200);
  const std::string long_name = repeat("x", 100);
  struct Case {
    const char* what;
    bool (*may_begin)(std::string_view);
    json::Result<void> (*read)(std::string_view);
    std::string head;
  };
  auto read_as = []<typename T>(T*) {
    return +[](std::string_view t) -> json::Result<void> {
      auto r = json::from_text<T>(t);
      if (!r) return r.take_error();
      return {};
    };
  };
  const std::vector<Case> cases = {
      {"numbers for a list of records", &json::may_begin<std::vector<Step>>, read_as((std::vector<Step>*)nullptr), ones},
      {"a list for a record", &json::may_begin<Node>, read_as((Node*)nullptr), R"([{"id": "a"}, )" + ones.substr(1)},
      {"a string for a number", &json::may_begin<std::vector<Numbers>>, read_as((std::vector<Numbers>*)nullptr),
       R"([{"big": ")" + long_name + R"(", "ms": 1}, )" + repeat(R"({"ms": 1}, )", 10)},
      {"an unknown tag", &json::may_begin<std::vector<Event>>, read_as((std::vector<Event>*)nullptr),
       R"([{"type": "nope", "text": ")" + long_name + R"("}, )"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(c.may_begin(c.head)) << c.what;
    // The start alone gives the failure the whole answer would.
    auto cut = c.read(c.head);
    auto whole = c.read(c.head + repeat("1,", 1000) + "1]");
    ASSERT_FALSE(cut) << c.what;
    EXPECT_EQ(cut.error().message, whole ? std::string() : whole.error().message) << c.what;
  }
  // Too short to tell a wrong token from a cut one: the rest is read.
  EXPECT_TRUE(json::may_begin<std::vector<Step>>("[1,1"));
}

}  // namespace
