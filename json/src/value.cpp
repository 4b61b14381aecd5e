#include <cassert>
#include <cmath>
#include <limits>

#include "json/value.h"

namespace json {

std::optional<std::uint64_t> Number::as_u64() const {
  if (repr_ == Repr::UInt) return u_;
  return std::nullopt;
}

std::optional<std::int64_t> Number::as_i64() const {
  if (repr_ == Repr::Int) return i_;
  if (repr_ == Repr::UInt && u_ <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return static_cast<std::int64_t>(u_);
  return std::nullopt;
}

double Number::as_double() const {
  switch (repr_) {
    case Repr::UInt: return static_cast<double>(u_);
    case Repr::Int: return static_cast<double>(i_);
    case Repr::Float: break;
  }
  return d_;
}

bool Number::operator==(const Number& o) const {
  if (repr_ != o.repr_) return false;
  switch (repr_) {
    case Repr::UInt: return u_ == o.u_;
    case Repr::Int: return i_ == o.i_;
    case Repr::Float: break;
  }
  return d_ == o.d_;
}

Value Value::array(std::initializer_list<Value> items) { return Value(Array(items)); }

Value Value::object(std::initializer_list<Member> members) {
  Value v{Object{}};
  for (const auto& m : members) v.set(m.key, m.value);
  return v;
}

bool Value::as_bool() const { assert(kind_ == Kind::Bool); return b_; }
const Number& Value::as_number() const { assert(kind_ == Kind::Number); return n_; }
const std::string& Value::as_string() const { assert(kind_ == Kind::String); return s_; }
std::string& Value::as_string() { assert(kind_ == Kind::String); return s_; }
const Value::Array& Value::as_array() const { assert(kind_ == Kind::Array); return a_; }
Value::Array& Value::as_array() { assert(kind_ == Kind::Array); return a_; }
const Value::Object& Value::as_object() const { assert(kind_ == Kind::Object); return o_; }
Value::Object& Value::as_object() { assert(kind_ == Kind::Object); return o_; }

std::optional<bool> Value::get_bool() const {
  if (kind_ == Kind::Bool) return b_;
  return std::nullopt;
}
std::optional<std::uint64_t> Value::get_u64() const {
  if (kind_ == Kind::Number) return n_.as_u64();
  return std::nullopt;
}
std::optional<std::int64_t> Value::get_i64() const {
  if (kind_ == Kind::Number) return n_.as_i64();
  return std::nullopt;
}
std::optional<double> Value::get_double() const {
  if (kind_ == Kind::Number) return n_.as_double();
  return std::nullopt;
}
const std::string* Value::get_string() const { return kind_ == Kind::String ? &s_ : nullptr; }

const Value* Value::find(std::string_view key) const {
  if (kind_ != Kind::Object) return nullptr;
  for (const auto& m : o_)
    if (m.key == key) return &m.value;
  return nullptr;
}

Value* Value::find(std::string_view key) {
  if (kind_ != Kind::Object) return nullptr;
  for (auto& m : o_)
    if (m.key == key) return &m.value;
  return nullptr;
}

Value& Value::set(std::string key, Value v) {
  if (kind_ == Kind::Null) kind_ = Kind::Object;
  assert(kind_ == Kind::Object);
  for (auto& m : o_)
    if (m.key == key) {
      m.value = std::move(v);
      return *this;
    }
  o_.emplace_back(std::move(key), std::move(v));
  return *this;
}

bool Value::erase(std::string_view key) {
  if (kind_ != Kind::Object) return false;
  for (auto it = o_.begin(); it != o_.end(); ++it)
    if (it->key == key) {
      o_.erase(it);
      return true;
    }
  return false;
}

Value& Value::push(Value v) {
  if (kind_ == Kind::Null) kind_ = Kind::Array;
  assert(kind_ == Kind::Array);
  a_.push_back(std::move(v));
  return *this;
}

std::size_t Value::size() const {
  if (kind_ == Kind::Array) return a_.size();
  if (kind_ == Kind::Object) return o_.size();
  return 0;
}

bool Value::operator==(const Value& o) const {
  if (kind_ != o.kind_) return false;
  switch (kind_) {
    case Kind::Null: return true;
    case Kind::Bool: return b_ == o.b_;
    case Kind::Number: return n_ == o.n_;
    case Kind::String: return s_ == o.s_;
    case Kind::Array: return a_ == o.a_;
    case Kind::Object: return o_ == o.o_;
  }
  return false;
}

}  // namespace json
