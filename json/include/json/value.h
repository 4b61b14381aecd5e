#pragma once
// A parsed JSON value: null, boolean, number, string, array or object. Objects keep their members
// in insertion order; reading text into a Value keeps the later of two members with one key, in the
// place of the first.
//
// A value takes 16 bytes. A string of up to 13 bytes stands in the value itself, a longer one in a
// buffer of its own; an array or object holds its elements in one block, of exactly their number
// when read from text. A large answer read as a value thus costs about two to three times its
// text (six for text made only of short numbers).

#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <iterator>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "json/fwd.h"

namespace json {

enum class Kind : std::uint8_t { Null, Bool, Number, String, Array, Object };

class Value;
struct Member;
namespace detail {
struct Context;
template <typename T>
class Stack;
}  // namespace detail

// Each type a Value holds begins with the value's kind (see Value), also where it stands alone.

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
  Kind kind_ = Kind::Number;
  Repr repr_ = Repr::UInt;
  union {
    std::uint64_t u_ = 0;
    std::int64_t i_;
    double d_;
  };
};

// The text of a string value or of a member's key, always followed by a NUL. It converts to
// std::string_view and std::string and compares, concatenates and prints as they do.
class alignas(8) String {
 public:
  using size_type = std::size_t;
  using value_type = char;
  using const_iterator = const char*;
  using iterator = const char*;
  static constexpr size_type npos = std::string_view::npos;

  String() noexcept { small_[0] = 0; }
  String(const char* s) : String(std::string_view(s)) {}
  String(std::string_view s) { init(s.data(), s.size()); }
  explicit String(const std::string& s) : String(std::string_view(s)) {}
  String(const String& o) { init(o.data(), o.size()); }
  String(String&& o) noexcept { relocate(o); }
  String& operator=(const String& o) {
    if (this != &o) assign(o.view());
    return *this;
  }
  String& operator=(String&& o) noexcept {
    if (this != &o) {
      release();
      relocate(o);
    }
    return *this;
  }
  String& operator=(std::string_view s) { return assign(s); }
  String& operator=(const char* s) { return assign(std::string_view(s)); }
  ~String() { release(); }

  size_type size() const noexcept { return heap() ? heap_size() : meta_; }
  size_type length() const noexcept { return size(); }
  bool empty() const noexcept { return size() == 0; }
  const char* data() const noexcept { return heap() ? heap_data() : small_; }
  const char* c_str() const noexcept { return data(); }
  const char* begin() const noexcept { return data(); }
  const char* end() const noexcept { return data() + size(); }
  char operator[](size_type i) const noexcept { return data()[i]; }
  char front() const noexcept { return data()[0]; }
  char back() const noexcept { return data()[size() - 1]; }
  std::string_view view() const noexcept { return std::string_view(data(), size()); }
  std::string str() const { return std::string(view()); }
  operator std::string_view() const noexcept { return view(); }
  operator std::string() const { return str(); }

  size_type find(std::string_view s, size_type pos = 0) const noexcept { return view().find(s, pos); }
  size_type find(char c, size_type pos = 0) const noexcept { return view().find(c, pos); }
  size_type rfind(std::string_view s, size_type pos = npos) const noexcept { return view().rfind(s, pos); }
  size_type rfind(char c, size_type pos = npos) const noexcept { return view().rfind(c, pos); }
  bool starts_with(std::string_view s) const noexcept { return view().starts_with(s); }
  bool starts_with(char c) const noexcept { return view().starts_with(c); }
  bool ends_with(std::string_view s) const noexcept { return view().ends_with(s); }
  bool ends_with(char c) const noexcept { return view().ends_with(c); }
  int compare(std::string_view s) const noexcept { return view().compare(s); }
  std::string substr(size_type pos = 0, size_type n = npos) const { return std::string(view().substr(pos, n)); }

  String& assign(std::string_view s);
  String& append(std::string_view s);
  String& operator+=(std::string_view s) { return append(s); }
  String& operator+=(char c) { return append(std::string_view(&c, 1)); }
  void push_back(char c) { append(std::string_view(&c, 1)); }
  void clear() noexcept {
    release();
    meta_ = 0;
    small_[0] = 0;
  }

  friend bool operator==(const String& a, const String& b) noexcept { return a.view() == b.view(); }
  friend bool operator==(const String& a, std::string_view b) noexcept { return a.view() == b; }
  friend bool operator==(const String& a, const char* b) noexcept { return a.view() == b; }
  friend std::strong_ordering operator<=>(const String& a, const String& b) noexcept { return a.view() <=> b.view(); }
  friend std::strong_ordering operator<=>(const String& a, std::string_view b) noexcept { return a.view() <=> b; }
  friend std::strong_ordering operator<=>(const String& a, const char* b) noexcept {
    return a.view() <=> std::string_view(b);
  }

 private:
  static constexpr std::uint8_t kHeap = 0xFF;
  static constexpr std::size_t kSmall = 13;  // bytes that stand in the string itself

  bool heap() const noexcept { return meta_ == kHeap; }
  std::uint32_t heap_size() const noexcept {
    std::uint32_t n;
    std::memcpy(&n, small_ + 2, sizeof n);
    return n;
  }
  char* heap_data() const noexcept {
    char* p;
    std::memcpy(&p, small_ + 6, sizeof p);
    return p;
  }
  void init(const char* s, std::size_t n);
  void release() noexcept {
    if (heap()) ::operator delete(heap_data());
  }
  // Takes o's bytes (it holds no pointer into itself) and leaves o empty.
  void relocate(String& o) noexcept {
    std::memcpy(static_cast<void*>(this), &o, sizeof(String));
    o.meta_ = 0;
    o.small_[0] = 0;
  }

  // Small: `meta_` is the length and the bytes and a NUL stand in `small_`. Heap: `meta_` is kHeap,
  // `small_` holds the length (32 bits, from byte 2) and the buffer's address (from byte 6).
  Kind kind_ = Kind::String;
  std::uint8_t meta_ = 0;
  char small_[14];
};

std::string operator+(const String& a, const String& b);
std::string operator+(const String& a, std::string_view b);
std::string operator+(std::string_view a, const String& b);
std::string operator+(const String& a, const char* b);
std::string operator+(const char* a, const String& b);
std::string operator+(const String& a, char b);
std::string operator+(char a, const String& b);
std::ostream& operator<<(std::ostream& out, const String& s);

namespace detail {

// The head of an array's or object's block; the elements follow it.
struct Block {
  std::uint32_t size;
  std::uint32_t capacity;
};

// The elements of an array (T = Value) or the members of an object (T = Member), in one block.
// Elements move by their bytes: neither type holds a pointer into itself, so a block grows by
// realloc, which moves a large one by remapping its pages rather than copying them.
template <typename T, Kind K>
class Items {
 public:
  using value_type = T;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = T&;
  using const_reference = const T&;
  using pointer = T*;
  using const_pointer = const T*;
  using iterator = T*;
  using const_iterator = const T*;
  using reverse_iterator = std::reverse_iterator<T*>;
  using const_reverse_iterator = std::reverse_iterator<const T*>;

  Items() noexcept = default;
  Items(std::initializer_list<T> items) {
    reserve(items.size());
    for (const T& e : items) push_back(e);
  }
  Items(const Items& o) {
    reserve(o.size());
    for (const T& e : o) push_back(e);
  }
  Items(Items&& o) noexcept : block_(o.block_) { o.block_ = nullptr; }
  Items& operator=(const Items& o) {
    if (this != &o) {
      Items copy(o);
      swap(copy);
    }
    return *this;
  }
  Items& operator=(Items&& o) noexcept {
    if (this != &o) {
      free_block();
      block_ = o.block_;
      o.block_ = nullptr;
    }
    return *this;
  }
  ~Items() { free_block(); }
  void swap(Items& o) noexcept { std::swap(block_, o.block_); }

  size_type size() const noexcept { return block_ ? block_->size : 0; }
  size_type capacity() const noexcept { return block_ ? block_->capacity : 0; }
  bool empty() const noexcept { return size() == 0; }
  T* data() noexcept { return block_ ? items() : nullptr; }
  const T* data() const noexcept { return block_ ? items() : nullptr; }
  T* begin() noexcept { return data(); }
  T* end() noexcept { return data() + size(); }
  const T* begin() const noexcept { return data(); }
  const T* end() const noexcept { return data() + size(); }
  const T* cbegin() const noexcept { return begin(); }
  const T* cend() const noexcept { return end(); }
  reverse_iterator rbegin() noexcept { return reverse_iterator(end()); }
  reverse_iterator rend() noexcept { return reverse_iterator(begin()); }
  const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }
  T& operator[](size_type i) noexcept { return items()[i]; }
  const T& operator[](size_type i) const noexcept { return items()[i]; }
  T& front() noexcept { return items()[0]; }
  const T& front() const noexcept { return items()[0]; }
  T& back() noexcept { return items()[size() - 1]; }
  const T& back() const noexcept { return items()[size() - 1]; }

  void reserve(size_type n) {
    if (n > capacity()) regrow(n);
  }
  void shrink_to_fit() {
    if (size() < capacity()) regrow(size());
  }
  void clear() noexcept {
    if (!block_) return;
    for (T& e : *this) e.~T();
    block_->size = 0;
  }
  void push_back(const T& v) { emplace_back(v); }
  void push_back(T&& v) { emplace_back(std::move(v)); }
  template <typename... Args>
  T& emplace_back(Args&&... args) {
    if (size() == capacity()) {
      // Built before the block may move: an argument may be an element of this very list.
      T v(std::forward<Args>(args)...);
      regrow(grown());
      return *new (items() + block_->size++) T(std::move(v));
    }
    return *new (items() + block_->size++) T(std::forward<Args>(args)...);
  }
  void pop_back() noexcept {
    items()[block_->size - 1].~T();
    --block_->size;
  }
  T* insert(const T* pos, T v) {
    size_type at = static_cast<size_type>(pos - begin());
    emplace_back(std::move(v));
    // Rotates the new last element into place, by bytes.
    T* p = items();
    size_type n = size();
    if (at + 1 < n) {
      alignas(T) unsigned char tmp[sizeof(T)];
      std::memcpy(tmp, static_cast<void*>(p + n - 1), sizeof(T));
      std::memmove(static_cast<void*>(p + at + 1), static_cast<const void*>(p + at), (n - 1 - at) * sizeof(T));
      std::memcpy(static_cast<void*>(p + at), tmp, sizeof(T));
    }
    return p + at;
  }
  T* erase(const T* pos) { return erase(pos, pos + 1); }
  T* erase(const T* first, const T* last) {
    T* p = items();
    size_type a = static_cast<size_type>(first - p), b = static_cast<size_type>(last - p), n = size();
    if (a == b) return p + a;
    for (size_type i = a; i < b; ++i) p[i].~T();
    std::memmove(static_cast<void*>(p + a), static_cast<const void*>(p + b), (n - b) * sizeof(T));
    block_->size = static_cast<std::uint32_t>(n - (b - a));
    return p + a;
  }
  void resize(size_type n) {
    while (size() > n) pop_back();
    reserve(n);
    while (size() < n) emplace_back();
  }

  bool operator==(const Items& o) const {
    if (size() != o.size()) return false;
    for (size_type i = 0; i < size(); ++i)
      if (!(items()[i] == o.items()[i])) return false;
    return true;
  }

 private:
  friend struct detail::Context;
  template <typename>
  friend class detail::Stack;

  T* items() const noexcept { return reinterpret_cast<T*>(block_ + 1); }
  size_type grown() const { return capacity() < 4 ? 4 : capacity() * 2; }
  static Block* allocate(size_type n) {
    if (n > UINT32_MAX) throw std::bad_alloc();
    auto* b = static_cast<Block*>(std::malloc(sizeof(Block) + n * sizeof(T)));
    if (!b) throw std::bad_alloc();
    b->size = 0;
    b->capacity = static_cast<std::uint32_t>(n);
    return b;
  }
  void regrow(size_type n) {
    if (!block_) {
      block_ = allocate(n);
      return;
    }
    if (n > UINT32_MAX) throw std::bad_alloc();
    auto* b = static_cast<Block*>(std::realloc(static_cast<void*>(block_), sizeof(Block) + n * sizeof(T)));
    if (!b) throw std::bad_alloc();
    b->capacity = static_cast<std::uint32_t>(n);
    block_ = b;
  }
  void free_block() noexcept {
    if (!block_) return;
    for (T& e : *this) e.~T();
    std::free(block_);
    block_ = nullptr;
  }
  // Takes `n` elements by their bytes into a block of exactly their number (the reader's lists).
  void adopt(T* from, size_type n) {
    free_block();
    if (n == 0) return;
    block_ = allocate(n);
    std::memcpy(static_cast<void*>(items()), static_cast<const void*>(from), n * sizeof(T));
    block_->size = static_cast<std::uint32_t>(n);
  }
  // Takes a whole block made elsewhere with malloc (the reader's stack, see detail::Stack).
  void adopt_block(Block* b) noexcept {
    free_block();
    block_ = b;
  }

  Kind kind_ = K;
  Block* block_ = nullptr;
};

struct Head {
  Kind kind = Kind::Null;
};
struct Boolean {
  Kind kind = Kind::Bool;
  bool value = false;
};

}  // namespace detail

class Value {
 public:
  using Array = detail::Items<Value, Kind::Array>;
  using Object = detail::Items<Member, Kind::Object>;

  Value() noexcept : head_() {}  // null
  Value(std::nullptr_t) noexcept : head_() {}
  Value(bool b) noexcept : bool_{Kind::Bool, b} {}
  Value(Number n) noexcept : number_(n) {}
  Value(int v) : Value(Number::from_int(v)) {}
  Value(long v) : Value(Number::from_int(v)) {}
  Value(long long v) : Value(Number::from_int(v)) {}
  Value(unsigned v) : Value(Number::from_uint(v)) {}
  Value(unsigned long v) : Value(Number::from_uint(v)) {}
  Value(unsigned long long v) : Value(Number::from_uint(v)) {}
  Value(double v) : Value(Number::from_double(v)) {}
  Value(String s) noexcept : string_(std::move(s)) {}
  Value(const std::string& s) : string_(std::string_view(s)) {}
  Value(std::string_view s) : string_(s) {}
  Value(const char* s) : string_(s) {}
  Value(Array a) noexcept : array_(std::move(a)) {}
  Value(Object o) noexcept : object_(std::move(o)) {}
  Value(const Value& o);
  Value(Value&& o) noexcept { relocate(o); }
  Value& operator=(const Value& o);
  Value& operator=(Value&& o) noexcept {
    if (this != &o) {
      destroy();
      relocate(o);
    }
    return *this;
  }
  ~Value() { destroy(); }

  static Value array(std::initializer_list<Value> items = {});
  // An object from members in order: Value::object({{"kind", "agent"}, {"n", 1}}).
  static Value object(std::initializer_list<Member> members = {});

  Kind kind() const { return head_.kind; }
  bool is_null() const { return kind() == Kind::Null; }
  bool is_bool() const { return kind() == Kind::Bool; }
  bool is_number() const { return kind() == Kind::Number; }
  bool is_string() const { return kind() == Kind::String; }
  bool is_array() const { return kind() == Kind::Array; }
  bool is_object() const { return kind() == Kind::Object; }

  // Accessors of the held kind; calling one for another kind is a programming error (asserted).
  bool as_bool() const;
  const Number& as_number() const;
  const String& as_string() const;
  String& as_string();
  const Array& as_array() const;
  Array& as_array();
  const Object& as_object() const;
  Object& as_object();

  // Lenient look-ups: none when the kind does not match.
  std::optional<bool> get_bool() const;
  std::optional<std::uint64_t> get_u64() const;
  std::optional<std::int64_t> get_i64() const;
  std::optional<double> get_double() const;
  const String* get_string() const;

  // Object members. `find` is null when absent or when this is no object.
  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);
  // Sets a member: replaces the value in place when the key is there, else appends. Makes a null
  // value an object first. Returns this value, for chaining.
  Value& set(std::string_view key, Value v);
  bool erase(std::string_view key);
  // Appends to an array (a null value becomes an array first). Returns this value.
  Value& push(Value v);

  std::size_t size() const;  // members or elements; 0 for scalars

  bool operator==(const Value& o) const;

 private:
  friend struct detail::Context;  // the reader builds values in place

  void destroy() noexcept;
  // Takes o's bytes and leaves o null.
  void relocate(Value& o) noexcept {
    std::memcpy(static_cast<void*>(this), static_cast<const void*>(&o), sizeof(Value));
    new (&o.head_) detail::Head();
  }

  // Every alternative begins with the kind, which is read through `head_`.
  union {
    detail::Head head_;
    detail::Boolean bool_;
    Number number_;
    String string_;
    Array array_;
    Object object_;
  };
};

struct Member {
  String key;
  Value value;

  Member() = default;
  Member(std::string_view k, Value v) : key(k), value(std::move(v)) {}
  bool operator==(const Member&) const = default;
};

}  // namespace json

template <>
struct std::hash<json::String> {
  std::size_t operator()(const json::String& s) const noexcept { return std::hash<std::string_view>()(s.view()); }
};
