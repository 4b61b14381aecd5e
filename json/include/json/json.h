#pragma once
// The JSON library: reading text or a parsed Value into typed records, and writing them.
//
//   json::Result<T> r = json::from_text<T>(text);   // one pass over the text, no tree
//   json::Result<T> r = json::from_value<T>(value); // from a parsed Value
//   json::Result<json::Value> v = json::parse(text);
//   std::string s = json::to_text(x);                // compact
//   std::string s = json::to_pretty(x);              // two-space indent, no final newline
//
// T may be bool, the integer types, float, double, std::string, json::Value, std::optional,
// std::vector, std::set, std::map<std::string, U>, json::OrderedMap<U>, std::pair, std::tuple,
// std::shared_ptr / std::unique_ptr (read as what they point to), or any type
// whose table JSON_TYPE declares (records, enumerations, unions; see "json/record.h").
//
// Error texts follow one set of rules, shown to the user as they stand: "missing field `id`",
// "invalid type: string \"x\", expected u32", "trailing characters", ... Failures read from text
// end with " at line L column C"; failures read from a Value carry no position.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "json/fwd.h"
#include "json/value.h"

namespace json {

class Writer;
class Input;

// The table of a type. Records, enumerations and unions are built with the builders of
// "json/record.h"; a type with rules of its own derives from this directly (or uses json::Custom).
template <typename T>
class Type {
 public:
  virtual ~Type() = default;
  // Reads one value into `out`, a freshly constructed T. On failure records it in `in` and
  // returns false.
  virtual bool read(Input& in, T& out) const = 0;
  virtual void write(Writer& w, const T& v) const = 0;

  // Records only: whether a key names one of the record's fields (used when a record is
  // flattened into another), and writing the record's members into an object already open.
  virtual bool takes_key(std::string_view) const { return false; }
  virtual void write_members(Writer& w, const T& v) const { (void)w; (void)v; }
  // Records only: whether read_rest serves, and reading the members after the first of an object
  // already open on the text road (a union's tag), up to its end; `tag` may not come again.
  virtual bool reads_rest() const { return false; }
  virtual bool read_rest(Input& in, T& out, std::string_view tag) const { (void)in; (void)out; (void)tag; return false; }
};

// Where a value is read from. Text: JSON text, read in one pass. Value: a parsed Value. Held:
// members that a reader holds for a moment (the members of a union besides its tag, the members a
// flattened record takes), read as parsed values with a few rules of their own.
enum class Road : std::uint8_t { Text, Value, Held };

namespace detail {
struct Context;
}

// A reading position: the text reader at its place, or one parsed value. Codecs read through it;
// custom readers may use it too. Every failing call records the failure and returns false.
class Input {
 public:
  enum class Step : std::uint8_t { Item, End, Fail };

  Road road() const { return road_; }
  bool text() const { return road_ == Road::Text; }
  // The value read on the Value and Held roads (null on the text road).
  const Value* node() const { return node_; }
  // The kind of what stands here (text: peeks past white space; at the end of the text or before
  // a byte that starts no value, none).
  std::optional<Kind> peek();

  // Primitive readers, each with the texts of its road.
  bool read_bool(bool& out);
  bool read_string(std::string& out);
  bool read_u64(std::uint64_t& out, std::uint64_t max, const char* expected);
  bool read_i64(std::int64_t& out, std::int64_t min, std::int64_t max, const char* expected);
  bool read_f64(double& out);
  bool read_f32(float& out);
  bool read_value(Value& out);  // any JSON value
  bool read_held(Value& out);   // any JSON value, objects keeping every member (held members)
  bool skip();                  // any well-formed JSON value
  bool read_unit();             // null (a held empty object too), else invalid type "unit"

  // Options: a null is taken as none. Returns Item for a value to read, End for null, Fail.
  Step option();

  // Arrays: begin_array (an array must stand here, else an invalid type naming `expected`), then
  // next_element before each element, reading the element from element(); end_array at the end,
  // given whether the elements were read without failure.
  bool begin_array(const char* expected);
  Step next_element();
  Input element();
  bool end_array(bool ok);
  std::size_t array_size() const;  // Value and Held roads only

  // Objects: begin_object, then next_key before each member (the key stays valid until the next
  // read), then member() to reach its value; end_object at the end.
  bool begin_object(const char* expected);
  Step next_key(std::string_view& key);
  bool member(Input& value);  // text: reads the ':'
  bool end_object(bool ok);

  // Failures.
  bool fail(std::string message);                 // a reader's own failure
  bool invalid_type(std::string_view expected);   // "invalid type: {what stands here}, expected {}"
  bool invalid_value(std::string_view unexpected, std::string_view expected);
  bool invalid_length(std::size_t n, std::string_view expected);
  bool missing_field(std::string_view key);
  bool duplicate_field(std::string_view key);
  bool unknown_variant(std::string_view text, const std::vector<std::string_view>& expected);
  bool failed() const;

  // Internal.
  Input(detail::Context* ctx, Road road, const Value* node) : ctx_(ctx), node_(node), road_(road) {}
  // Text road: the reader's place (a byte index); and how many elements in all the array whose
  // first element stood at `from` may hold, `n` of them read, when it is the text's outer value
  // (whose end is the text's); else 0.
  std::size_t text_place() const;
  std::size_t guess_length(std::size_t from, std::size_t n) const;
  detail::Context* context() const { return ctx_; }

 private:
  detail::Context* ctx_;
  const Value* node_;
  std::uint32_t index_ = 0;  // next element or member on the Value and Held roads
  Road road_;
};

// A map that keeps its members in the order read (or built); a repeated name replaces the earlier
// value in its place.
template <typename V>
struct OrderedMap {
  std::vector<std::pair<std::string, V>> items;

  V* find(std::string_view key) {
    for (auto& [k, v] : items) if (k == key) return &v;
    return nullptr;
  }
  const V* find(std::string_view key) const {
    for (auto& [k, v] : items) if (k == key) return &v;
    return nullptr;
  }
  V& set(std::string key, V value) {
    if (V* v = find(key)) { *v = std::move(value); return *v; }
    items.emplace_back(std::move(key), std::move(value));
    return items.back().second;
  }
  bool operator==(const OrderedMap&) const = default;
};

// Writes JSON text into one buffer: compact, or pretty with a two-space indent.
class Writer {
 public:
  enum class Style : std::uint8_t { Compact, Pretty };

  explicit Writer(Style style = Style::Compact, std::size_t reserve = 128);

  Writer& begin_object();
  Writer& end_object();
  Writer& begin_array();
  Writer& end_array();
  Writer& key(std::string_view k);  // inside an object, before each value

  Writer& null();
  Writer& boolean(bool b);
  Writer& string(std::string_view s);
  Writer& number(std::int64_t n);
  Writer& number(std::uint64_t n);
  Writer& number(double d);  // shortest round-trip form; a non-finite number is written as null
  Writer& number(float f);   // shortest form that reads back as the same float
  template <typename I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, bool>)
  Writer& number(I n) {
    if constexpr (std::is_signed_v<I>) return number(static_cast<std::int64_t>(n));
    else return number(static_cast<std::uint64_t>(n));
  }
  Writer& value(const Value& v);
  // Text that is already JSON, written as it stands.
  Writer& raw(std::string_view json);

  // Any readable type, through its codec.
  template <typename T>
  Writer& write(const T& v);
  // key(k) then write(v).
  template <typename T>
  Writer& member(std::string_view k, const T& v) { key(k); return write(v); }

  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  void before_value();
  void newline();

  std::string out_;
  std::vector<std::uint8_t> first_;  // per open container: nothing written in it yet
  Style style_;
  bool after_key_ = false;
};

// The shortest text that reads back as `d` ("1.0", "0.1", "1e100", "-0.0"), as used in error
// texts and by the writer.
std::string format_double(double d);
std::string format_float(float f);
// `s` as a JSON string literal, quotes included.
std::string quote(std::string_view s);
void append_quoted(std::string& out, std::string_view s);

// ---------------------------------------------------------------------------------------------
// Codecs: how each type is read and written. Specialise json::Codec for a type of your own only
// when a table (JSON_TYPE) does not serve.

template <typename T, typename = void>
struct Codec {
  static constexpr bool by_table = true;  // read through json_type(Tag<T>{})
  static bool read(Input& in, T& out) { return json_type(Tag<T>{}).read(in, out); }
  static void write(Writer& w, const T& v) { json_type(Tag<T>{}).write(w, v); }
};

template <>
struct Codec<bool> {
  static bool read(Input& in, bool& out) { return in.read_bool(out); }
  static void write(Writer& w, bool v) { w.boolean(v); }
};

template <>
struct Codec<std::string> {
  static bool read(Input& in, std::string& out) { return in.read_string(out); }
  static void write(Writer& w, const std::string& v) { w.string(v); }
};

namespace detail {
template <typename I>
constexpr const char* int_name() {
  constexpr bool s = std::is_signed_v<I>;
  if constexpr (sizeof(I) == 1) return s ? "i8" : "u8";
  else if constexpr (sizeof(I) == 2) return s ? "i16" : "u16";
  else if constexpr (sizeof(I) == 4) return s ? "i32" : "u32";
  else return s ? "i64" : "u64";
}
}  // namespace detail

template <typename I>
struct Codec<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> {
  static bool read(Input& in, I& out) {
    if constexpr (std::is_signed_v<I>) {
      std::int64_t v = 0;
      if (!in.read_i64(v, std::numeric_limits<I>::min(), std::numeric_limits<I>::max(), detail::int_name<I>()))
        return false;
      out = static_cast<I>(v);
    } else {
      std::uint64_t v = 0;
      if (!in.read_u64(v, std::numeric_limits<I>::max(), detail::int_name<I>())) return false;
      out = static_cast<I>(v);
    }
    return true;
  }
  static void write(Writer& w, I v) { w.number(v); }
};

// `usize` in error texts: a std::size_t field.
struct Usize {
  std::size_t value = 0;
  bool operator==(const Usize&) const = default;
};
template <>
struct Codec<Usize> {
  static bool read(Input& in, Usize& out) {
    std::uint64_t v = 0;
    if (!in.read_u64(v, std::numeric_limits<std::size_t>::max(), "usize")) return false;
    out.value = static_cast<std::size_t>(v);
    return true;
  }
  static void write(Writer& w, Usize v) { w.number(static_cast<std::uint64_t>(v.value)); }
};

// Reads a std::size_t field named "usize" in failure texts (for use with Record::custom).
inline bool read_usize(Input& in, std::size_t& out) {
  std::uint64_t v = 0;
  if (!in.read_u64(v, std::numeric_limits<std::size_t>::max(), "usize")) return false;
  out = static_cast<std::size_t>(v);
  return true;
}

// Reads a value where null stands for the default-made value (for use with Record::custom).
template <typename M>
bool null_as_default(Input& in, M& out);

template <>
struct Codec<double> {
  static bool read(Input& in, double& out) { return in.read_f64(out); }
  static void write(Writer& w, double v) { w.number(v); }
};

template <>
struct Codec<float> {
  static bool read(Input& in, float& out) { return in.read_f32(out); }
  static void write(Writer& w, float v) { w.number(v); }
};

template <>
struct Codec<Value> {
  static bool read(Input& in, Value& out) { return in.read_value(out); }
  static void write(Writer& w, const Value& v) { w.value(v); }
};

template <typename U>
struct Codec<std::optional<U>> {
  static bool read(Input& in, std::optional<U>& out) {
    switch (in.option()) {
      case Input::Step::End: out.reset(); return true;
      case Input::Step::Fail: return false;
      case Input::Step::Item: break;
    }
    out.emplace();
    return Codec<U>::read(in, *out);
  }
  static void write(Writer& w, const std::optional<U>& v) {
    if (v) Codec<U>::write(w, *v);
    else w.null();
  }
};

// Owning pointers, for records that hold themselves (trees): read as the value they point to,
// written as it (or null when empty).
template <typename U>
struct Codec<std::shared_ptr<U>> {
  static bool read(Input& in, std::shared_ptr<U>& out) {
    out = std::make_shared<U>();
    return Codec<U>::read(in, *out);
  }
  static void write(Writer& w, const std::shared_ptr<U>& v) {
    if (v) Codec<U>::write(w, *v);
    else w.null();
  }
};

template <typename U>
struct Codec<std::unique_ptr<U>> {
  static bool read(Input& in, std::unique_ptr<U>& out) {
    out = std::make_unique<U>();
    return Codec<U>::read(in, *out);
  }
  static void write(Writer& w, const std::unique_ptr<U>& v) {
    if (v) Codec<U>::write(w, *v);
    else w.null();
  }
};

namespace detail {
// Where a thread gathers the elements of text lists of one type before moving them into a block of
// exactly their number: reading straight into the list would grow it by doubling, moving the
// elements at each step and leaving it up to twice their size. A list read while another of the
// same type is being gathered (a tree's) reads straight into itself.
template <typename U>
struct Gathered {
  std::vector<U> items;
  bool busy = false;
};

template <typename U, typename A>
bool read_text_list(Input& in, std::vector<U, A>& out) {
  // A list past this many bytes of elements is read on in place (with `reserve_more`); the store
  // keeps at most twice it between reads.
  constexpr std::size_t kGather = 16384;
  static thread_local Gathered<U> g;
  const std::size_t from = in.text_place();
  std::size_t first = out.size();
  bool ok = true;
  bool large = g.busy;
  if (!g.busy) {
    struct Hold {
      Gathered<U>& g;
      ~Hold() {
        g.items.clear();
        if (g.items.capacity() * sizeof(U) > 2 * kGather) std::vector<U>().swap(g.items);
        g.busy = false;
      }
    } hold{g};
    g.busy = true;
    for (;;) {
      Input::Step s = in.next_element();
      if (s == Input::Step::End) break;
      if (s == Input::Step::Fail) { ok = false; break; }
      Input e = in.element();
      if (!Codec<U>::read(e, g.items.emplace_back())) { ok = false; break; }
      if (g.items.size() * sizeof(U) >= kGather) { large = true; break; }
    }
    out.reserve(first + g.items.size() * (large && ok ? 2 : 1));
    for (U& u : g.items) out.push_back(std::move(u));
  }
  if (large && ok) {
    for (;;) {
      Input::Step s = in.next_element();
      if (s == Input::Step::End) break;
      if (s == Input::Step::Fail) { ok = false; break; }
      Input e = in.element();
      if (out.size() == out.capacity()) {
        // The text's outer list can say how long it is from the room its elements took so far:
        // one block of about its length, not a chain of doublings (each a copy into fresh pages).
        // A step grows it by an eighth at least and sixteen times at most.
        std::size_t n = out.size() - first;
        std::size_t guess = in.guess_length(from, n);
        std::size_t want = guess > n ? std::min(guess, 17 * n) : 2 * n + 1;
        out.reserve(first + std::max(want, n + n / 8 + 1));
      }
      if (!Codec<U>::read(e, out.emplace_back())) { ok = false; break; }
    }
  }
  return in.end_array(ok);
}
}  // namespace detail

template <typename U, typename A>
struct Codec<std::vector<U, A>> {
  static bool read(Input& in, std::vector<U, A>& out) {
    if (!in.begin_array("a sequence")) return false;
    if (in.text()) return detail::read_text_list(in, out);
    out.reserve(in.array_size());
    bool ok = true;
    for (;;) {
      Input::Step s = in.next_element();
      if (s == Input::Step::End) break;
      if (s == Input::Step::Fail) { ok = false; break; }
      Input e = in.element();
      if (!Codec<U>::read(e, out.emplace_back())) { ok = false; break; }
    }
    return in.end_array(ok);
  }
  static void write(Writer& w, const std::vector<U, A>& v) {
    w.begin_array();
    for (const auto& e : v) Codec<U>::write(w, e);
    w.end_array();
  }
};

// A set reads from an array (a repeated element is kept once) and is written in its order.
template <typename U, typename C, typename A>
struct Codec<std::set<U, C, A>> {
  static bool read(Input& in, std::set<U, C, A>& out) {
    if (!in.begin_array("a sequence")) return false;
    bool ok = true;
    for (;;) {
      Input::Step s = in.next_element();
      if (s == Input::Step::End) break;
      if (s == Input::Step::Fail) { ok = false; break; }
      Input e = in.element();
      U v{};
      if (!Codec<U>::read(e, v)) { ok = false; break; }
      out.insert(std::move(v));
    }
    return in.end_array(ok);
  }
  static void write(Writer& w, const std::set<U, C, A>& v) {
    w.begin_array();
    for (const auto& e : v) Codec<U>::write(w, e);
    w.end_array();
  }
};

namespace detail {
template <typename M, typename Put>
bool read_map(Input& in, Put put) {
  if (!in.begin_object("a map")) return false;
  bool ok = true;
  for (;;) {
    std::string_view k;
    Input::Step s = in.next_key(k);
    if (s == Input::Step::End) break;
    if (s == Input::Step::Fail) { ok = false; break; }
    std::string key(k);
    typename M::mapped_type v{};
    Input e = in;
    if (!in.member(e) || !Codec<typename M::mapped_type>::read(e, v)) { ok = false; break; }
    put(std::move(key), std::move(v));
  }
  return in.end_object(ok);
}
}  // namespace detail

template <typename U, typename C, typename A>
struct Codec<std::map<std::string, U, C, A>> {
  using M = std::map<std::string, U, C, A>;
  static bool read(Input& in, M& out) {
    return detail::read_map<M>(in, [&](std::string k, U v) { out.insert_or_assign(std::move(k), std::move(v)); });
  }
  static void write(Writer& w, const M& m) {
    w.begin_object();
    for (const auto& [k, v] : m) { w.key(k); Codec<U>::write(w, v); }
    w.end_object();
  }
};

template <typename U>
struct Codec<OrderedMap<U>> {
  struct Shape { using mapped_type = U; };
  static bool read(Input& in, OrderedMap<U>& out) {
    // Large maps find repeated names through an index, so that reading stays linear.
    std::unordered_map<std::string, std::size_t> index;
    return detail::read_map<Shape>(in, [&](std::string k, U v) {
      auto& items = out.items;
      if (items.size() < 32) {
        for (auto& [ik, iv] : items)
          if (ik == k) { iv = std::move(v); return; }
        items.emplace_back(std::move(k), std::move(v));
        if (items.size() == 32)
          for (std::size_t i = 0; i < items.size(); ++i) index.emplace(items[i].first, i);
        return;
      }
      auto [it, fresh] = index.emplace(k, items.size());
      if (!fresh) { items[it->second].second = std::move(v); return; }
      items.emplace_back(std::move(k), std::move(v));
    });
  }
  static void write(Writer& w, const OrderedMap<U>& m) {
    w.begin_object();
    for (const auto& [k, v] : m.items) { w.key(k); Codec<U>::write(w, v); }
    w.end_object();
  }
};

namespace detail {
std::string tuple_expected(std::size_t n);  // "a tuple of size n"

template <typename Tuple, std::size_t... I>
bool read_tuple(Input& in, Tuple& out, std::index_sequence<I...>) {
  constexpr std::size_t n = sizeof...(I);
  if (!in.begin_array(tuple_expected(n).c_str())) return false;
  bool ok = true;
  std::size_t at = 0;
  auto one = [&](auto& slot) {
    if (!ok) return;
    Input::Step s = in.next_element();
    if (s == Input::Step::Fail) { ok = false; return; }
    if (s == Input::Step::End) { ok = in.invalid_length(at, tuple_expected(n)) && false; return; }
    Input e = in.element();
    ok = Codec<std::remove_cvref_t<decltype(slot)>>::read(e, slot);
    ++at;
  };
  (one(std::get<I>(out)), ...);
  return in.end_array(ok);
}
}  // namespace detail

template <typename... Ts>
struct Codec<std::tuple<Ts...>> {
  static bool read(Input& in, std::tuple<Ts...>& out) {
    return detail::read_tuple(in, out, std::index_sequence_for<Ts...>{});
  }
  static void write(Writer& w, const std::tuple<Ts...>& v) {
    w.begin_array();
    std::apply([&](const auto&... e) { (Codec<std::remove_cvref_t<decltype(e)>>::write(w, e), ...); }, v);
    w.end_array();
  }
};

template <typename A, typename B>
struct Codec<std::pair<A, B>> {
  static bool read(Input& in, std::pair<A, B>& out) {
    return detail::read_tuple(in, out, std::index_sequence<0, 1>{});
  }
  static void write(Writer& w, const std::pair<A, B>& v) {
    w.begin_array();
    Codec<A>::write(w, v.first);
    Codec<B>::write(w, v.second);
    w.end_array();
  }
};

template <typename M>
bool null_as_default(Input& in, M& out) {
  switch (in.option()) {
    case Input::Step::End: out = M{}; return true;
    case Input::Step::Fail: return false;
    case Input::Step::Item: break;
  }
  return Codec<M>::read(in, out);
}

template <typename T>
Writer& Writer::write(const T& v) {
  Codec<T>::write(*this, v);
  return *this;
}

// ---------------------------------------------------------------------------------------------
// Entry points.

// The table of a described type (a record, enumeration or union).
template <typename T>
const Type<T>& type_of() {
  return json_type(Tag<T>{});
}

namespace detail {
// Runs `read` over the text (text road) and checks that only white space follows.
Result<void> run_text(std::string_view text, bool (*read)(Input&, void*), void* out);
Result<void> run_value(const Value& v, Road road, bool (*read)(Input&, void*), void* out);
bool run_start(std::string_view head, bool (*read)(Input&, void*), void* out);

template <typename T>
bool read_erased(Input& in, void* out) {
  return Codec<T>::read(in, *static_cast<T*>(out));
}
}  // namespace detail

// Reads the whole text, one JSON value followed by nothing but white space.
template <typename T>
Result<T> from_text(std::string_view text) {
  T out{};
  Result<void> r = detail::run_text(text, &detail::read_erased<T>, &out);
  if (!r) return r.take_error();
  return out;
}

// Whether `head`, the start of a longer text, may begin a T: false only when reading it already
// fails inside it for a reason other than its being cut off (a list where a record stands, a
// string where a number does), so the rest need not be read. from_text on `head` then gives the
// very failure that the whole text would.
template <typename T>
bool may_begin(std::string_view head) {
  T out{};
  return detail::run_start(head, &detail::read_erased<T>, &out);
}

// Reads a parsed value (Road::Held reads it as held members: see Road).
template <typename T>
Result<T> from_value(const Value& v, Road road = Road::Value) {
  T out{};
  Result<void> r = detail::run_value(v, road, &detail::read_erased<T>, &out);
  if (!r) return r.take_error();
  return out;
}

// Parses text into a Value (a repeated key keeps the later value).
Result<Value> parse(std::string_view text);

template <typename T>
std::string to_text(const T& v) {
  Writer w(Writer::Style::Compact);
  w.write(v);
  return w.take();
}

template <typename T>
std::string to_pretty(const T& v) {
  Writer w(Writer::Style::Pretty);
  w.write(v);
  return w.take();
}

// The value that reading to_text(v) gives.
template <typename T>
Value to_value(const T& v) {
  if constexpr (std::is_same_v<T, Value>) {
    return v;
  } else {
    Result<Value> r = parse(to_text(v));
    return r ? std::move(*r) : Value();
  }
}

}  // namespace json
