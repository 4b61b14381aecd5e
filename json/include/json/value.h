#pragma once
// A parsed JSON value: null, boolean, number, string, array or object. Objects keep their members
// in insertion order; reading text into a Value keeps the later of two members with one key, in the
// place of the first.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "json/fwd.h"

namespace json {

enum class Kind : std::uint8_t { Null, Bool, Number, String, Array, Object };

// A JSON number as the reader classed it: a non-negative integer, a negative integer, or a float
// (a fraction, an exponent, "-0", or an integer too large for 64 bits).
class Number {
 public:
  enum class Repr : std::uint8_t { UInt, Int, Float };

  constexpr Number() = default;
  static constexpr Number from_uint(std::uint64_t v) { Number n; n.repr_ = Repr::UInt; n.u_ = v; return n; }
  static constexpr Number from_int(std::int64_t v) {  // non-negative values are stored as UInt
    Number n;
    if (v >= 0) { n.repr_ = Repr::UInt; n.u_ = static_cast<std::uint64_t>(v); }
    else { n.repr_ = Repr::Int; n.i_ = v; }
    return n;
  }
  static constexpr Number from_double(double v) { Number n; n.repr_ = Repr::Float; n.d_ = v; return n; }

  Repr repr() const { return repr_; }
  bool is_uint() const { return repr_ == Repr::UInt; }
  bool is_int() const { return repr_ == Repr::Int; }
  bool is_float() const { return repr_ == Repr::Float; }
  std::uint64_t uint_value() const { return u_; }  // valid for UInt
  std::int64_t int_value() const { return i_; }    // valid for Int
  double float_value() const { return d_; }         // valid for Float

  std::optional<std::uint64_t> as_u64() const;  // integers in range only
  std::optional<std::int64_t> as_i64() const;   // integers in range only
  double as_double() const;                     // any number

  bool operator==(const Number& o) const;

 private:
  Repr repr_ = Repr::UInt;
  union {
    std::uint64_t u_ = 0;
    std::int64_t i_;
    double d_;
  };
};

struct Member;
namespace detail {
struct Context;
}

class Value {
 public:
  using Array = std::vector<Value>;
  using Object = std::vector<Member>;

  // Constructors are defined below, once Member is complete.
  Value();  // null
  Value(std::nullptr_t);
  Value(bool b);
  Value(Number n);
  Value(int v);
  Value(long v);
  Value(long long v);
  Value(unsigned v);
  Value(unsigned long v);
  Value(unsigned long long v);
  Value(double v);
  Value(std::string s);
  Value(std::string_view s);
  Value(const char* s);
  Value(Array a);
  Value(Object o);
  Value(const Value&);
  Value(Value&&) noexcept;
  Value& operator=(const Value&);
  Value& operator=(Value&&) noexcept;
  ~Value();

  static Value array(std::initializer_list<Value> items = {});
  // An object from members in order: Value::object({{"kind", "agent"}, {"n", 1}}).
  static Value object(std::initializer_list<Member> members = {});

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool is_null() const { return kind() == Kind::Null; }
  bool is_bool() const { return kind() == Kind::Bool; }
  bool is_number() const { return kind() == Kind::Number; }
  bool is_string() const { return kind() == Kind::String; }
  bool is_array() const { return kind() == Kind::Array; }
  bool is_object() const { return kind() == Kind::Object; }

  // Accessors of the held kind; calling one for another kind is a programming error (asserted).
  bool as_bool() const;
  const Number& as_number() const;
  const std::string& as_string() const;
  std::string& as_string();
  const Array& as_array() const;
  Array& as_array();
  const Object& as_object() const;
  Object& as_object();

  // Lenient look-ups: none when the kind does not match.
  std::optional<bool> get_bool() const;
  std::optional<std::uint64_t> get_u64() const;
  std::optional<std::int64_t> get_i64() const;
  std::optional<double> get_double() const;
  const std::string* get_string() const;

  // Object members. `find` is null when absent or when this is no object.
  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);
  // Sets a member: replaces the value in place when the key is there, else appends. Makes a null
  // value an object first. Returns this value, for chaining.
  Value& set(std::string key, Value v);
  bool erase(std::string_view key);
  // Appends to an array (a null value becomes an array first). Returns this value.
  Value& push(Value v);

  std::size_t size() const;  // members or elements; 0 for scalars

  bool operator==(const Value& o) const;

 private:
  friend struct detail::Context;  // the reader builds values in place
  // Alternatives in the order of Kind.
  std::variant<std::monostate, bool, Number, std::string, Array, Object> v_;
};

struct Member {
  std::string key;
  Value value;

  Member() = default;
  Member(std::string k, Value v) : key(std::move(k)), value(std::move(v)) {}
  bool operator==(const Member&) const = default;
};

inline Value::Value() = default;
inline Value::Value(std::nullptr_t) {}
inline Value::Value(bool b) : v_(std::in_place_index<1>, b) {}
inline Value::Value(Number n) : v_(std::in_place_index<2>, n) {}
inline Value::Value(int v) : Value(Number::from_int(v)) {}
inline Value::Value(long v) : Value(Number::from_int(v)) {}
inline Value::Value(long long v) : Value(Number::from_int(v)) {}
inline Value::Value(unsigned v) : Value(Number::from_uint(v)) {}
inline Value::Value(unsigned long v) : Value(Number::from_uint(v)) {}
inline Value::Value(unsigned long long v) : Value(Number::from_uint(v)) {}
inline Value::Value(double v) : Value(Number::from_double(v)) {}
inline Value::Value(std::string s) : v_(std::in_place_index<3>, std::move(s)) {}
inline Value::Value(std::string_view s) : v_(std::in_place_index<3>, s) {}
inline Value::Value(const char* s) : v_(std::in_place_index<3>, s) {}
inline Value::Value(Array a) : v_(std::in_place_index<4>, std::move(a)) {}
inline Value::Value(Object o) : v_(std::in_place_index<5>, std::move(o)) {}
inline Value::Value(const Value&) = default;
inline Value::Value(Value&&) noexcept = default;
inline Value& Value::operator=(const Value&) = default;
inline Value& Value::operator=(Value&&) noexcept = default;
inline Value::~Value() = default;

}  // namespace json
