/*
 * Builds JSON text piece by piece in out_, compact or indented. Each open container has a flag in
 * first_ that stays 1 until something is written in it; before_value() uses the innermost flag to
 * decide on a comma and a line break. A key sets after_key_ so that the value following it gets
 * neither. Calls must nest properly, with each end matching the latest begin, and value() drives
 * the same calls for a whole tree.
 */
#include <charconv>
#include <cmath>

#include "json/json.h"

namespace json {

Writer::Writer(Style style, std::size_t reserve) : style_(style) { out_.reserve(reserve); }

void Writer::newline() {
  out_.push_back('\n');
  out_.append(first_.size() * 2, ' ');
}

void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (first_.empty()) return;
  if (!first_.back()) out_.push_back(',');
  // From here on the container counts as non-empty: in [1,2] the 1 clears the flag, so the 2 gets
  // a comma.
  first_.back() = 0;
  if (style_ == Style::Pretty) newline();
}

Writer& Writer::begin_object() {
  before_value();
  out_.push_back('{');
  first_.push_back(1);
  return *this;
}

Writer& Writer::end_object() {
  bool empty = first_.back() != 0;
  first_.pop_back();
  // The level is popped first, so the closing brace lines up with the line that opened it; an
  // empty object stays {}.
  if (!empty && style_ == Style::Pretty) newline();
  out_.push_back('}');
  return *this;
}

Writer& Writer::begin_array() {
  before_value();
  out_.push_back('[');
  first_.push_back(1);
  return *this;
}

Writer& Writer::end_array() {
  bool empty = first_.back() != 0;
  first_.pop_back();
  if (!empty && style_ == Style::Pretty) newline();
  out_.push_back(']');
  return *this;
}

Writer& Writer::key(std::string_view k) {
  before_value();
  append_quoted(out_, k);
  out_.append(style_ == Style::Pretty ? ": " : ":");
  after_key_ = true;
  return *this;
}

Writer& Writer::null() {
  before_value();
  out_.append("null");
  return *this;
}

Writer& Writer::boolean(bool b) {
  before_value();
  out_.append(b ? "true" : "false");
  return *this;
}

Writer& Writer::string(std::string_view s) {
  before_value();
  append_quoted(out_, s);
  return *this;
}

Writer& Writer::number(std::int64_t n) {
  before_value();
  // The longest 64-bit integers take 20 characters, so the conversion fits and r.ec needs no
  // check.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, n);
  out_.append(buf, r.ptr);
  return *this;
}

Writer& Writer::number(std::uint64_t n) {
  before_value();
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, n);
  out_.append(buf, r.ptr);
  return *this;
}

Writer& Writer::number(double d) {
  // JSON has no NaN or infinity. null() calls before_value() itself, so this must return before
  // the call below, or a comma would appear twice.
  if (!std::isfinite(d)) return null();
  before_value();
  out_.append(format_double(d));
  return *this;
}

Writer& Writer::number(float f) {
  if (!std::isfinite(f)) return null();
  before_value();
  out_.append(format_float(f));
  return *this;
}

Writer& Writer::value(const Value& v) {
  switch (v.kind()) {
    case Kind::Null: return null();
    case Kind::Bool: return boolean(v.as_bool());
    case Kind::Number: {
      const Number& n = v.as_number();
      if (n.is_uint()) return number(n.uint_value());
      if (n.is_int()) return number(n.int_value());
      return number(n.float_value());
    }
    case Kind::String: return string(v.as_string());
    case Kind::Array:
      begin_array();
      for (const auto& e : v.as_array()) value(e);
      return end_array();
    case Kind::Object:
      begin_object();
      for (const auto& m : v.as_object()) {
        key(m.key);
        value(m.value);
      }
      return end_object();
  }
  return *this;
}

// The text goes in unchecked and unescaped; it must be exactly one complete JSON value.
Writer& Writer::raw(std::string_view json) {
  before_value();
  out_.append(json);
  return *this;
}

}  // namespace json
