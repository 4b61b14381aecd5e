#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "json/json.h"
#include "sample_types.h"

TEST(Writer, FloatsInShortestRoundTripForm) {
  struct {
    double d;
    const char* text;
  } cases[] = {{1.0, "1.0"},         {0.1, "0.1"},        {-2.5, "-2.5"},          {1e100, "1e100"},
               {1.5e-7, "1.5e-7"},   {1e16, "1e16"},      {1e15, "1000000000000000.0"}, {0.0001, "0.0001"},
               {0.00001, "0.00001"}, {0.000001, "1e-6"}, {-0.0, "-0.0"},           {123.456, "123.456"},
               {1.2345678901234568e17, "1.2345678901234568e17"}, {5e-324, "5e-324"},
               {1.7976931348623157e308, "1.7976931348623157e308"}};
  for (const auto& c : cases) {
    EXPECT_EQ(json::format_double(c.d), c.text);
    EXPECT_EQ(json::to_text(c.d), c.text);
    auto back = json::from_text<double>(c.text);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, c.d);
  }
  EXPECT_EQ(json::to_text(0.1f), "0.1");
  EXPECT_EQ(json::to_text(264.0f), "264.0");
  EXPECT_EQ(json::to_text(1e10f), "10000000000.0");
  EXPECT_EQ(json::to_text(std::numeric_limits<double>::quiet_NaN()), "null");
  EXPECT_EQ(json::to_text(std::numeric_limits<float>::infinity()), "null");
}

TEST(Writer, EscapesOnlyWhatMustBe) {
  EXPECT_EQ(json::to_text(std::string("a\"b\\c\n\t\r\b\f\x01\x1f/\xc3\xa9\x7f")),
            "\"a\\\"b\\\\c\\n\\t\\r\\b\\f\\u0001\\u001f/\xc3\xa9\x7f\"");
}

TEST(Writer, PrettyUsesTwoSpacesAndNoFinalNewline) {
  json::Value v = json::Value::object(
      {{"a", 1}, {"b", json::Value::array({true, json::Value()})}, {"c", json::Value::object()}, {"d", json::Value::array()}});
  EXPECT_EQ(json::to_pretty(v), "{\n  \"a\": 1,\n  \"b\": [\n    true,\n    null\n  ],\n  \"c\": {},\n  \"d\": []\n}");
  EXPECT_EQ(json::to_text(v), R"({"a":1,"b":[true,null],"c":{},"d":[]})");
  EXPECT_EQ(json::to_pretty(json::Value::object()), "{}");
}

TEST(Writer, RecordsInDeclarationOrderLeavingOutUnsetFields) {
  sample::Step s{"build", 2, std::nullopt, true, {"x"}};
  EXPECT_EQ(json::to_text(s), R"({"name":"build","number":2,"canRerun":true,"tags":["x"]})");
  s.conclusion = "ok";
  auto back = json::from_text<sample::Step>(json::to_pretty(s));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, s);
}

TEST(Writer, LocalFileStyle) {
  sample::Layout l;
  l.sections = {{"b", true}, {"a", false}};
  EXPECT_EQ(json::to_pretty(l),
            "{\n  \"sidebar_width\": null,\n  \"sidebar_collapsed\": false,\n  \"zoom_percent\": null,\n"
            "  \"sections\": {\n    \"a\": false,\n    \"b\": true\n  }\n}");
  l.sidebar_width = 264.5f;
  l.muted = {"m"};
  auto back = json::from_text<sample::Layout>(json::to_pretty(l));
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, l);
}

TEST(Writer, ByHand) {
  json::Writer w;
  w.begin_object().member("name", std::string("n")).key("n").number(3).key("list").begin_array();
  w.number(-1).boolean(false).null().end_array().member("v", json::Value::object({{"x", 0.5}})).end_object();
  EXPECT_EQ(w.text(), R"({"name":"n","n":3,"list":[-1,false,null],"v":{"x":0.5}})");
  json::Writer p(json::Writer::Style::Pretty);
  p.begin_array().number(1).begin_object().key("k").string("v").end_object().end_array();
  EXPECT_EQ(p.text(), "[\n  1,\n  {\n    \"k\": \"v\"\n  }\n]");
  EXPECT_EQ(json::to_value(sample::One{"t"}), json::Value::object({{"text", "t"}}));
}

namespace omit {
struct Tabs {
  std::vector<int> tabs;
  std::uint32_t active = 0;
};
JSON_TYPE(Tabs);
}  // namespace omit

#include "json/record.h"

namespace omit {
JSON_TYPE(Tabs) {
  static const auto r = json::Record<Tabs>("Tabs")
                            .defaulted("tabs", &Tabs::tabs)
                            .defaulted("active", &Tabs::active)
                            .omit_if(+[](const Tabs& t) { return t.tabs.empty(); });
  return r;
}
}  // namespace omit

TEST(Writer, FieldLeftOutByTheRecordsOwnTest) {
  EXPECT_EQ(json::to_text(omit::Tabs{}), R"({"tabs":[]})");
  EXPECT_EQ(json::to_text(omit::Tabs{{1}, 0}), R"({"tabs":[1],"active":0})");
}
