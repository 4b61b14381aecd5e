// The reader's failure texts, place included, on each road: one table of cases.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "json/json.h"
#include "sample_types.h"

namespace {

// Reads the text straight into T and reduces the outcome to one string, so a failure keeps the
// reader's line and column. Columns count from 1. {"name":"a"} as a Step lacks its number, which
// shows at the closing brace, column 12. A scalar of the wrong kind is read before it is refused,
// so {"count":-1} reports column 11, the digit. A list or map is refused before its bracket is
// consumed, so {"count":[]} reports column 9, the colon, and {} read as a list reports column 0.
template <typename T>
std::string from_text(std::string_view text) {
  // The value that was read is dropped and only the outcome is kept. A row expecting "ok"
  // therefore shows that the input is accepted, not what ended up in the fields:
  // {"mtime":1e39,"ratio":3} passes without either number being compared. Stored values need a
  // test of their own.
  auto r = json::from_text<T>(text);
  // One string stands for both outcomes, so a row that expects "ok" and fails shows the reader's
  // message in the test output. It is returned by value because r ends with this call.
  return r ? "ok" : r.error().message;
}

// Goes the longer way: the text becomes a json::Value first, and T is built from that tree. The
// messages on this way carry no place, so {} as a Step gives only the missing field's name. Other
// faults change as well. For ["a","b"] as a One, from_text stops at the second element with
// trailing characters at column 6, while here the length is already known and the message is about
// length 2. Repeated keys are settled by the parse, so a second "text" in an error Event is
// accepted here.
template <typename T, json::Road road = json::Road::Value>
std::string from_value(std::string_view text) {
  // The whole text has to parse before T plays any part, so an input for this helper must be
  // well-formed JSON. Faults of syntax belong in rows that use from_text.
  auto v = json::parse(text);
  // The prefix keeps a fault in a row's own input apart from a failed conversion. No row expects
  // it, so seeing it in the output means that the input text is wrong for this helper, not that a
  // conversion rule changed.
  if (!v) return "unparsable: " + v.error().message;
  // The road changes both wording and acceptance for the same tree. ["a","b"] as a One asks for
  // fewer elements in array on the Value road, but for 1 element in sequence on the Held road.
  // {"github":{}} as a Forge is refused on the first, since a map is not a unit, and accepted on
  // the second. A row must therefore name the helper for the road it means to pin down.
  auto r = json::from_value<T>(*v, road);
  return r ? "ok" : r.error().message;
}

// Fixes the Held road, whose rules also show through from_text for content inside a tagged union.
// {"type":"message","message":["t","u"]} read from text as an Event fails with length 2, expected
// 1 element in sequence, the same words this helper gives for ["a","b"] as a One. A change to the
// Held wording therefore has to be made in the rows of both helpers.
template <typename T>
std::string from_held(std::string_view text) {
  // On this road a tag may also be a number that picks the variant by position. Event lists
  // message, delta and error, so {"type":2,"text":"x"} selects error, finds its text and gives
  // "ok". {"type":7} fails because the index must satisfy 0 <= i < 3. Both from_text and the Value
  // road refuse the numeric 2 as a tag, since they expect a variant identifier.
  return from_value<T, json::Road::Held>(text);
}

// One row: a text, the helper that reads it and the exact outcome. The target type is hidden
// inside the function, which lets rows for Step, Event, a vector or a plain bool share one table
// and one loop.
struct Case {
  // Owned, because some rows build their text at run time with nested(). A literal is converted up
  // to its first zero byte, so a row written that way cannot carry a NUL character. In ordinary
  // literals a \x escape also swallows every hex digit after it; the rows with \x01 and \xff are
  // followed by a quote, which ends the escape.
  std::string input;
  // Holds one instantiation of a helper above. from_value<Step> is enough to name a function
  // because its road has a default, and from_held exists so that the other road can be named just
  // as briefly. The view passed in is needed only during the call, since the result is an owned
  // string.
  std::function<std::string(std::string_view)> read;
  // Compared as a whole, place included. An error inside a tagged union read from text has no
  // place of its own: {"type":"message"} as an Event ends after the field name. Inside a list the
  // same fault gains one, taken where the list goes on reading. For [{"type":"message"}] that is
  // column 20, the closing bracket. In the row with a space before the bracket it is column 53,
  // again the bracket, so white space after the element is skipped first.
  std::string expected;
};

// Builds depth empty lists inside one another: nested(2) is [[]]. The depth must not be negative,
// as it is converted to an unsigned count. As a Value, 127 levels are accepted and 128 fail at
// column 128, the bracket that goes too far. An enclosing Event object uses up one level, so 126
// pass and 127 fail: its prefix is 34 characters long, and 34 + 127 gives column 161. For Detail
// the prefix is 43, hence 170. A Step accepts even 500 levels under a key it does not know.
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

using namespace sample;

// The table is built on the first call and lives until the program ends, so the reference stays
// valid for the test's loop. When adding a row, choose the helper as carefully as the text,
// because the same input often has a different outcome on another road.
// {"github":null,"gitlab":null} as a Forge fails from text at column 14, where the first null
// ends, but from a Value with a message asking for a map with a single key.
const std::vector<Case>& cases() {
  // Number rows separate a wrong kind from a wrong range. An integer that does not fit is an
  // invalid value, as 256 is for u8 or -1 for u32; anything read as floating point is an invalid
  // type for an integer field, even 2.0 or 1e2. Integers beyond 64 bits fall into the second
  // group: 18446744073709551615 fits u64, while one more is reported as floating point
  // 18446744073709552000.0. The text -0 is floating point too. For i64, 9223372036854775808 is
  // still an integer, so it is an invalid value.
  static const std::vector<Case> all = {
      // Records: presence, duplicates, order.
      {R"({"name":"a","number":1,"canRerun":true,"canRerun":false})", from_text<Step>,
       "duplicate field `canRerun` at line 1 column 49"},
      {"{}", from_text<Step>, "missing field `name` at line 1 column 2"},
      {R"({"number":1})", from_text<Step>, "missing field `name` at line 1 column 12"},
      {R"({"name":"a"})", from_text<Step>, "missing field `number` at line 1 column 12"},
      {R"({"name":"a","number":1,"skip":[[{"x":[1,{"y":null}]}]]})", from_text<Step>, "ok"},
      {R"({"name":"a","number":1,"canRerun":null})", from_text<Step>,
       "invalid type: null, expected a boolean at line 1 column 38"},
      {R"({"text":null})", from_text<One>, "invalid type: null, expected a string at line 1 column 12"},
      {"5", from_text<Step>, "invalid type: integer `5`, expected struct Step at line 1 column 1"},
      {"null", from_text<Step>, "invalid type: null, expected struct Step at line 1 column 4"},
      {R"("step")", from_text<Step>, "invalid type: string \"step\", expected struct Step at line 1 column 6"},
      {"{}", from_value<Step>, "missing field `name`"},
      {"null", from_value<Step>, "invalid type: null, expected struct Step"},
      {R"({"name":"a","number":1,"name":"b"})", from_value<Step>, "ok"},  // the parsed value kept "b"
      {R"({"na\u006de":"a","number":1})", from_text<Step>, "ok"},
      {R"({"Name":"a","number":1})", from_text<Step>, "missing field `name` at line 1 column 23"},
      {R"({"text":5})", from_text<One>, "invalid type: integer `5`, expected a string at line 1 column 9"},
      {R"({"name":"a","number":1,"canRerun":1})", from_text<Step>,
       "invalid type: integer `1`, expected a boolean at line 1 column 35"},
      {R"({"name":"a","number":1,"tags":"x"})", from_text<Step>,
       "invalid type: string \"x\", expected a sequence at line 1 column 33"},
      {R"({"name":"a",})", from_text<Step>, "trailing comma at line 1 column 13"},
      {R"({"name":"a" "number":1})", from_text<Step>, "expected `,` or `}` at line 1 column 13"},
      {R"({"name" "a"})", from_text<Step>, "expected `:` at line 1 column 9"},
      {R"({"name":"a","number":1,"conclusion":null,"tags":null})", from_value<Step>,
       "invalid type: null, expected a sequence"},
      {R"({"name":"a","number":1,"conclusion":null,"conclusion":"x"})", from_text<Step>,
       "duplicate field `conclusion` at line 1 column 53"},
      {R"({"x":1,"x":[2],"name":"a","number":1})", from_text<Step>, "ok"},
      // Array form.
      {R"(["a",1,null])", from_text<Step>, "ok"},
      {R"(["a"])", from_text<Step>, "invalid length 1, expected struct Step with 5 elements at line 1 column 5"},
      {R"(["a",1])", from_text<Step>, "invalid length 2, expected struct Step with 5 elements at line 1 column 7"},
      {"[]", from_text<One>, "invalid length 0, expected struct One with 1 element at line 1 column 2"},
      {R"(["a","b"])", from_text<One>, "trailing characters at line 1 column 6"},
      {R"(["a",])", from_text<One>, "trailing comma at line 1 column 6"},
      {R"(["a","b"])", from_value<One>, "invalid length 2, expected fewer elements in array"},
      {R"(["a","b"])", from_held<One>, "invalid length 2, expected 1 element in sequence"},
      {R"(["a"])", from_value<Step>, "invalid length 1, expected struct Step with 5 elements"},
      {"[]", from_text<Defaults>, "ok"},
      {"{}", from_text<Defaults>, "ok"},
      {"[1,null,\"open\",4]", from_text<Defaults>, "trailing characters at line 1 column 16"},
      // Numbers.
      {R"({"count":"x"})", from_text<Numbers>, "invalid type: string \"x\", expected u32 at line 1 column 12"},
      {R"({"count":-1})", from_text<Numbers>, "invalid value: integer `-1`, expected u32 at line 1 column 11"},
      {R"({"count":2.0})", from_text<Numbers>, "invalid type: floating point `2.0`, expected u32 at line 1 column 12"},
      {R"({"count":4294967296})", from_text<Numbers>,
       "invalid value: integer `4294967296`, expected u32 at line 1 column 19"},
      {R"({"ms":9223372036854775808})", from_text<Numbers>,
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 25"},
      {R"({"ms":-9223372036854775808})", from_text<Numbers>, "ok"},
      {R"({"big":18446744073709551615})", from_text<Numbers>, "ok"},
      {R"({"big":18446744073709551616})", from_text<Numbers>,
       "invalid type: floating point `18446744073709552000.0`, expected u64 at line 1 column 27"},
      {R"({"part":1e-7})", from_text<Numbers>, "invalid type: floating point `0.0000001`, expected usize at line 1 column 12"},
      {R"({"big":1e2})", from_text<Numbers>, "invalid type: floating point `100.0`, expected u64 at line 1 column 10"},
      {R"({"big":-0})", from_text<Numbers>, "invalid type: floating point `-0.0`, expected u64 at line 1 column 9"},
      {R"({"small":256})", from_text<Numbers>, "invalid value: integer `256`, expected u8 at line 1 column 12"},
      {R"({"part":-1})", from_text<Numbers>, "invalid value: integer `-1`, expected usize at line 1 column 10"},
      {R"({"part":1.5})", from_text<Numbers>, "invalid type: floating point `1.5`, expected usize at line 1 column 11"},
      {R"({"mtime":null})", from_text<Numbers>, "invalid type: null, expected f64 at line 1 column 13"},
      {R"({"mtime":"1"})", from_text<Numbers>, "invalid type: string \"1\", expected f64 at line 1 column 12"},
      {R"({"ratio":1e39})", from_text<Numbers>, "ok"},  // a float field beyond its range reads as infinity
      {R"({"ratio":1e400})", from_text<Numbers>, "number out of range at line 1 column 14"},
      {R"({"mtime":1e39,"ratio":3})", from_text<Numbers>, "ok"},
      {R"({"count":-1})", from_value<Numbers>, "invalid value: integer `-1`, expected u32"},
      {R"({"count":2.0})", from_value<Numbers>, "invalid type: floating point `2.0`, expected u32"},
      {R"({"ms":9223372036854775808})", from_value<Numbers>,
       "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"count":true})", from_value<Numbers>, "invalid type: boolean `true`, expected u32"},
      {R"({"count":[]})", from_text<Numbers>, "invalid type: sequence, expected u32 at line 1 column 9"},
      {R"({"count":{}})", from_value<Numbers>, "invalid type: map, expected u32"},
      {R"({"ratio":"x"})", from_text<Numbers>, "invalid type: string \"x\", expected f32 at line 1 column 12"},
      {R"({"ratio":true})", from_value<Numbers>, "invalid type: boolean `true`, expected f32"},
      {R"({"big":-1})", from_text<Numbers>, "invalid value: integer `-1`, expected u64 at line 1 column 9"},
      {R"({"ms":18446744073709551615})", from_text<Numbers>,
       "invalid value: integer `18446744073709551615`, expected i64 at line 1 column 26"},
      {R"({"ms":-9223372036854775809})", from_text<Numbers>,
       "invalid type: floating point `-9223372036854776000.0`, expected i64 at line 1 column 26"},
      {R"({"ms":1.0})", from_text<Numbers>, "invalid type: floating point `1.0`, expected i64 at line 1 column 9"},
      {R"({"count":4294967296})", from_value<Numbers>, "invalid value: integer `4294967296`, expected u32"},
      {R"({"count":1e2})", from_value<Numbers>, "invalid type: floating point `100.0`, expected u32"},
      {R"({"mtime":3,"ratio":-2})", from_value<Numbers>, "ok"},
      {R"({"part":18446744073709551615})", from_text<Numbers>, "ok"},
      // Enumerations.
      {R"("GitHub")", from_text<Forge>, "unknown variant `GitHub`, expected `github` or `gitlab` at line 1 column 8"},
      {R"("x")", from_text<Status>,
       "unknown variant `x`, expected one of `open`, `draft`, `merged`, `closed` at line 1 column 3"},
      {R"({"github":null})", from_text<Forge>, "ok"},
      {R"({"github":null,"gitlab":null})", from_text<Forge>, "expected value at line 1 column 14"},
      {R"({1:null})", from_text<Forge>, "key must be a string at line 1 column 2"},
      {R"({})", from_text<Forge>, "expected value at line 1 column 2"},
      {R"({ "github" : null })", from_text<Forge>, "ok"},
      {R"({"github":1})", from_text<Forge>, "invalid type: integer `1`, expected unit at line 1 column 11"},
      {R"({"x":null})", from_text<Forge>, "unknown variant `x`, expected `github` or `gitlab` at line 1 column 4"},
      {R"({"github":null)", from_text<Forge>, "EOF while parsing an object at line 1 column 14"},
      {R"({"github")", from_text<Forge>, "EOF while parsing an object at line 1 column 9"},
      {R"({"github"})", from_text<Forge>, "expected `:` at line 1 column 10"},
      {"5", from_text<Forge>, "expected value at line 1 column 1"},
      {"null", from_text<Forge>, "expected value at line 1 column 1"},
      {R"("GitHub")", from_value<Forge>, "unknown variant `GitHub`, expected `github` or `gitlab`"},
      {"1", from_value<Forge>, "invalid type: integer `1`, expected string or map"},
      {"null", from_value<Forge>, "invalid type: null, expected string or map"},
      {"{}", from_value<Forge>, "invalid value: map, expected map with a single key"},
      {R"({"github":null,"gitlab":null})", from_value<Forge>, "invalid value: map, expected map with a single key"},
      {R"({"github":1})", from_value<Forge>, "invalid type: integer `1`, expected unit"},
      {R"({"github":{}})", from_value<Forge>, "invalid type: map, expected unit"},
      {R"({"github":{}})", from_held<Forge>, "ok"},
      {R"("ridova")", from_text<Base>, "ok"},
      {R"("Dark")", from_text<Base>, "unknown variant `Dark`, expected one of `dark`, `ridova`, `light` at line 1 column 6"},
      {R"({"x":null})", from_value<Base>, "unknown variant `x`, expected one of `dark`, `ridova`, `light`"},
      {R"("x")", from_text<Single>, "unknown variant `x`, expected `only` at line 1 column 3"},
      {R"("anything")", from_text<Stage>, "ok"},
      {R"("anything")", from_text<Waiting>, "ok"},
      // Tagged unions.
      {R"({"type":"delta","messageId":"m","part":0,"text":"t"})", from_text<Event>, "ok"},
      {R"({"messageId":"m","part":0,"text":"t","type":"delta"})", from_text<Event>, "ok"},
      {"{}", from_text<Event>, "missing field `type` at line 1 column 2"},
      {R"({"kind":"delta"})", from_text<Event>, "missing field `type` at line 1 column 16"},
      {R"({"type":"error","type":"error","text":"x"})", from_text<Event>,
       "duplicate field `type` at line 1 column 22"},
      {"null", from_text<Event>, "invalid type: null, expected internally tagged enum Event at line 1 column 4"},
      {R"("error")", from_text<Event>,
       "invalid type: string \"error\", expected internally tagged enum Event at line 1 column 7"},
      {R"({"type":1})", from_text<Event>, "invalid type: integer `1`, expected variant identifier at line 1 column 9"},
      {R"({"type":"Delta"})", from_text<Event>,
       "unknown variant `Delta`, expected one of `message`, `delta`, `error` at line 1 column 15"},
      {R"({"type":"message"})", from_text<Event>, "missing field `message`"},
      {R"({"type":"message","message":null})", from_text<Event>, "invalid type: null, expected struct One"},
      {R"({"type":"delta","messageId":null,"part":0,"text":"t"})", from_text<Event>,
       "invalid type: null, expected a string"},
      {R"({"type":"delta","messageId":"m","part":-1,"text":"t"})", from_text<Event>,
       "invalid value: integer `-1`, expected usize"},
      {R"({"type":"delta","messageId":"m","part":0,"text":"t","text":"u"})", from_text<Event>,
       "duplicate field `text`"},
      // With the tag first the variant reads straight from the text; its failures are those of held
      // members all the same: a repeated tag, a fault of syntax after them, the place (nesting: below).
      {R"({"type":"error","text":"x","type":"error"})", from_text<Event>, "duplicate field `type` at line 1 column 33"},
      {R"({"type":"delta","messageId":null,"part":0,"text":tru})", from_text<Event>, "expected ident at line 1 column 53"},
      {R"([{"type":"delta","messageId":5,"part":0,"text":"t"} ])", from_text<std::vector<Event>>,
       "invalid type: integer `5`, expected a string at line 1 column 53"},
      {R"({"type":"error","text":"x","skip":["\ud800"]})", from_text<Event>,
       "unexpected end of hex escape at line 1 column 43"},
      {R"({"name":"a","number":1,"skip":["\ud800"]})", from_text<Step>, "ok"},  // a skipped string is not decoded
      {R"(["error","x"])", from_text<Event>, "ok"},
      {R"(["delta","m"])", from_text<Event>, "invalid length 1, expected struct variant Event::Delta with 3 elements"},
      {R"(["error","a","b"])", from_text<Event>, "invalid length 2, expected 1 element in sequence"},
      {"[]", from_text<Event>, "missing field `type` at line 1 column 2"},
      {R"([{"type":"message"}])", from_text<std::vector<Event>>, "missing field `message` at line 1 column 20"},
      {R"({"type":2,"text":"x"})", from_text<Event>, "invalid type: integer `2`, expected variant identifier at line 1 column 9"},
      {R"({"type":2,"text":"x"})", from_value<Event>, "invalid type: integer `2`, expected variant identifier"},
      {R"({"type":2,"text":"x"})", from_held<Event>, "ok"},
      {R"({"type":7})", from_held<Event>, "invalid value: integer `7`, expected variant index 0 <= i < 3"},
      {"[1]", from_text<Event>, "invalid type: integer `1`, expected variant identifier at line 1 column 2"},
      {R"(["x"])", from_text<Event>, "unknown variant `x`, expected one of `message`, `delta`, `error` at line 1 column 4"},
      {R"(["delta","m",0,"t"])", from_text<Event>, "ok"},
      {R"(["error","x"])", from_value<Event>, "ok"},
      {"[]", from_value<Event>, "missing field `type`"},
      {R"({"type":"x"})", from_value<Event>, "unknown variant `x`, expected one of `message`, `delta`, `error`"},
      {R"({"type":"error","text":"x","text":"y"})", from_value<Event>, "ok"},
      {R"({"type":"message","message":["t"]})", from_text<Event>, "ok"},
      {R"({"type":"message","message":["t","u"]})", from_text<Event>, "invalid length 2, expected 1 element in sequence"},
      {R"({"type":"message","message":[]})", from_text<Event>,
       "invalid length 0, expected struct One with 1 element"},
      {R"({"type":"circle","status":5})", from_text<Event>, "unknown variant `circle`, expected one of `message`, `delta`, `error` at line 1 column 16"},
      {R"({"type":"circle","status":5})", from_text<Shape>, "invalid type: integer `5`, expected string or map"},
      {R"(["square"])", from_text<Shape>, "ok"},
      {R"({"big":18446744073709551616})", from_value<Numbers>,
       "invalid type: floating point `18446744073709552000.0`, expected u64"},
      {"null", from_value<Event>, "invalid type: null, expected internally tagged enum Event"},
      {"{}", from_value<Event>, "missing field `type`"},
      {R"({"type":"square","sides":4})", from_text<Shape>, "ok"},
      {R"({"type":"circle","status":{"open":{}}})", from_text<Shape>, "ok"},
      {R"({"type":"circle","status":{"open":null}})", from_text<Shape>, "ok"},
      {R"({"type":"circle","status":"round"})", from_text<Shape>,
       "unknown variant `round`, expected one of `open`, `draft`, `merged`, `closed`"},
      // Untagged unions.
      {"5", from_text<Color>, "ok"},
      {R"({"r":1,"g":2,"b":3})", from_text<Color>, "ok"},
      {"[1,2,3]", from_text<Color>, "ok"},
      {R"("red")", from_text<Color>, "data did not match any variant of untagged enum CheckLogColor"},
      {"300", from_value<Color>, "data did not match any variant of untagged enum CheckLogColor"},
      {R"({"color":"red"})", from_text<std::map<std::string, Color>>,
       "data did not match any variant of untagged enum CheckLogColor at line 1 column 15"},
      // Flattened records: failures inside them are placed at the end of the object.
      {R"({"content":"c","id":"i","title":"t"})", from_text<Detail>, "ok"},
      {R"({"content":"c","id":"i"})", from_text<Detail>, "missing field `title` at line 1 column 24"},
      {R"({"content":"c","id":"i","id":"j","title":"t"})", from_text<Detail>,
       "duplicate field `id` at line 1 column 45"},
      {R"({"id":"i","title":"t","status":"x","content":"c"})", from_text<Detail>,
       "unknown variant `x`, expected one of `open`, `draft`, `merged`, `closed` at line 1 column 49"},
      {R"({"content":"c","content":"d","id":"i","title":"t"})", from_text<Detail>,
       "duplicate field `content` at line 1 column 24"},
      {R"({"content":"c","x":1,"x":2,"id":"i","title":"t"})", from_text<Detail>, "ok"},
      {R"(["c"])", from_value<Detail>, "invalid type: sequence, expected struct Detail"},
      {R"(["c"])", from_text<Detail>, "invalid type: sequence, expected struct Detail at line 1 column 0"},
      {R"({"id":"i","title":"t"})", from_value<Detail>, "missing field `content`"},
      // Lists, maps, tuples.
      {R"([1,"x",3])", from_text<std::vector<std::uint32_t>>,
       "invalid type: string \"x\", expected u32 at line 1 column 6"},
      {"{}", from_text<std::vector<std::uint32_t>>, "invalid type: map, expected a sequence at line 1 column 0"},
      {"[]", from_text<std::map<std::string, bool>>, "invalid type: sequence, expected a map at line 1 column 0"},
      {"5", from_value<std::vector<std::uint32_t>>, "invalid type: integer `5`, expected a sequence"},
      {R"(["a"])", (from_text<std::pair<std::string, std::uint32_t>>),
       "invalid length 1, expected a tuple of size 2 at line 1 column 5"},
      {R"(["a",1,2])", (from_text<std::pair<std::string, std::uint32_t>>), "trailing characters at line 1 column 8"},
      {R"(["a",1,2])", (from_value<std::pair<std::string, std::uint32_t>>),
       "invalid length 3, expected fewer elements in array"},
      {R"(["a",1])", (from_value<std::tuple<std::string, std::uint32_t, bool>>),
       "invalid length 2, expected a tuple of size 3"},
      {R"({"a":1})", (from_text<std::pair<std::string, std::uint32_t>>),
       "invalid type: map, expected a tuple of size 2 at line 1 column 0"},
      {"7", (from_value<std::pair<std::string, std::uint32_t>>),
       "invalid type: integer `7`, expected a tuple of size 2"},
      // The whole text.
      {"{} x", from_text<json::Value>, "trailing characters at line 1 column 4"},
      {"[1]\n\nx", from_text<json::Value>, "trailing characters at line 3 column 1"},
      {"[1] \r\n\t", from_text<json::Value>, "ok"},
      {"[1]\f", from_text<json::Value>, "trailing characters at line 1 column 4"},
      {"{}\r\nx", from_text<json::Value>, "trailing characters at line 2 column 1"},
      {R"({"ab)", from_text<json::Value>, "EOF while parsing a string at line 1 column 4"},
      {R"({"a")", from_text<json::Value>, "EOF while parsing an object at line 1 column 4"},
      {R"({"a":)", from_text<json::Value>, "EOF while parsing a value at line 1 column 5"},
      {"{", from_text<json::Value>, "EOF while parsing an object at line 1 column 1"},
      {"[1,2,]", from_text<std::vector<std::uint32_t>>, "trailing comma at line 1 column 6"},
      {"truex", from_text<json::Value>, "trailing characters at line 1 column 5"},
      {"fals", from_text<json::Value>, "EOF while parsing a value at line 1 column 4"},
      {"nUll", from_text<json::Value>, "expected ident at line 1 column 2"},
      {"[nul]", from_text<json::Value>, "expected ident at line 1 column 5"},
      {nested(127), from_text<json::Value>, "ok"},
      {nested(128), from_text<json::Value>, "recursion limit exceeded at line 1 column 128"},
      {R"({"name":"a","number":1,"deep":)" + nested(500) + "}", from_text<Step>, "ok"},
      {R"({"type":"error","text":"x","deep":)" + nested(126) + "}", from_text<Event>, "ok"},
      {R"({"type":"error","text":"x","deep":)" + nested(127) + "}", from_text<Event>,
       "recursion limit exceeded at line 1 column 161"},
      {R"({"content":"c","id":"i","title":"t","deep":)" + nested(127) + "}", from_text<Detail>,
       "recursion limit exceeded at line 1 column 170"},
      {"", from_text<json::Value>, "EOF while parsing a value at line 1 column 0"},
      {"   ", from_text<Step>, "EOF while parsing a value at line 1 column 3"},
      {"nul", from_text<json::Value>, "EOF while parsing a value at line 1 column 3"},
      {"nulx", from_text<json::Value>, "expected ident at line 1 column 4"},
      {"tru", from_text<bool>, "EOF while parsing a value at line 1 column 3"},
      {"[1,2", from_text<json::Value>, "EOF while parsing a list at line 1 column 4"},
      {"[1,2", from_text<std::vector<std::uint32_t>>, "EOF while parsing a list at line 1 column 4"},
      {R"({"a":1)", from_text<json::Value>, "EOF while parsing an object at line 1 column 6"},
      {R"({"name":"a")", from_text<Step>, "EOF while parsing an object at line 1 column 11"},
      {R"("abc)", from_text<json::Value>, "EOF while parsing a string at line 1 column 4"},
      {"[", from_text<json::Value>, "EOF while parsing a list at line 1 column 1"},
      {"[1,]", from_text<json::Value>, "trailing comma at line 1 column 4"},
      {R"({"a":1,})", from_text<json::Value>, "trailing comma at line 1 column 8"},
      {R"({"a":1 "b":2})", from_text<json::Value>, "expected `,` or `}` at line 1 column 8"},
      {"[1 2]", from_text<json::Value>, "expected `,` or `]` at line 1 column 4"},
      {"{1:2}", from_text<json::Value>, "key must be a string at line 1 column 2"},
      {R"({"a" 1})", from_text<json::Value>, "expected `:` at line 1 column 6"},
      {"x", from_text<json::Value>, "expected value at line 1 column 1"},
      {R"("\q")", from_text<json::Value>, "invalid escape at line 1 column 3"},
      {"\"a\nb\"", from_text<json::Value>,
       "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      // In a string that is skipped (an unknown key's value) the character's own column is given.
      {"{\"x\":\"\x01\"}", from_text<Step>,
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 6"},
      {"1e400", from_text<json::Value>, "number out of range at line 1 column 5"},
      {"1e-400", from_text<json::Value>, "ok"},
      {"01", from_text<json::Value>, "invalid number at line 1 column 2"},
      {"-01", from_text<json::Value>, "invalid number at line 1 column 3"},
      {"+1", from_text<json::Value>, "expected value at line 1 column 1"},
      {".5", from_text<json::Value>, "expected value at line 1 column 1"},
      {"1E+5", from_text<double>, "ok"},
      {"1e5x", from_text<json::Value>, "trailing characters at line 1 column 4"},
      {R"({"canRerun":tru})", from_text<Step>, "expected ident at line 1 column 16"},
      {"-", from_text<json::Value>, "EOF while parsing a value at line 1 column 1"},
      {"1.", from_text<json::Value>, "EOF while parsing a value at line 1 column 2"},
      {"1.x", from_text<json::Value>, "invalid number at line 1 column 3"},
      {"1e+", from_text<json::Value>, "EOF while parsing a value at line 1 column 3"},
      {"-a", from_text<json::Value>, "invalid number at line 1 column 2"},
      {R"("\ud800")", from_text<json::Value>, "unexpected end of hex escape at line 1 column 8"},
      {R"("\udc00")", from_text<json::Value>, "lone leading surrogate in hex escape at line 1 column 7"},
      {R"("\ud800\u0041")", from_text<json::Value>, "lone leading surrogate in hex escape at line 1 column 13"},
      {R"("\u12")", from_text<json::Value>, "EOF while parsing a string at line 1 column 6"},
      {R"("\u12G4")", from_text<json::Value>, "invalid escape at line 1 column 7"},
      {"\"\xff\"", from_text<json::Value>, "invalid unicode code point at line 1 column 3"},
      {"{\n  \"name\": \"a\",\n  \"number\": true\n}", from_text<Step>,
       "invalid type: boolean `true`, expected u32 at line 3 column 16"},
  };
  // The array form of a record is stricter than the object form. {"name":"a","number":1} with an
  // unknown key added is a complete Step, yet ["a",1] fails with length 2 of 5 elements and
  // ["a",1,null] passes. Defaults accepts both [] and {}. Keep such pairs together when a record
  // type in the table changes, since adding a field can alter the element count in the messages.
  return all;
}

// A single test covers the table, so a filter on test names cannot pick out one row. The rows do
// not depend on one another: each call starts from its own input text and leaves nothing behind
// for the next.
TEST(Errors, TableOfCases) {
  // The row is taken by reference, which avoids copying two strings and a function for each step;
  // the longest inputs hold a thousand brackets, from nested(500).
  for (const Case& c : cases()) {
    // EXPECT_EQ lets the loop go on after a mismatch, so one run lists every row that a change in
    // wording has touched. All failures share this source line, which is why the input is printed
    // with them. Where several rows use the same text, as {"type":2,"text":"x"} does for three
    // helpers, the expected and actual messages tell them apart.
    EXPECT_EQ(c.read(c.input), c.expected) << "input: " << c.input;
  }
}

}  // namespace
