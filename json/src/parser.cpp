// The text road: a one-pass reader over UTF-8 text with the failure texts and places of the
// project's JSON rules.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_map>

#include "context.h"

namespace json::detail {

// Reads JSON text in one forward pass of the cursor p, building values in parse_any or checking
// and dropping them in ignore_value. The readers return false once a failure is recorded and
// callers pass that up; end_seq and end_map instead return a failure text, or null on success, for
// the caller to record. Strings with escapes are decoded into the shared scratch buffer, so a view
// of one lasts until scratch is next rewritten. Containers gather children on the shared stacks
// values and members, each level above its own base. Line and column are worked out from pos when
// the message is asked for.
std::string Context::full_message() const {
  if (pos < 0 || !begin) return message;
  std::size_t i = static_cast<std::size_t>(pos);
  std::size_t start_of_line = 0;
  std::size_t line = 1;
  for (std::size_t k = 0; k < i; ++k) {
    if (begin[k] == '\n') {
      ++line;
      start_of_line = k + 1;
    }
  }
  return message + " at line " + std::to_string(line) + " column " + std::to_string(i - start_of_line);
}

// The caller has eaten the first letter, so rest for null is "ull".
bool Context::parse_ident_slow(const char* rest) {
  for (const char* e = rest; *e; ++e) {
    int c = next_char();
    if (c < 0) return error(kEofValue);
    if (c != static_cast<unsigned char>(*e)) return error(kExpectedIdent);
  }
  return true;
}

namespace {

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Whether a float text that overflowed or underflowed names a number of magnitude above one.
bool magnitude_above_one(std::string_view t) {
  // Finds the power of ten of the first nonzero digit without converting. "12e400" gives 2 + 400 =
  // 402, too large; "0.001e-400" has two zeros after the point and gives -400 - 2 = -402, too
  // small.
  std::size_t i = 0;
  if (i < t.size() && t[i] == '-') ++i;
  long long int_digits = 0;
  bool nonzero_int = false;
  while (i < t.size() && is_digit(t[i])) {
    if (t[i] != '0' || nonzero_int) { nonzero_int = true; ++int_digits; }
    ++i;
  }
  long long lead_zeros = 0;
  if (i < t.size() && t[i] == '.') {
    ++i;
    bool seen = false;
    while (i < t.size() && is_digit(t[i])) {
      if (!nonzero_int && !seen) {
        if (t[i] == '0') ++lead_zeros;
        else seen = true;
      }
      ++i;
    }
  }
  long long exp = 0;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    bool neg = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
    while (i < t.size() && is_digit(t[i])) {
      // Digits past this bound are stepped over but not added, so a very long exponent cannot
      // overflow exp.
      if (exp < 1000000000) exp = exp * 10 + (t[i] - '0');
      ++i;
    }
    if (neg) exp = -exp;
  }
  long long magnitude = nonzero_int ? int_digits + exp : exp - lead_zeros;
  return magnitude > 0;
}

}  // namespace

// After the sign: an integer, kept as u64 or i64 while it fits, else a float.
bool Context::parse_integer(bool positive, ParsedNumber& out) {
  // For a negative number the sign was just eaten, so one byte back is the '-' that the float
  // conversion must see.
  const char* start = positive ? p : p - 1;
  int c = next_char();
  if (c < 0) return error(kEofValue);
  if (c == '0') {
    // A zero may not lead other digits: "01" fails, while "0", "0.5" and "0e1" pass.
    if (is_digit(peek_or_null())) return peek_error(kInvalidNumber);
  } else if (c >= '1' && c <= '9') {
    std::uint64_t sig = static_cast<std::uint64_t>(c - '0');
    for (;;) {
      int d = peek_or_null();
      if (!is_digit(d)) break;
      std::uint64_t digit = static_cast<std::uint64_t>(d - '0');
      // Tests sig * 10 + digit against the maximum before computing it: after 1844674407370955161
      // a 5 still fits, a 6 does not.
      if (sig > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
        // Too large for 64 bits: the rest reads as a float.
        while (is_digit(peek_or_null())) eat();
        return parse_float(positive, start, out, false);
      }
      eat();
      sig = sig * 10 + digit;
    }
    int n = peek_or_null();
    // sig is dropped here; parse_float converts the whole text again from start.
    if (n == '.' || n == 'e' || n == 'E') return parse_float(positive, start, out, false);
    if (positive) {
      out.repr = Number::Repr::UInt;
      out.u = sig;
    } else if (sig <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1 && sig != 0) {
      // Reaches down to -9223372036854775808. Subtracting in unsigned arithmetic wraps to the
      // right bits where negating a signed 2^63 would overflow.
      out.repr = Number::Repr::Int;
      out.i = static_cast<std::int64_t>(0 - sig);
    } else {
      // Fits u64 but not i64 once negated, so it becomes a double and may lose low digits.
      out.repr = Number::Repr::Float;
      out.d = -static_cast<double>(sig);
    }
    return true;
  } else {
    return error(kInvalidNumber);
  }
  // A single zero.
  int n = peek_or_null();
  if (n == '.' || n == 'e' || n == 'E') return parse_float(positive, start, out, false);
  if (positive) {
    out.repr = Number::Repr::UInt;
    out.u = 0;
  } else {
    out.repr = Number::Repr::Float;  // "-0" reads as the float -0.0
    out.d = -0.0;
  }
  return true;
}

// At '.', 'e' or 'E' (or after the digits of a long integer): the fraction and exponent, then the
// float of the whole text from `start`.
bool Context::parse_float(bool positive, const char* start, ParsedNumber& out, bool single) {
  (void)positive;
  if (peek_or_null() == '.') {
    eat();
    bool digit = false;
    while (is_digit(peek_or_null())) {
      eat();
      digit = true;
    }
    // A point needs a digit after it; "1." at the end of input and "1.x" fail with different
    // texts.
    if (!digit) return peek() < 0 ? peek_error(kEofValue) : peek_error(kInvalidNumber);
  }
  int e = peek_or_null();
  if (e == 'e' || e == 'E') {
    eat();
    int s = peek_or_null();
    if (s == '+' || s == '-') eat();
    int c = next_char();
    if (c < 0) return error(kEofValue);
    if (!is_digit(c)) return error(kInvalidNumber);
    while (is_digit(peek_or_null())) eat();
  }
  out.repr = Number::Repr::Float;
  // p stands just past the number, so the view covers sign, digits, fraction and exponent.
  return finish_float(std::string_view(start, static_cast<std::size_t>(p - start)), single, out.d);
}

// Expects text that already follows the number grammar; only its range is decided here. On out of
// range from_chars leaves the value alone, and magnitude_above_one separates the two cases:
// "1e400" fails, "-1e-400" becomes -0.0.
bool Context::finish_float(std::string_view text, bool single, double& out) {
  if (single) {
    // Converted straight to float, since a detour through double could round twice.
    float f = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), f);
    if (r.ec == std::errc::result_out_of_range) {
      if (magnitude_above_one(text)) return error(kNumberOutOfRange);
      f = text[0] == '-' ? -0.0f : 0.0f;
    } else if (std::isinf(f)) {
      return error(kNumberOutOfRange);
    }
    out = f;
  } else {
    double d = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), d);
    if (r.ec == std::errc::result_out_of_range) {
      if (magnitude_above_one(text)) return error(kNumberOutOfRange);
      d = text[0] == '-' ? -0.0 : 0.0;
    } else if (std::isinf(d)) {
      return error(kNumberOutOfRange);
    }
    out = d;
  }
  return true;
}

bool Context::parse_any_number(ParsedNumber& out) {
  if (peek() == '-') {
    eat();
    return parse_integer(false, out);
  }
  return parse_integer(true, out);
}

bool Context::decode_hex(std::uint16_t& out) {
  // One length check lets the loop read p[0] to p[3] freely.
  if (end - p < 4) {
    p = end;
    return error(kEofString);
  }
  std::uint16_t v = 0;
  bool bad = false;
  for (int k = 0; k < 4; ++k) {
    char c = p[k];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else { bad = true; d = 0; }
    v = static_cast<std::uint16_t>(v * 16 + d);
  }
  p += 4;
  // All four bytes are passed before a bad digit is reported, so the cursor ends in the same place
  // whichever one it was.
  if (bad) return error(kInvalidEscape);
  out = v;
  return true;
}

namespace {

// Expects no surrogate and nothing above 0x10FFFF, and checks neither. 0x20AC becomes 0xE2 0x82
// 0xAC.
void push_utf8(std::uint32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Whether `s` is well-formed UTF-8.
bool valid_utf8(const unsigned char* s, std::size_t n) {
  std::size_t i = 0;
  while (i < n) {
    unsigned char c = s[i];
    if (c < 0x80) { ++i; continue; }
    std::size_t len;
    std::uint32_t cp;
    // 0xC0 and 0xC1 could only start overlong forms, so they are refused along with stray
    // continuation bytes.
    if (c >= 0xC2 && c <= 0xDF) { len = 2; cp = c & 0x1F; }
    else if (c >= 0xE0 && c <= 0xEF) { len = 3; cp = c & 0x0F; }
    else if (c >= 0xF0 && c <= 0xF4) { len = 4; cp = c & 0x07; }
    else return false;
    // A sequence cut short must be refused before its missing bytes are read.
    if (i + len > n) return false;
    for (std::size_t k = 1; k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    // The lead byte does not settle these: 0xE0 0x80 0x80 is an overlong 0, 0xED 0xA0 0x80 the
    // surrogate 0xD800, and 0xF4 0x90 0x80 0x80 gives 0x110000.
    if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    i += len;
  }
  return true;
}


}  // namespace

// The backslash is already eaten; decoded bytes are appended to out, after what the caller
// gathered.
bool Context::parse_escape(std::string& out) {
  int c = next_char();
  if (c < 0) return error(kEofString);
  switch (c) {
    case '"': out.push_back('"'); return true;
    case '\\': out.push_back('\\'); return true;
    case '/': out.push_back('/'); return true;
    case 'b': out.push_back('\b'); return true;
    case 'f': out.push_back('\f'); return true;
    case 'n': out.push_back('\n'); return true;
    case 'r': out.push_back('\r'); return true;
    case 't': out.push_back('\t'); return true;
    case 'u': break;
    default: return error(kInvalidEscape);
  }
  std::uint16_t n = 0;
  if (!decode_hex(n)) return false;
  if (n >= 0xDC00 && n <= 0xDFFF) return error(kLoneSurrogate);
  if (n < 0xD800 || n > 0xDBFF) {
    push_utf8(n, out);
    return true;
  }
  // A leading surrogate: a trailing one must follow as a second escape.
  if (peek() < 0) return error(kEofString);
  if (peek() != '\\') {
    eat();
    return error(kUnexpectedEndOfHex);
  }
  eat();
  if (peek() < 0) return error(kEofString);
  if (peek() != 'u') {
    eat();
    return error(kUnexpectedEndOfHex);
  }
  eat();
  std::uint16_t n2 = 0;
  if (!decode_hex(n2)) return false;
  if (n2 < 0xDC00 || n2 > 0xDFFF) return error(kLoneSurrogate);
  // Each half carries ten bits: D83D and DE00 give 0x3D << 10 = 0xF400, then 0xF600 with the
  // 0x200, then 0x1F600.
  std::uint32_t cp = ((static_cast<std::uint32_t>(n - 0xD800) << 10) | (n2 - 0xDC00)) + 0x10000;
  push_utf8(cp, out);
  return true;
}

// Starts after the opening quote and ends past the closing one. Without escapes out views the
// input itself; otherwise it views scratch, which the next escaped string overwrites.
bool Context::parse_str_slow(std::string_view& out) {
  const char* start = p;
  bool copied = false;
  bool high = false;
  for (;;) {
    const char* q = scan_string(p, end, high);
    if (q == end) {
      p = end;
      return error(kEofString);
    }
    char c = *q;
    if (c == '"') {
      std::string_view part(start, static_cast<std::size_t>(q - start));
      p = q + 1;
      if (copied) {
        scratch.append(part);
        out = scratch;
      } else {
        out = part;
      }
      // Only raw bytes can be malformed: escapes always give well-formed UTF-8.
      if (high && !valid_utf8(reinterpret_cast<const unsigned char*>(out.data()), out.size()))
        return error(kInvalidUnicode);
      return true;
    }
    if (c == '\\') {
      if (!copied) {
        scratch.clear();
        copied = true;
      }
      // The plain run goes in before the decoded escape, and start then moves past both, so the
      // closing quote adds only what follows the last escape.
      scratch.append(start, static_cast<std::size_t>(q - start));
      p = q + 1;
      if (!parse_escape(scratch)) return false;
      start = p;
      continue;
    }
    p = q + 1;
    return error(kControlChar);
  }
}

// Checks escapes for form only: surrogates are not paired and raw bytes are not tested as UTF-8.
bool Context::ignore_str() {
  for (;;) {
    while (p < end) {
      unsigned char c = static_cast<unsigned char>(*p);
      if (c == '"' || c == '\\' || c < 0x20) break;
      ++p;
    }
    if (p == end) return error(kEofString);
    // A control character in a skipped string is reported where it stands, not after it, as the
    // reader we follow does.
    if (*p != '"' && *p != '\\') return error(kControlChar);
    if (*p++ == '"') return true;
    int e = next_char();
    if (e < 0) return error(kEofString);
    switch (e) {
      case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't': break;
      case 'u': {
        std::uint16_t n;
        if (!decode_hex(n)) return false;
        break;
      }
      default: return error(kInvalidEscape);
    }
  }
}

// Checks the grammar without converting, so range plays no part: 1e999 is skipped without failure.
// A '-' is already eaten.
bool Context::ignore_integer() {
  int c = next_char();
  if (c == '0') {
    if (is_digit(peek_or_null())) return peek_error(kInvalidNumber);
  } else if (c >= '1' && c <= '9') {
    while (is_digit(peek_or_null())) eat();
  } else {
    return error(kInvalidNumber);
  }
  if (peek_or_null() == '.') {
    eat();
    bool digit = false;
    while (is_digit(peek_or_null())) {
      eat();
      digit = true;
    }
    if (!digit) return peek_error(kInvalidNumber);
  }
  int e = peek_or_null();
  if (e == 'e' || e == 'E') {
    eat();
    int s = peek_or_null();
    if (s == '+' || s == '-') eat();
    int d = next_char();
    if (!is_digit(d)) return error(kInvalidNumber);
    while (is_digit(peek_or_null())) eat();
  }
  return true;
}

// Skips one value without building it, iteratively: the depth of skipped values is not limited.
bool Context::ignore_value() {
  std::string stack;  // enclosing '[' and '{'
  for (;;) {
    int c = ws();
    if (c < 0) return peek_error(kEofValue);
    bool opened = false;
    switch (c) {
      case 'n': eat(); if (!parse_ident("ull")) return false; break;
      case 't': eat(); if (!parse_ident("rue")) return false; break;
      case 'f': eat(); if (!parse_ident("alse")) return false; break;
      case '-': eat(); if (!ignore_integer()) return false; break;
      case '"': eat(); if (!ignore_str()) return false; break;
      case '[': case '{':
        eat();
        stack.push_back(static_cast<char>(c));
        opened = true;
        break;
      default:
        if (is_digit(c)) {
          if (!ignore_integer()) return false;
          break;
        }
        return peek_error(kExpectedValue);
    }
    if (stack.empty()) return true;
    // Right after an opening bracket only the matching closer or a first value fits; a comma needs
    // a value before it.
    bool accept_comma = !opened;
    // Close every container that ends here; stop before the next value.
    for (;;) {
      char frame = stack.back();
      int d = ws();
      // What follows the comma is left to the next round: in "[1,]" the ']' then fails as no
      // value.
      if (d == ',' && accept_comma) {
        eat();
        break;
      }
      if ((d == ']' && frame == '[') || (d == '}' && frame == '{')) {
        eat();
        stack.pop_back();
        if (stack.empty()) return true;
        accept_comma = true;
        continue;
      }
      if (d < 0) return peek_error(frame == '[' ? kEofList : kEofObject);
      if (accept_comma) return peek_error(frame == '[' ? kExpectedListCommaOrEnd : kExpectedObjectCommaOrEnd);
      break;
    }
    // Key and colon are passed here, so the outer loop starts at a value inside objects too.
    if (stack.back() == '{') {
      int d = ws();
      if (d == '"') eat();
      else if (d < 0) return peek_error(kEofObject);
      else return peek_error(kKeyMustBeString);
      if (!ignore_str()) return false;
      d = ws();
      if (d == ':') eat();
      else if (d < 0) return peek_error(kEofObject);
      else return peek_error(kExpectedColon);
    }
  }
}

bool Context::parse_object_colon_slow() {
  int c = ws();
  if (c == ':') {
    eat();
    return true;
  }
  return c < 0 ? peek_error(kEofObject) : peek_error(kExpectedColon);
}

// Returns null once ']' is eaten, else the failure text with its place in end_pos; nothing is
// recorded here.
const char* Context::end_seq(std::ptrdiff_t& end_pos) {
  auto peek_pos = [&] {
    // One past the current byte, but not beyond the length: at the end of five bytes it is 5.
    std::size_t i = index() + 1;
    return static_cast<std::ptrdiff_t>(i < length() ? i : length());
  };
  int c = ws();
  if (c == ']') {
    eat();
    return nullptr;
  }
  if (c == ',') {
    eat();
    // Looking past the comma tells "[1,]" from "[1,2]" when the caller wanted one element.
    int d = ws();
    end_pos = peek_pos();
    return d == ']' ? kTrailingComma : kTrailingCharacters;
  }
  end_pos = peek_pos();
  return c < 0 ? kEofList : kTrailingCharacters;
}

const char* Context::end_map(std::ptrdiff_t& end_pos) {
  int c = ws();
  if (c == '}') {
    eat();
    return nullptr;
  }
  std::size_t i = index() + 1;
  end_pos = static_cast<std::ptrdiff_t>(i < length() ? i : length());
  if (c == ',') return kTrailingComma;
  return c < 0 ? kEofObject : kTrailingCharacters;
}

// Always returns false. Scalars are read in full, so a malformed one gives its own failure; arrays
// and objects are named by their first byte and left unread.
bool Context::peek_invalid_type(std::string_view expected) {
  int c = peek_or_null();
  std::string unexpected;
  switch (c) {
    case 'n': eat(); if (!parse_ident("ull")) return false; unexpected = "null"; break;
    case 't': eat(); if (!parse_ident("rue")) return false; unexpected = "boolean `true`"; break;
    case 'f': eat(); if (!parse_ident("alse")) return false; unexpected = "boolean `false`"; break;
    case '"': {
      eat();
      std::string_view s;
      if (!parse_str(s)) return false;
      unexpected = unexpected_string(s);
      break;
    }
    case '[': unexpected = "sequence"; break;
    case '{': unexpected = "map"; break;
    default:
      if (c == '-' || is_digit(c)) {
        ParsedNumber n;
        if (!parse_any_number(n)) return false;
        unexpected = unexpected_of(n);
        break;
      }
      return peek_error(kExpectedValue);
  }
  fail(invalid_type_text(unexpected, expected));
  fix_position();
  return false;
}

// Calls itself for children and hands held down. When held is true, objects keep repeated members
// as they came; otherwise they are merged.
bool Context::parse_any(Value& out, bool held) {
  int c = ws();
  if (c < 0) return peek_error(kEofValue);
  switch (c) {
    case 'n': eat(); if (!parse_ident("ull")) return false; out = Value(); return true;
    case 't': eat(); if (!parse_ident("rue")) return false; out = Value(true); return true;
    case 'f': eat(); if (!parse_ident("alse")) return false; out = Value(false); return true;
    case '"': {
      eat();
      std::string_view s;
      if (!parse_str(s)) return false;
      out = Value(s);
      return true;
    }
    case '[': {
      if (!enter()) return false;
      eat();
      // Nested arrays use the same stack but have taken or cut off their part before they return,
      // so all above base belongs to this one.
      const std::size_t base = values.size();
      bool ok = true;
      bool first = true;
      for (;;) {
        int d = ws();
        if (d == ']') break;
        if (d == ',' && !first) {
          eat();
          d = ws();
        } else if (d >= 0 && !first) {
          ok = peek_error(kExpectedListCommaOrEnd);
          break;
        } else if (d < 0) {
          ok = peek_error(kEofList);
          break;
        }
        first = false;
        // Reached only after a comma; the closer of an empty or finished array left the loop
        // above.
        if (d == ']') { ok = peek_error(kTrailingComma); break; }
        if (d < 0) { ok = peek_error(kEofValue); break; }
        Value v;
        if (!parse_any(v, held)) { ok = false; break; }
        values.push(std::move(v));
      }
      leave();
      if (!ok) {
        values.truncate(base);
        return false;
      }
      Value::Array a;
      values.take(base, a);
      out = Value(std::move(a));
      std::ptrdiff_t ep = -1;
      // The loop stopped at an uneaten ']', which end_seq consumes.
      if (const char* e = end_seq(ep)) {
        fail(e);
        pos = ep;
        return false;
      }
      return true;
    }
    case '{': {
      if (!enter()) return false;
      eat();
      const std::size_t base = members.size();
      // Holds positions counted from base, which stay right when members moves as it grows.
      std::unique_ptr<std::unordered_map<std::string, std::size_t>> index;
      bool ok = true;
      bool first = true;
      for (;;) {
        int d = ws();
        if (d == '}') break;
        if (d == ',' && !first) {
          eat();
          d = ws();
        } else if (d >= 0 && !first) {
          ok = peek_error(kExpectedObjectCommaOrEnd);
          break;
        } else if (d < 0) {
          ok = peek_error(kEofObject);
          break;
        }
        first = false;
        if (d == '}') { ok = peek_error(kTrailingComma); break; }
        if (d < 0) { ok = peek_error(kEofValue); break; }
        if (d != '"') { ok = peek_error(kKeyMustBeString); break; }
        eat();
        std::string_view k;
        if (!parse_str(k)) { ok = false; break; }
        // Made before the value is read, because k may view scratch and a string in the value can
        // overwrite that.
        String key(k);
        if (!parse_object_colon()) { ok = false; break; }
        Value v;
        if (!parse_any(v, held)) { ok = false; break; }
        if (!held) {
          // A repeated key keeps its first place and takes the later value. Large objects look
          // keys up in an index so that reading stays linear.
          const std::size_t n = members.size() - base;
          // at stays n for a new key. In {"a":1,"b":2,"a":3} the third key finds 0, giving a 3,
          // then b 2.
          std::size_t at = n;
          if (index) {
            auto it = index->find(std::string(key.view()));
            if (it != index->end()) at = it->second;
          } else {
            for (std::size_t j = 0; j < n; ++j)
              if (members[base + j].key == key) { at = j; break; }
          }
          if (at < n) {
            members[base + at].value = std::move(v);
            continue;
          }
          // Up to 32 members are searched one by one. The 33rd distinct key builds the index from
          // the 32 before it, and the next step adds the new key itself.
          if (!index && n >= 32) {
            index = std::make_unique<std::unordered_map<std::string, std::size_t>>();
            for (std::size_t j = 0; j < n; ++j) index->emplace(members[base + j].key.str(), j);
          }
          if (index) index->emplace(key.str(), n);
        }
        // Added only after the value, as nested objects use this stack while they are read.
        members.emplace();
        Member& m = members[members.size() - 1];
        m.key = std::move(key);
        m.value = std::move(v);
      }
      leave();
      if (!ok) {
        members.truncate(base);
        return false;
      }
      Value::Object o;
      members.take(base, o);
      out = Value(std::move(o));
      std::ptrdiff_t ep = -1;
      if (const char* e = end_map(ep)) {
        fail(e);
        pos = ep;
        return false;
      }
      return true;
    }
    default:
      if (c == '-' || is_digit(c)) {
        ParsedNumber n;
        if (!parse_any_number(n)) return false;
        out = Value(n.to_number());
        return true;
      }
      return peek_error(kExpectedValue);
  }
}

}  // namespace json::detail
