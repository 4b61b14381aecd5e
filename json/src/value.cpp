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

bool Value::as_bool() const { assert(is_bool()); return *std::get_if<bool>(&v_); }
const Number& Value::as_number() const { assert(is_number()); return *std::get_if<Number>(&v_); }
const std::string& Value::as_string() const { assert(is_string()); return *std::get_if<std::string>(&v_); }
std::string& Value::as_string() { assert(is_string()); return *std::get_if<std::string>(&v_); }
const Value::Array& Value::as_array() const { assert(is_array()); return *std::get_if<Array>(&v_); }
Value::Array& Value::as_array() { assert(is_array()); return *std::get_if<Array>(&v_); }
const Value::Object& Value::as_object() const { assert(is_object()); return *std::get_if<Object>(&v_); }
Value::Object& Value::as_object() { assert(is_object()); return *std::get_if<Object>(&v_); }

std::optional<bool> Value::get_bool() const {
  if (const bool* b = std::get_if<bool>(&v_)) return *b;
  return std::nullopt;
}
std::optional<std::uint64_t> Value::get_u64() const {
  if (const Number* n = std::get_if<Number>(&v_)) return n->as_u64();
  return std::nullopt;
}
std::optional<std::int64_t> Value::get_i64() const {
  if (const Number* n = std::get_if<Number>(&v_)) return n->as_i64();
  return std::nullopt;
}
std::optional<double> Value::get_double() const {
  if (const Number* n = std::get_if<Number>(&v_)) return n->as_double();
  return std::nullopt;
}
const std::string* Value::get_string() const { return std::get_if<std::string>(&v_); }

const Value* Value::find(std::string_view key) const {
  const Object* o = std::get_if<Object>(&v_);
  if (!o) return nullptr;
  for (const auto& m : *o)
    if (m.key == key) return &m.value;
  return nullptr;
}

Value* Value::find(std::string_view key) {
  Object* o = std::get_if<Object>(&v_);
  if (!o) return nullptr;
  for (auto& m : *o)
    if (m.key == key) return &m.value;
  return nullptr;
}

Value& Value::set(std::string key, Value v) {
  if (is_null()) v_.emplace<Object>();
  assert(is_object());
  Object& o = *std::get_if<Object>(&v_);
  for (auto& m : o)
    if (m.key == key) {
      m.value = std::move(v);
      return *this;
    }
  o.emplace_back(std::move(key), std::move(v));
  return *this;
}

bool Value::erase(std::string_view key) {
  Object* o = std::get_if<Object>(&v_);
  if (!o) return false;
  for (auto it = o->begin(); it != o->end(); ++it)
    if (it->key == key) {
      o->erase(it);
      return true;
    }
  return false;
}

Value& Value::push(Value v) {
  if (is_null()) v_.emplace<Array>();
  assert(is_array());
  std::get_if<Array>(&v_)->push_back(std::move(v));
  return *this;
}

std::size_t Value::size() const {
  if (const Array* a = std::get_if<Array>(&v_)) return a->size();
  if (const Object* o = std::get_if<Object>(&v_)) return o->size();
  return 0;
}

bool Value::operator==(const Value& o) const { return v_ == o.v_; }

}  // namespace json
