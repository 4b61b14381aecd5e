// Input: one reading position on any road, with each road's failure texts.

#include <cmath>
#include <limits>

#include "context.h"

namespace json {

using detail::Context;

namespace {

std::string invalid_value_text(std::string_view unexpected, std::string_view expected) {
  std::string out = "invalid value: ";
  out.append(unexpected);
  out.append(", expected ");
  out.append(expected);
  return out;
}

// Separate signed and unsigned overloads keep the full range of both: neither a large unsigned
// value nor a negative one is converted before printing.
std::string integer_text(std::uint64_t u) { return "integer `" + std::to_string(u) + "`"; }
std::string integer_text(std::int64_t i) { return "integer `" + std::to_string(i) + "`"; }

}  // namespace

bool Input::failed() const { return ctx_->failed; }

// The readers below hand this result straight back as their own, so a failure can be raised and
// returned in one statement.
bool Input::fail(std::string message) { return ctx_->fail(std::move(message)); }

// A node describes itself, while text is judged by what stands at the reading place. The text
// readers here therefore call this kind of failure before eating anything of the value.
bool Input::invalid_type(std::string_view expected) {
  if (text()) return ctx_->peek_invalid_type(expected);
  return ctx_->fail(detail::invalid_type_text(detail::unexpected_of(*node_), expected));
}

bool Input::invalid_value(std::string_view unexpected, std::string_view expected) {
  return ctx_->fail(invalid_value_text(unexpected, expected));
}

bool Input::invalid_length(std::size_t n, std::string_view expected) {
  return ctx_->fail("invalid length " + std::to_string(n) + ", expected " + std::string(expected));
}

bool Input::missing_field(std::string_view key) {
  return ctx_->fail("missing field `" + std::string(key) + "`");
}

bool Input::duplicate_field(std::string_view key) {
  return ctx_->fail("duplicate field `" + std::string(key) + "`");
}

// The wording depends on how many names there are: two give "expected `a` or `b`", three give
// "expected one of `a`, `b`, `c`", in the order of the list.
bool Input::unknown_variant(std::string_view text, const std::vector<std::string_view>& expected) {
  std::string m = "unknown variant `" + std::string(text) + "`, ";
  if (expected.empty()) {
    m += "there are no variants";
  } else if (expected.size() == 1) {
    m += "expected `" + std::string(expected[0]) + "`";
  } else if (expected.size() == 2) {
    m += "expected `" + std::string(expected[0]) + "` or `" + std::string(expected[1]) + "`";
  } else {
    m += "expected one of ";
    for (std::size_t i = 0; i < expected.size(); ++i) {
      if (i) m += ", ";
      m += "`" + std::string(expected[i]) + "`";
    }
  }
  return ctx_->fail(std::move(m));
}

// On text this judges by the first character after whitespace and leaves it unread, so "tru" still
// counts as Bool and fails only when read. End of input and characters that start no value give
// nullopt.
std::optional<Kind> Input::peek() {
  if (!text()) return node_->kind();
  switch (ctx_->ws()) {
    case 'n': return Kind::Null;
    case 't': case 'f': return Kind::Bool;
    case '"': return Kind::String;
    case '[': return Kind::Array;
    case '{': return Kind::Object;
    case '-': case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9': return Kind::Number;
    default: return std::nullopt;
  }
}

bool Input::read_bool(bool& out) {
  if (!text()) {
    if (node_->is_bool()) {
      out = node_->as_bool();
      return true;
    }
    return invalid_type("a boolean");
  }
  Context& c = *ctx_;
  int ch = c.ws();
  if (ch < 0) return c.peek_error(detail::kEofValue);
  if (ch == 't') {
    // The first letter is eaten before parse_ident, which is given just the rest of the word.
    // `out` is written once the whole word has matched.
    c.eat();
    if (!c.parse_ident("rue")) return false;
    out = true;
    return true;
  }
  if (ch == 'f') {
    c.eat();
    if (!c.parse_ident("alse")) return false;
    out = false;
    return true;
  }
  return c.peek_invalid_type("a boolean");
}

bool Input::read_string(std::string& out) {
  if (!text()) {
    if (node_->is_string()) {
      out = node_->as_string();
      return true;
    }
    return invalid_type("a string");
  }
  Context& c = *ctx_;
  int ch = c.ws();
  if (ch < 0) return c.peek_error(detail::kEofValue);
  if (ch != '"') return c.peek_invalid_type("a string");
  c.eat();
  std::string_view s;
  if (!c.parse_str(s)) return false;
  // The view is copied into `out`, so the caller's string does not depend on where parse_str keeps
  // its characters.
  out.assign(s.data(), s.size());
  return true;
}

namespace {

// The number at the text reader's place for an integer or float field.
bool text_number(Context& c, detail::ParsedNumber& n, std::string_view expected) {
  int ch = c.ws();
  if (ch < 0) return c.peek_error(detail::kEofValue);
  if (ch == '-') {
    // The sign is eaten here and passed on as a flag: false stands for a negative number. Despite
    // its name, parse_integer can also report a Float, which the callers sort out by `repr`.
    c.eat();
    return c.parse_integer(false, n);
  }
  if (ch >= '0' && ch <= '9') return c.parse_integer(true, n);
  return c.peek_invalid_type(expected);
}

}  // namespace

// `max` lets one reader serve narrower unsigned ranges: with max 255, 255 is stored and 300 fails
// with "invalid value: integer `300`, expected " and the caller's text. `out` stays untouched on
// failure.
bool Input::read_u64(std::uint64_t& out, std::uint64_t max, const char* expected) {
  detail::ParsedNumber n;
  if (!text()) {
    if (!node_->is_number()) return invalid_type(expected);
    const Number& v = node_->as_number();
    n.repr = v.repr();
    if (v.is_uint()) n.u = v.uint_value();
    else if (v.is_int()) n.i = v.int_value();
    else n.d = v.float_value();
  } else if (!text_number(*ctx_, n, expected)) {
    return false;
  }
  bool ok = false;
  switch (n.repr) {
    case Number::Repr::UInt:
      if (n.u <= max) {
        out = n.u;
        return true;
      }
      ok = invalid_value(integer_text(n.u), expected);
      break;
    // An Int is refused without looking at its value, so acceptable numbers have to arrive as
    // UInt.
    case Number::Repr::Int: ok = invalid_value(integer_text(n.i), expected); break;
    case Number::Repr::Float:
      // A fraction form is a wrong type, not a wrong value, even when it is whole: 1.0 is refused
      // as "floating point `1.0`".
      ok = ctx_->fail(detail::invalid_type_text(detail::unexpected_of(n), expected));
      break;
  }
  // The number has already been consumed when its range or type is refused, so the failure's
  // position is settled afterwards. A node has no reading place of its own.
  if (text()) ctx_->fix_position();
  return ok;
}

bool Input::read_i64(std::int64_t& out, std::int64_t min, std::int64_t max, const char* expected) {
  detail::ParsedNumber n;
  if (!text()) {
    if (!node_->is_number()) return invalid_type(expected);
    const Number& v = node_->as_number();
    n.repr = v.repr();
    if (v.is_uint()) n.u = v.uint_value();
    else if (v.is_int()) n.i = v.int_value();
    else n.d = v.float_value();
  } else if (!text_number(*ctx_, n, expected)) {
    return false;
  }
  bool ok = false;
  switch (n.repr) {
    case Number::Repr::UInt:
      // Comparing as unsigned refuses 9223372036854775808 before the cast could change it. `max`
      // must not be negative, or its cast would become a huge limit; `min` is not consulted here,
      // so it is expected to be zero or less.
      if (n.u <= static_cast<std::uint64_t>(max)) {
        out = static_cast<std::int64_t>(n.u);
        return true;
      }
      ok = invalid_value(integer_text(n.u), expected);
      break;
    case Number::Repr::Int:
      if (n.i >= min && n.i <= max) {
        out = n.i;
        return true;
      }
      ok = invalid_value(integer_text(n.i), expected);
      break;
    case Number::Repr::Float:
      ok = ctx_->fail(detail::invalid_type_text(detail::unexpected_of(n), expected));
      break;
  }
  if (text()) ctx_->fix_position();
  return ok;
}

// Integers are accepted as well and rounded to the nearest double where needed: beyond 2^53 not
// every integer has an exact one, so 9007199254740993 becomes 9007199254740992.
bool Input::read_f64(double& out) {
  detail::ParsedNumber n;
  if (!text()) {
    if (!node_->is_number()) return invalid_type("f64");
    out = node_->as_number().as_double();
    return true;
  }
  if (!text_number(*ctx_, n, "f64")) return false;
  switch (n.repr) {
    case Number::Repr::UInt: out = static_cast<double>(n.u); break;
    case Number::Repr::Int: out = static_cast<double>(n.i); break;
    case Number::Repr::Float: out = n.d; break;
  }
  return true;
}

namespace {
// Rounds to the nearest float the way a narrowing conversion does, with numbers past the float
// range becoming infinite instead of undefined behaviour.
float narrow(double d) {
  constexpr double kMax = std::numeric_limits<float>::max();
  constexpr double kOverflow = 0x1.ffffffp127;  // halfway between the largest float and 2^128
  constexpr float kInf = std::numeric_limits<float>::infinity();
  // The halfway point itself goes to infinity, as rounding ties to even would take it to 2^128.
  // NaN fails both comparisons and reaches the plain cast.
  if (std::fabs(d) >= kOverflow) return d > 0 ? kInf : -kInf;
  // Values between the largest float and the halfway point round down to that float; they are set
  // explicitly because they lie outside the range a cast may take.
  if (std::fabs(d) > kMax) return static_cast<float>(d > 0 ? kMax : -kMax);
  return static_cast<float>(d);
}
}  // namespace

bool Input::read_f32(float& out) {
  detail::ParsedNumber n;
  if (!text()) {
    if (!node_->is_number()) return invalid_type("f32");
    out = narrow(node_->as_number().as_double());
    return true;
  }
  if (!text_number(*ctx_, n, "f32")) return false;
  switch (n.repr) {
    // Every 64-bit integer lies well inside the float range, so only the Float case needs narrow.
    case Number::Repr::UInt: out = static_cast<float>(n.u); break;
    case Number::Repr::Int: out = static_cast<float>(n.i); break;
    case Number::Repr::Float: out = narrow(n.d); break;
  }
  return true;
}

bool Input::read_value(Value& out) {
  if (!text()) {
    out = *node_;
    return true;
  }
  // While something is being held, the value is parsed in the same mode that read_held always asks
  // for.
  return ctx_->parse_any(out, ctx_->holding > 0);
}

bool Input::read_held(Value& out) {
  if (!text()) {
    out = *node_;
    return true;
  }
  return ctx_->parse_any(out, true);
}

bool Input::skip() {
  // A node needs no skipping, because element() and member() have already moved the index past it.
  // Text must be consumed, or the next step would find this value where it expects a comma or a
  // closing bracket.
  if (!text()) return true;
  if (ctx_->holding > 0) {
    // Held members are parsed whole: nesting counts, and strings must be well-formed.
    Value unused;
    return ctx_->parse_any(unused, true);
  }
  return ctx_->ignore_value();
}

bool Input::read_unit() {
  if (!text()) {
    if (node_->is_null()) return true;
    // An empty object passes for unit on the Held road only; on the Value road it is an invalid
    // type.
    if (road_ == Road::Held && node_->is_object() && node_->size() == 0) return true;
    return invalid_type("unit");
  }
  Context& c = *ctx_;
  int ch = c.ws();
  if (ch < 0) return c.peek_error(detail::kEofValue);
  if (ch == 'n') {
    c.eat();
    return c.parse_ident("ull");
  }
  return c.peek_invalid_type("unit");
}

// End means null, which on text has been consumed. Item means a value is still waiting to be read
// from this same Input; at end of input that is also the answer, and the read that follows reports
// the failure.
Input::Step Input::option() {
  if (!text()) return node_->is_null() ? Step::End : Step::Item;
  Context& c = *ctx_;
  if (c.ws() == 'n') {
    c.eat();
    return c.parse_ident("ull") ? Step::End : Step::Fail;
  }
  return Step::Item;
}

// Once this returns true, end_array must be called even if an element fails, since it undoes
// enter(). When this returns false no such call is due.
bool Input::begin_array(const char* expected) {
  index_ = 0;
  if (!text()) {
    if (node_->is_array()) return true;
    return invalid_type(expected);
  }
  Context& c = *ctx_;
  int ch = c.ws();
  if (ch < 0) return c.peek_error(detail::kEofValue);
  if (ch != '[') return c.peek_invalid_type(expected);
  if (!c.enter()) return false;
  c.eat();
  return true;
}

// On a node index_ is the position of the next element; on text it only tells whether an element
// has been started (0 or 1). The closing bracket is left for end_array.
Input::Step Input::next_element() {
  if (!text()) return index_ < node_->as_array().size() ? Step::Item : Step::End;
  Context& c = *ctx_;
  int ch = c.ws();
  if (ch == ']') return Step::End;
  // A comma counts as a separator only after an element. In "[,1]" it is left in place and Item is
  // returned, so reading the element fails on it.
  if (ch == ',' && index_ != 0) {
    c.eat();
    ch = c.ws();
  } else if (ch >= 0 && index_ != 0) {
    c.peek_error(detail::kExpectedListCommaOrEnd);
    return Step::Fail;
  } else if (ch < 0) {
    c.peek_error(detail::kEofList);
    return Step::Fail;
  }
  index_ = 1;
  // "[]" has already ended above, so a bracket here can only follow a comma, as in "[1,]".
  if (ch == ']') {
    c.peek_error(detail::kTrailingComma);
    return Step::Fail;
  }
  if (ch < 0) {
    c.peek_error(detail::kEofValue);
    return Step::Fail;
  }
  return Step::Item;
}

// Call once for each Item, as a node's index moves on here. The child is an Input of its own, so a
// nested list does not disturb this one's index_, though both share the context and its reading
// place.
Input Input::element() {
  if (!text()) return Input(ctx_, road_, &node_->as_array()[index_++]);
  return Input(ctx_, Road::Text, nullptr);
}

// Text gives 0, as its length is not known before reading.
std::size_t Input::array_size() const { return node_ && node_->is_array() ? node_->size() : 0; }

std::size_t Input::text_place() const { return text() ? ctx_->index() : 0; }

// Estimates a list's final length from the n elements read since offset `from`, taken with
// text_place() right after the opening bracket. Only the outermost value qualifies; 0 means no
// estimate. With from = 1, 10 elements in 100 bytes and a text of 1001 bytes, 1000 / 100 * 10
// gives 100, and the result is 113.
std::size_t Input::guess_length(std::size_t from, std::size_t n) const {
  const Context& c = *ctx_;
  if (!text() || n == 0 || !c.outer || c.begin + from != c.outer + 1) return 0;
  std::size_t read = c.index() - from;
  if (read == 0) return 0;
  // An eighth more than the elements so far suggest, so that a list whose later elements run a
  // little longer is not copied once more near its end.
  double all = static_cast<double>(n) * static_cast<double>(c.length() - from) / static_cast<double>(read);
  return static_cast<std::size_t>(all * 1.125) + 1;
}

bool Input::end_array(bool ok) {
  if (!text()) {
    if (!ok) return false;
    std::size_t n = node_->size();
    // Elements left over are a failure, which is how a list too long for a fixed-size target is
    // caught: with 3 elements and 2 taken, the Held road says "invalid length 3, expected 2
    // elements in sequence".
    if (index_ < n) {
      if (road_ == Road::Value) return invalid_length(n, "fewer elements in array");
      return invalid_length(n, detail::elements_in_sequence(index_));
    }
    return true;
  }
  Context& c = *ctx_;
  // Runs whether or not the elements were read well, to balance the enter() in begin_array.
  c.leave();
  std::ptrdiff_t ep = -1;
  const char* e = c.end_seq(ep);
  // An error at the closing bracket counts only if the elements succeeded; otherwise the earlier
  // failure keeps its message.
  if (ok && e) {
    c.fail(e);
    // Set after fail(), so that the place reported by end_seq is the one that stays.
    c.pos = ep;
    return false;
  }
  if (!ok) c.fix_position();
  return ok;
}

bool Input::begin_object(const char* expected) {
  index_ = 0;
  if (!text()) {
    if (node_->is_object()) return true;
    return invalid_type(expected);
  }
  Context& c = *ctx_;
  int ch = c.ws();
  if (ch < 0) return c.peek_error(detail::kEofValue);
  if (ch != '{') return c.peek_invalid_type(expected);
  // Entering comes before eating, so a refused level is reported with the brace still unread. A
  // success has to be matched by end_object.
  if (!c.enter()) return false;
  c.eat();
  return true;
}

// On a node the index does not move here but in member(), so asking twice without member() gives
// the same key again. On text the key is consumed and the colon is left for member().
Input::Step Input::next_key(std::string_view& key) {
  if (!text()) {
    const auto& o = node_->as_object();
    if (index_ >= o.size()) return Step::End;
    key = o[index_].key;
    return Step::Item;
  }
  Context& c = *ctx_;
  int ch = c.ws();
  if (ch == '}') return Step::End;
  if (ch == ',' && index_ != 0) {
    c.eat();
    ch = c.ws();
  } else if (ch >= 0 && index_ != 0) {
    c.peek_error(detail::kExpectedObjectCommaOrEnd);
    return Step::Fail;
  } else if (ch < 0) {
    c.peek_error(detail::kEofObject);
    return Step::Fail;
  }
  index_ = 1;
  if (ch == '"') {
    c.eat();
    return c.parse_str(key) ? Step::Item : Step::Fail;
  }
  if (ch == '}') c.peek_error(detail::kTrailingComma);
  else if (ch < 0) c.peek_error(detail::kEofValue);
  else c.peek_error(detail::kKeyMustBeString);
  return Step::Fail;
}

// Must follow each Item from next_key before the value is read or skipped. On text it consumes the
// colon, and `value` is usable only if that succeeds.
bool Input::member(Input& value) {
  if (!text()) {
    value = Input(ctx_, road_, &node_->as_object()[index_++].value);
    return true;
  }
  value = Input(ctx_, Road::Text, nullptr);
  return ctx_->parse_object_colon();
}

bool Input::end_object(bool ok) {
  // Unlike end_array, members left unread in a node are no failure.
  if (!text()) return ok;
  Context& c = *ctx_;
  c.leave();
  std::ptrdiff_t ep = -1;
  const char* e = c.end_map(ep);
  if (ok && e) {
    c.fail(e);
    c.pos = ep;
    return false;
  }
  if (!ok) c.fix_position();
  return ok;
}

namespace detail {

std::string tuple_expected(std::size_t n) { return "a tuple of size " + std::to_string(n); }

std::string elements_in_sequence(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " element in sequence" : " elements in sequence");
}

Result<void> run_text(std::string_view text, bool (*read)(Input&, void*), void* out) {
  Context c;
  c.begin = text.data();
  c.p = text.data();
  c.end = text.data() + text.size();
  // Marks where the outermost value starts, which guess_length compares against.
  if (c.ws() >= 0) c.outer = c.p;
  Input in(&c, Road::Text, nullptr);
  if (!read(in, out)) return Error(c.full_message());
  // Only whitespace may follow the value: "1 2" fails here although `read` succeeded and may
  // already have filled `out`.
  if (c.ws() >= 0) {
    c.peek_error(kTrailingCharacters);
    return Error(c.full_message());
  }
  return {};
}

// Tells whether `head`, the possibly cut-off start of a text, could still belong to a text that
// `read` accepts. What follows a complete value is not checked.
bool run_start(std::string_view head, bool (*read)(Input&, void*), void* out) {
  // A token cut off at the end can fail as something else than a cut ("-" as a bad number), so a
  // failure this near the end counts as the cut.
  constexpr std::size_t kTail = 64;
  Context c;
  c.begin = head.data();
  c.p = head.data();
  c.end = head.data() + head.size();
  Input in(&c, Road::Text, nullptr);
  if (read(in, out)) return true;
  c.fix_position();
  // With 1000 bytes, a failure at 936 or later counts as the cut, and with 64 or fewer any failure
  // does. A negative position says nothing about the place, so it is given the benefit of the
  // doubt.
  if (c.pos < 0 || static_cast<std::size_t>(c.pos) + kTail >= head.size()) return true;
  const std::string_view m = c.message;
  return m.starts_with("EOF while") || m == kUnexpectedEndOfHex;
}

Result<void> run_value(const Value& v, Road road, bool (*read)(Input&, void*), void* out) {
  Context c;
  // There is no text behind this context, so Road::Text is turned into Road::Value to keep the
  // Input working on the node.
  Input in(&c, road == Road::Text ? Road::Value : road, &v);
  if (!read(in, out)) return Error(c.message);
  return {};
}

}  // namespace detail

Result<Value> parse(std::string_view text) { return from_text<Value>(text); }

}  // namespace json
