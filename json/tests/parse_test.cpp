/*
 * Reads JSON text into a json::Value and checks what comes out, through the value's accessors or
 * by writing it back with to_text. Text that must be accepted mostly goes through a helper that
 * reports a failure and carries on, while rejected text goes straight to json::parse so that its
 * exact message and column can be compared. Two small types, a record and a tagged union around
 * it, serve the comparison of a value read inside a union with one read alone.
 */
#include <gtest/gtest.h>

#include <limits>

#include "json/json.h"
#include "json/record.h"

namespace held {
// Holds an unparsed Value, so that writing it back shows which members the union's reader kept.
struct Note {
  json::Value extra;
};
struct Any : std::variant<Note> {
  using variant::variant;
};
JSON_TYPE(Note) {
  static const auto r = json::Record<Note>::variant("Any::Note").defaulted("extra", &Note::extra);
  return r;
}
JSON_TYPE(Any) {
  static const auto u = json::Union<Any>("Any", "type").variant<Note>("note");
  return u;
}
}  // namespace held

namespace {

// On failure this records a test failure with the message and returns a default Value, so the
// caller runs on; use it just for text that must parse.
json::Value parsed(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v) << text << ": " << (v ? "" : v.error().message);
  return v ? *v : json::Value();
}

}  // namespace

TEST(Parse, ClassesNumbersAsTheirTextWrites) {
  using R = json::Number::Repr;
  // A fraction, an exponent or a minus before zero makes a Float, and so does an integer out of
  // 64-bit range: 18446744073709551615 is 2^64 - 1 and stays UInt, while one more becomes Float.
  struct {
    const char* text;
    R repr;
  } cases[] = {{"5", R::UInt},   {"0", R::UInt},    {"-5", R::Int},  {"5.0", R::Float},
               {"-0", R::Float}, {"1e2", R::Float}, {"1E+2", R::Float}, {"18446744073709551615", R::UInt},
               {"18446744073709551616", R::Float},  {"-9223372036854775808", R::Int},
               {"-9223372036854775809", R::Float}};
  for (const auto& c : cases) {
    json::Value v = parsed(c.text);
    ASSERT_TRUE(v.is_number()) << c.text;
    EXPECT_EQ(v.as_number().repr(), c.repr) << c.text;
  }
  EXPECT_EQ(parsed("18446744073709551615").as_number().uint_value(), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(parsed("-9223372036854775808").as_number().int_value(), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(parsed("0.1").as_number().float_value(), 0.1);
  EXPECT_EQ(parsed("2.5e-3").as_number().float_value(), 2.5e-3);
  // Too small for a double, this rounds to zero and is not an error.
  EXPECT_EQ(parsed("1e-400").as_number().float_value(), 0.0);
}

TEST(Parse, DecodesEscapesAndSurrogatePairs) {
  EXPECT_EQ(parsed(R"("a\"b\\c\/d\b\f\n\r\t")").as_string(), "a\"b\\c/d\b\f\n\r\t");
  // The pair combines as 0x10000 + (0x3d << 10) + 0x200 = 0x1F600, one character of four UTF-8
  // bytes.
  EXPECT_EQ(parsed(R"("\u00e9\u4e2d\ud83d\ude00")").as_string(), "\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80");
  EXPECT_EQ(parsed("\"caf\xc3\xa9\"").as_string(), "caf\xc3\xa9");
  // The expected string is built by length, since a plain "\0" literal would convert to an empty
  // string.
  EXPECT_EQ(parsed(R"("\u0000")").as_string(), std::string(1, '\0'));
}

TEST(Parse, RepeatedKeyKeepsTheLaterValueInTheFirstPlace) {
  json::Value v = parsed(R"({"a":1,"b":2,"a":3})");
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v.as_object()[0].key, "a");
  EXPECT_EQ(*v.find("a")->get_u64(), 3u);
  EXPECT_EQ(json::to_text(v), R"({"a":3,"b":2})");
}

TEST(Parse, HeldMembersKeepEveryMember) {
  // A union reads its variant as held members, where a value keeps a repeated key, with the tag
  // first or last; a value read alone keeps the later one.
  for (const char* text : {R"({"type":"note","extra":{"a":1,"a":2}})", R"({"extra":{"a":1,"a":2},"type":"note"})"}) {
    auto r = json::from_text<held::Any>(text);
    ASSERT_TRUE(r) << text << ": " << r.error().message;
    EXPECT_EQ(json::to_text(std::get<held::Note>(*r).extra), R"({"a":1,"a":2})") << text;
  }
  EXPECT_EQ(json::to_text(parsed(R"({"a":1,"a":2})")), R"({"a":2})");
}

TEST(Value, BuildsAndLooksUp) {
  json::Value v = json::Value::object({{"kind", "agent"}, {"agent", json::Value::object({{"mode", "chat"}})}});
  EXPECT_EQ(json::to_text(v), R"({"kind":"agent","agent":{"mode":"chat"}})");
  // A new key goes to the end; setting a key already there replaces its value and leaves its
  // place.
  v.set("index", 3u);
  v.set("kind", "shell");
  EXPECT_EQ(json::to_text(v), R"({"kind":"shell","agent":{"mode":"chat"},"index":3})");
  EXPECT_TRUE(v.erase("agent"));
  EXPECT_FALSE(v.erase("agent"));
  EXPECT_EQ(v.find("missing"), nullptr);
  EXPECT_EQ(*v.find("index")->get_i64(), 3);
  EXPECT_EQ(*v.find("kind")->get_string(), "shell");
  // A default Value turns into an array at its first push.
  json::Value a;
  a.push(1).push(json::Value());
  a.push(-2.5);
  EXPECT_EQ(json::to_text(a), "[1,null,-2.5]");
  EXPECT_EQ(json::Value(-3), json::Value(json::Number::from_int(-3)));
  // Equality looks at the number's representation too, so an integer 1 differs from a float 1.0.
  EXPECT_FALSE(json::Value(1) == json::Value(1.0));
}

TEST(Parse, LargeObjectsWithRepeatedKeys) {
  std::string text = "{";
  // Each key comes twice, 1000 members apart: k5 is written with 5 and then 1005, and must end as
  // 1005 in sixth place.
  for (int i = 0; i < 2000; ++i) text += (i ? ",\"k" : "\"k") + std::to_string(i % 1000) + "\":" + std::to_string(i);
  text += "}";
  json::Value v = parsed(text);
  ASSERT_EQ(v.size(), 1000u);
  EXPECT_EQ(v.as_object()[5].key, "k5");
  EXPECT_EQ(*v.as_object()[5].value.get_u64(), 1005u);
}

TEST(Parse, StringsOfEveryLengthAndEveryPlaceOfASpecialByte) {
  for (int n = 0; n < 24; ++n) {
    for (int k = 0; k <= n; ++k) {
      std::string body(static_cast<std::size_t>(n), 'a');
      // An escape at k.
      std::string esc = body.substr(0, k) + "\\n" + body.substr(k);
      auto v = json::parse("\"" + esc + "\"");
      ASSERT_TRUE(v) << esc;
      EXPECT_EQ(v->as_string(), body.substr(0, k) + "\n" + body.substr(k));
      // A two-byte character at k.
      std::string utf = body.substr(0, k) + "\xc3\xa9" + body.substr(k);
      auto u = json::parse("\"" + utf + "\"");
      ASSERT_TRUE(u) << utf;
      EXPECT_EQ(u->as_string(), utf);
      // A stray continuation byte at k.
      std::string bad = body.substr(0, k) + "\x80" + body.substr(k);
      auto b = json::parse("\"" + bad + "\"");
      ASSERT_FALSE(b);
      // The column does not depend on k: the text is n + 3 bytes long, and the error stands at the
      // closing quote, not at the stray byte.
      EXPECT_EQ(b.error().message, "invalid unicode code point at line 1 column " + std::to_string(n + 3));
      // A control character at k.
      std::string ctl = body.substr(0, k) + "\x01" + body.substr(k);
      auto c = json::parse("\"" + ctl + "\"");
      ASSERT_FALSE(c);
      // Here the column is that of the control character itself: the opening quote is column 1 and
      // k letters follow, which gives k + 2.
      EXPECT_EQ(c.error().message,
                "control character (\\u0000-\\u001F) found while parsing a string at line 1 column " +
                    std::to_string(k + 2));
    }
  }
}
