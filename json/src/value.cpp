/*
 * Implements the in-memory JSON tree: numbers in one of three representations, strings that keep
 * short text inside themselves, and values whose storage holds one member at a time. Constructing
 * a member in that storage also settles the value's kind, which copying, destroy(), the accessors
 * and equality then switch on. Lookup and editing scan an object's members in order, and set()
 * overwrites a match instead of adding a second member. A null value becomes an object or an array
 * on its first set() or push().
 */
#include <cassert>
#include <cmath>
#include <limits>
#include <ostream>
#include <stdexcept>

#include "json/value.h"

namespace json {

std::optional<std::uint64_t> Number::as_u64() const {
  if (repr_ == Repr::UInt) return u_;
  return std::nullopt;
}

std::optional<std::int64_t> Number::as_i64() const {
  if (repr_ == Repr::Int) return i_;
  // The bound is checked in unsigned form before the cast: 9223372036854775807 converts,
  // 9223372036854775808 gives nullopt. A Float is refused even when whole, such as 2.0.
  if (repr_ == Repr::UInt && u_ <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return static_cast<std::int64_t>(u_);
  return std::nullopt;
}

double Number::as_double() const {
  switch (repr_) {
    // Integers above 2^53 may round here: 9007199254740993 becomes 9007199254740992.
    case Repr::UInt: return static_cast<double>(u_);
    case Repr::Int: return static_cast<double>(i_);
    case Repr::Float: break;
  }
  return d_;
}

bool Number::operator==(const Number& o) const {
  // The representation is part of equality, so an unsigned 1 and a floating 1.0 differ.
  if (repr_ != o.repr_) return false;
  switch (repr_) {
    case Repr::UInt: return u_ == o.u_;
    case Repr::Int: return i_ == o.i_;
    case Repr::Float: break;
  }
  return d_ == o.d_;
}

// --- strings ---

void String::init(const char* s, std::size_t n) {
  if (n <= kSmall) {
    meta_ = static_cast<std::uint8_t>(n);
    if (n) std::memcpy(small_, s, n);
    // Runs for n == kSmall too, so small_ needs room for kSmall + 1 bytes.
    small_[n] = 0;
    return;
  }
  if (n >= std::numeric_limits<std::uint32_t>::max()) throw std::length_error("json::String");
  char* p = static_cast<char*>(::operator new(n + 1));
  std::memcpy(p, s, n);
  p[n] = 0;
  auto size = static_cast<std::uint32_t>(n);
  meta_ = kHeap;
  // The size and then the pointer are copied bytewise, as offsets 2 and 6 need not suit their
  // alignment.
  std::memcpy(small_ + 2, &size, sizeof size);
  std::memcpy(small_ + 6, &p, sizeof p);
}

String& String::assign(std::string_view s) {
  String copy(s);  // `s` may be a part of this string
  *this = std::move(copy);
  return *this;
}

String& String::append(std::string_view s) {
  // Joining in a separate buffer lets s view this string's own text, which must stay intact until
  // both parts are read.
  std::string joined;
  joined.reserve(size() + s.size());
  joined.append(view());
  joined.append(s);
  return assign(joined);
}

std::string operator+(const String& a, const String& b) { return a.str().append(b.view()); }
std::string operator+(const String& a, std::string_view b) { return a.str().append(b); }
std::string operator+(std::string_view a, const String& b) { return std::string(a).append(b.view()); }
std::string operator+(const String& a, const char* b) { return a.str().append(b); }
std::string operator+(const char* a, const String& b) { return std::string(a).append(b.view()); }
std::string operator+(const String& a, char b) { return a.str() + b; }
std::string operator+(char a, const String& b) { return std::string(1, a).append(b.view()); }
std::ostream& operator<<(std::ostream& out, const String& s) { return out << s.view(); }

// --- values ---

Value::Value(const Value& o) : head_() {
  switch (o.kind()) {
    case Kind::Null: break;
    case Kind::Bool: new (&bool_) detail::Boolean(o.bool_); break;
    case Kind::Number: new (&number_) Number(o.number_); break;
    case Kind::String: new (&string_) String(o.string_); break;
    case Kind::Array: new (&array_) Array(o.array_); break;
    case Kind::Object: new (&object_) Object(o.object_); break;
  }
}

Value& Value::operator=(const Value& o) {
  if (this != &o) {
    // The full copy comes first, so a throw leaves this value unchanged and o may be an element
    // inside it.
    Value copy(o);
    *this = std::move(copy);
  }
  return *this;
}

// Ends the held member's lifetime but does not reset the kind; the storage must be refilled or
// abandoned afterwards.
void Value::destroy() noexcept {
  switch (kind()) {
    case Kind::String: string_.~String(); break;
    case Kind::Array: array_.~Array(); break;
    case Kind::Object: object_.~Object(); break;
    default: break;
  }
}

Value Value::array(std::initializer_list<Value> items) { return Value(Array(items)); }

Value Value::object(std::initializer_list<Member> members) {
  Value v{Object{}};
  v.object_.reserve(members.size());
  // Going through set() makes a repeated key keep its first place and last value: a=1, b=2, a=3
  // yields a=3, b=2.
  for (const auto& m : members) v.set(m.key, m.value);
  return v;
}

// The as_ accessors require the right kind and only assert it; the get_ forms test it and return
// an empty result instead.
bool Value::as_bool() const { assert(is_bool()); return bool_.value; }
const Number& Value::as_number() const { assert(is_number()); return number_; }
const String& Value::as_string() const { assert(is_string()); return string_; }
String& Value::as_string() { assert(is_string()); return string_; }
const Value::Array& Value::as_array() const { assert(is_array()); return array_; }
Value::Array& Value::as_array() { assert(is_array()); return array_; }
const Value::Object& Value::as_object() const { assert(is_object()); return object_; }
Value::Object& Value::as_object() { assert(is_object()); return object_; }

std::optional<bool> Value::get_bool() const {
  if (is_bool()) return bool_.value;
  return std::nullopt;
}
std::optional<std::uint64_t> Value::get_u64() const {
  if (is_number()) return number_.as_u64();
  return std::nullopt;
}
std::optional<std::int64_t> Value::get_i64() const {
  if (is_number()) return number_.as_i64();
  return std::nullopt;
}
std::optional<double> Value::get_double() const {
  if (is_number()) return number_.as_double();
  return std::nullopt;
}
const String* Value::get_string() const { return is_string() ? &string_ : nullptr; }

// Returns a pointer into the object itself, so a later set() or erase() can invalidate it. Cost
// grows with the member count.
const Value* Value::find(std::string_view key) const {
  if (!is_object()) return nullptr;
  for (const auto& m : object_)
    if (m.key == key) return &m.value;
  return nullptr;
}

Value* Value::find(std::string_view key) {
  if (!is_object()) return nullptr;
  for (auto& m : object_)
    if (m.key == key) return &m.value;
  return nullptr;
}

Value& Value::set(std::string_view key, Value v) {
  if (is_null()) new (&object_) Object();
  assert(is_object());
  for (auto& m : object_)
    if (m.key == key) {
      m.value = std::move(v);
      return *this;
    }
  object_.emplace_back(key, std::move(v));
  return *this;
}

bool Value::erase(std::string_view key) {
  if (!is_object()) return false;
  for (auto it = object_.begin(); it != object_.end(); ++it)
    if (it->key == key) {
      // Erasing invalidates the iterator, so the loop must end here; only the first match is
      // removed.
      object_.erase(it);
      return true;
    }
  return false;
}

Value& Value::push(Value v) {
  if (is_null()) new (&array_) Array();
  assert(is_array());
  array_.push_back(std::move(v));
  return *this;
}

// Null, scalars and strings give 0, whatever the length of the text.
std::size_t Value::size() const {
  if (is_array()) return array_.size();
  if (is_object()) return object_.size();
  return 0;
}

bool Value::operator==(const Value& o) const {
  if (kind() != o.kind()) return false;
  switch (kind()) {
    case Kind::Null: return true;
    case Kind::Bool: return bool_.value == o.bool_.value;
    case Kind::Number: return number_ == o.number_;
    case Kind::String: return string_ == o.string_;
    case Kind::Array: return array_ == o.array_;
    case Kind::Object: return object_ == o.object_;
  }
  return false;
}

}  // namespace json
