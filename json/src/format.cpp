// Number and string forms shared by the writer and by failure texts.

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "context.h"

namespace json {

namespace {

// Lays out shortest digits `d` (no leading zeros) with decimal exponent `k` (value = d * 10^k):
// plain up to 16 integer digits (13 for floats), "0.000ddd" down to 1e-5 (1e-6), else scientific
// ("1e100", "1.5e-7").
std::string layout(bool negative, std::string_view digits, int k, int max_int, int min_frac) {
  std::string out;
  if (negative) out.push_back('-');
  int length = static_cast<int>(digits.size());
  // Counts the digits before the decimal point; zero or less means that many zeros follow the
  // point first. "1234" with k = -2 gives 2 ("12.34"), "1" with k = -5 gives -4 ("0.00001").
  int kk = length + k;
  if (k >= 0 && kk <= max_int) {
    out.append(digits);
    out.append(static_cast<std::size_t>(k), '0');
    out.append(".0");
  } else if (kk > 0 && kk <= max_int) {
    // k is negative here, so kk is below the length and at least one digit follows the point.
    out.append(digits.substr(0, static_cast<std::size_t>(kk)));
    out.push_back('.');
    out.append(digits.substr(static_cast<std::size_t>(kk)));
  } else if (kk > min_frac && kk <= 0) {
    out.append("0.");
    out.append(static_cast<std::size_t>(-kk), '0');
    out.append(digits);
  } else {
    // The exponent belongs to the first digit alone, hence kk - 1: "15" with k = -8 has kk = -6
    // and becomes "1.5e-7".
    out.push_back(digits[0]);
    if (length > 1) {
      out.push_back('.');
      out.append(digits.substr(1));
    }
    out.push_back('e');
    out.append(std::to_string(kk - 1));
  }
  return out;
}

// The shortest digits that read back as `v`, laid out by `layout` with the given limits.
template <typename F>
std::string format_shortest(F v, int max_int, int min_frac) {
  // NaN, infinities and zero leave early, so the digit handling below sees finite nonzero values.
  // Since -0.0 == 0 holds, the zero's sign has to come from signbit.
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  bool negative = std::signbit(v);
  if (v == 0) return negative ? "-0.0" : "0.0";
  char buf[64];
  // The overload for F matters: 0.1f yields the digit "1", while the same value widened to double
  // would need many more digits to read back.
  auto r = std::to_chars(buf, buf + sizeof buf, negative ? -v : v, std::chars_format::scientific);
  std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
  // s is "d[.ddd]e±xx".
  std::size_t e = s.find('e');
  std::string digits;
  digits.push_back(s[0]);
  // A lone digit has no point ("5e+00", e == 1); otherwise the fraction starts at index 2, past
  // the point.
  if (e > 1) digits.append(s.substr(2, e - 2));
  // to_chars writes no terminator, so the exponent is copied into a string before atoi reads it;
  // "+02" gives 2.
  int exp = std::atoi(std::string(s.substr(e + 1)).c_str());
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  // Moves the point behind the last digit: "1.25e+01" has digits "125" and exp 1, so k = -1, and
  // 125 * 10^-1 is 12.5.
  int k = exp - static_cast<int>(digits.size()) + 1;
  return layout(negative, digits, k, max_int, min_frac);
}

}  // namespace

// 1e15 has kk = 16 and prints as "1000000000000000.0"; 1e16 has kk = 17 and prints as "1e16".
std::string format_double(double d) { return format_shortest(d, 16, -5); }
std::string format_float(float f) { return format_shortest(f, 13, -6); }
// Failure texts write a float in plain decimal, however large or small ("18446744073709552000.0").
static std::string format_double_plain(double d) { return format_shortest(d, 400, -400); }

// Copies unescaped runs in one go. `start` marks the first byte not yet written, and bytes from
// 0x7F up pass through unchanged.
void append_quoted(std::string& out, std::string_view s) {
  static const char* hex = "0123456789abcdef";
  out.push_back('"');
  std::size_t start = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s.data() + start, i - start);
    start = i + 1;
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\b': out.append("\\b"); break;
      case '\f': out.append("\\f"); break;
      case '\n': out.append("\\n"); break;
      case '\r': out.append("\\r"); break;
      case '\t': out.append("\\t"); break;
      default:
        out.append("\\u00");
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 15]);
    }
  }
  // Writes the run after the last escape, which is the whole string if nothing was escaped.
  out.append(s.data() + start, s.size() - start);
  out.push_back('"');
}

std::string quote(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  append_quoted(out, s);
  return out;
}

namespace detail {

// A string as failure texts show it: in double quotes, with quotes, backslashes and control
// characters escaped.
std::string unexpected_string(std::string_view s) {
  std::string out = "string \"";
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\n': out.append("\\n"); break;
      case '\r': out.append("\\r"); break;
      case '\t': out.append("\\t"); break;
      case '\0': out.append("\\0"); break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[16];
          std::snprintf(buf, sizeof buf, "\\u{%x}", c);
          out.append(buf);
        } else {
          out.push_back(ch);
        }
    }
  }
  out.push_back('"');
  return out;
}

// `repr` decides which of u, i and d is read, so the caller must have filled the matching one.
std::string unexpected_of(const ParsedNumber& n) {
  switch (n.repr) {
    case Number::Repr::UInt: return "integer `" + std::to_string(n.u) + "`";
    case Number::Repr::Int: return "integer `" + std::to_string(n.i) + "`";
    case Number::Repr::Float: break;
  }
  return "floating point `" + format_double_plain(n.d) + "`";
}

std::string unexpected_of(const Value& v) {
  switch (v.kind()) {
    case Kind::Null: return "null";
    case Kind::Bool: return v.as_bool() ? "boolean `true`" : "boolean `false`";
    case Kind::Number: {
      const Number& n = v.as_number();
      // Going through ParsedNumber gives a number in a tree the same wording as one read from
      // text.
      ParsedNumber p;
      p.repr = n.repr();
      if (n.is_uint()) p.u = n.uint_value();
      else if (n.is_int()) p.i = n.int_value();
      else p.d = n.float_value();
      return unexpected_of(p);
    }
    case Kind::String: return unexpected_string(v.as_string());
    case Kind::Array: return "sequence";
    case Kind::Object: return "map";
  }
  return "null";
}

std::string invalid_type_text(std::string_view unexpected, std::string_view expected) {
  std::string out = "invalid type: ";
  out.append(unexpected);
  out.append(", expected ");
  out.append(expected);
  return out;
}

}  // namespace detail
}  // namespace json
