#pragma once
// Tables of records, enumerations and unions. Include only in the .cpp that defines a table:
//
//   JSON_TYPE(IconCustom) {
//     static const auto r = json::Record<IconCustom>("IconCustom")
//         .required("shape", &IconCustom::shape)
//         .optional("color", &IconCustom::color)          // absent or null: none
//         .optional_default("fill", &IconCustom::fill)    // the same, and may end an array early
//         .defaulted("size", &IconCustom::size, 16u);     // absent: 16; null is a type error
//     return r;
//   }
//
// A record reads from an object (keys in any order; unknown keys skipped; a key given twice is
// "duplicate field"; the first required field in declaration order that never came is "missing
// field") or from an array of its fields in declaration order. Records are written as objects, in
// declaration order, leaving out optional fields that hold none.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "json/json.h"

namespace json {

enum class Presence : std::uint8_t {
  Required,         // the key must come
  Optional,         // absent or null: none; in the array form its element must stand (null for none)
  OptionalDefault,  // absent or null: none; may be left off at the end of the array form
  Defaulted,        // absent: the default; null is a type error; may be left off at the array's end
};

namespace detail {

// The parts of a record reader that do not depend on the record's type.
struct FieldInfo {
  std::string key;
  Presence presence = Presence::Required;
  bool flatten = false;
  bool write_null = false;
  bool omit_empty = false;
  bool has_default() const { return presence == Presence::OptionalDefault || presence == Presence::Defaulted; }
};

// Finds the field whose key is `key`, or -1.
int find_field(const std::vector<FieldInfo>& fields, std::string_view key);
std::string record_expected(std::string_view text, std::size_t count);  // "struct X with N elements"
std::string elements_in_sequence(std::size_t n);                        // "N elements in sequence"

template <typename T>
struct FieldOps {
  virtual ~FieldOps() = default;
  virtual bool read(Input& in, T& out) const = 0;
  virtual void absent(T& out) const { (void)out; }  // fills the default when the key never came
  virtual bool is_set(const T& v) const { (void)v; return true; }  // false: left out when writing
  virtual bool is_empty(const T& v) const { (void)v; return false; }
  virtual void write(Writer& w, const T& v) const = 0;
  virtual bool flat_takes(std::string_view) const { return false; }
  virtual void write_members(Writer& w, const T& v) const { (void)w; (void)v; }
};

template <typename T, typename M>
struct MemberOps : FieldOps<T> {
  explicit MemberOps(M T::*m) : member(m) {}
  bool read(Input& in, T& out) const override { return Codec<M>::read(in, out.*member); }
  void write(Writer& w, const T& v) const override { Codec<M>::write(w, v.*member); }
  bool is_empty(const T& v) const override {
    if constexpr (requires(const M& m) { m.empty(); }) return (v.*member).empty();
    else return false;
  }
  M T::*member;
};

template <typename T, typename M>
struct OptionalOps : MemberOps<T, std::optional<M>> {
  using MemberOps<T, std::optional<M>>::MemberOps;
  bool is_set(const T& v) const override { return (v.*(this->member)).has_value(); }
};

template <typename T, typename M>
struct DefaultOps : MemberOps<T, M> {
  DefaultOps(M T::*m, M d) : MemberOps<T, M>(m), value(std::move(d)) {}
  void absent(T& out) const override { out.*(this->member) = value; }
  M value;
};

template <typename T, typename M>
struct CustomOps : FieldOps<T> {
  using ReadFn = bool (*)(Input&, M&);
  using WriteFn = void (*)(Writer&, const M&);
  CustomOps(M T::*m, ReadFn r, WriteFn w) : member(m), read_fn(r), write_fn(w) {}
  bool read(Input& in, T& out) const override { return read_fn(in, out.*member); }
  void write(Writer& w, const T& v) const override { write_fn(w, v.*member); }
  M T::*member;
  ReadFn read_fn;
  WriteFn write_fn;
};

template <typename T, typename M>
struct FlattenOps : MemberOps<T, M> {
  using MemberOps<T, M>::MemberOps;
  bool flat_takes(std::string_view key) const override { return json_type(Tag<M>{}).takes_key(key); }
  void write_members(Writer& w, const T& v) const override {
    json_type(Tag<M>{}).write_members(w, v.*(this->member));
  }
};

// The reading and writing of a record over its fields, shared by every record type.
struct RecordCore {
  std::string expected;        // "struct X" or "struct variant U::V"
  std::string expected_array;  // the same "with N elements"
  std::vector<FieldInfo> fields;
  bool has_flatten = false;

  // ops: the type-erased field operations, index-aligned with `fields`.
  struct Erased {
    const void* ops;
    bool (*read)(const void* ops, Input& in, void* out);
    void (*absent)(const void* ops, void* out);
    bool (*takes)(const void* ops, std::string_view key);
  };
  bool read(Input& in, void* out, const std::vector<Erased>& ops) const;
  // The members after a union's tag, the object open on the text road (records without flatten).
  bool read_rest(Input& in, void* out, const std::vector<Erased>& ops, std::string_view tag) const;
  bool takes_key(std::string_view key, const std::vector<Erased>& ops) const;

 private:
  bool read_members(Input& in, void* out, const std::vector<Erased>& ops, const std::string_view* tag) const;
};

}  // namespace detail

// A record: a struct read from and written as a JSON object.
template <typename T>
class Record final : public Type<T> {
 public:
  // Named in errors as "struct {name}".
  explicit Record(std::string_view name) { core_.expected = "struct " + std::string(name); }
  // A variant of a tagged union: named "struct variant {Union}::{Variant}".
  static Record variant(std::string_view union_and_variant) {
    Record r(union_and_variant);
    r.core_.expected = "struct variant " + std::string(union_and_variant);
    return r;
  }

  Record(const Record& o) : core_(o.core_), ops_(o.ops_), omit_if_(o.omit_if_) { rebuild(); }
  Record(Record&& o) noexcept : core_(std::move(o.core_)), ops_(std::move(o.ops_)), omit_if_(std::move(o.omit_if_)) {
    rebuild();
  }

  template <typename M>
  Record& required(const char* key, M T::*m) {
    return add(key, Presence::Required, std::make_shared<detail::MemberOps<T, M>>(m));
  }
  template <typename M>
  Record& optional(const char* key, std::optional<M> T::*m) {
    return add(key, Presence::Optional, std::make_shared<detail::OptionalOps<T, M>>(m));
  }
  template <typename M>
  Record& optional_default(const char* key, std::optional<M> T::*m) {
    return add(key, Presence::OptionalDefault, std::make_shared<detail::OptionalOps<T, M>>(m));
  }
  // Absent: the member keeps the value a default-made T gives it.
  template <typename M>
  Record& defaulted(const char* key, M T::*m) {
    return add(key, Presence::Defaulted, std::make_shared<detail::MemberOps<T, M>>(m));
  }
  // Absent: `value`.
  template <typename M, typename D>
  Record& defaulted(const char* key, M T::*m, D value) {
    return add(key, Presence::Defaulted, std::make_shared<detail::DefaultOps<T, M>>(m, M(std::move(value))));
  }
  // A field read (and optionally written) by functions of its own; `presence` says what its
  // absence means (for Defaulted and the optional kinds the member keeps its default-made value).
  template <typename M>
  Record& custom(const char* key, M T::*m, Presence presence, bool (*read)(Input&, M&),
                 void (*write)(Writer&, const M&)) {
    return add(key, presence, std::make_shared<detail::CustomOps<T, M>>(m, read, write));
  }
  // The same, written as its type is.
  template <typename M>
  Record& custom(const char* key, M T::*m, Presence presence, bool (*read)(Input&, M&)) {
    return custom(key, m, presence, read, +[](Writer& w, const M& v) { Codec<M>::write(w, v); });
  }
  // A record whose fields stand among this record's own keys: it reads every key this record
  // does not know. Such a record has no array form.
  template <typename M>
  Record& flatten(M T::*m) {
    add("", Presence::Required, std::make_shared<detail::FlattenOps<T, M>>(m));
    core_.fields.back().flatten = true;
    core_.has_flatten = true;
    return *this;
  }
  // The last field is written as null when it holds none, rather than left out.
  Record& write_null() {
    core_.fields.back().write_null = true;
    return *this;
  }
  // The last field (a list, map or text) is left out when empty.
  Record& omit_empty() {
    core_.fields.back().omit_empty = true;
    return *this;
  }
  // The last field is left out when `skip` says so for the record being written.
  Record& omit_if(bool (*skip)(const T&)) {
    omit_if_.back() = skip;
    return *this;
  }

  bool read(Input& in, T& out) const override { return core_.read(in, &out, erased_); }
  void write(Writer& w, const T& v) const override {
    w.begin_object();
    write_members(w, v);
    w.end_object();
  }
  bool takes_key(std::string_view key) const override { return core_.takes_key(key, erased_); }
  bool reads_rest() const override { return !core_.has_flatten; }
  bool read_rest(Input& in, T& out, std::string_view tag) const override {
    return core_.read_rest(in, &out, erased_, tag);
  }
  void write_members(Writer& w, const T& v) const override {
    for (std::size_t i = 0; i < ops_.size(); ++i) {
      const auto& f = core_.fields[i];
      const auto& op = *ops_[i];
      if (f.flatten) { op.write_members(w, v); continue; }
      if (!op.is_set(v)) {
        if (f.write_null) w.key(f.key).null();
        continue;
      }
      if (f.omit_empty && op.is_empty(v)) continue;
      if (omit_if_[i] && omit_if_[i](v)) continue;
      w.key(f.key);
      op.write(w, v);
    }
  }

 private:
  Record& add(const char* key, Presence p, std::shared_ptr<const detail::FieldOps<T>> op) {
    detail::FieldInfo f;
    f.key = key;
    f.presence = p;
    core_.fields.push_back(std::move(f));
    ops_.push_back(std::move(op));
    omit_if_.push_back(nullptr);
    rebuild();
    return *this;
  }
  void rebuild() {
    std::size_t n = 0;
    for (const auto& f : core_.fields) n += f.flatten ? 0 : 1;
    core_.expected_array = detail::record_expected(core_.expected, n);
    erased_.clear();
    for (const auto& op : ops_) {
      erased_.push_back({op.get(),
                         [](const void* o, Input& in, void* out) {
                           return static_cast<const detail::FieldOps<T>*>(o)->read(in, *static_cast<T*>(out));
                         },
                         [](const void* o, void* out) { static_cast<const detail::FieldOps<T>*>(o)->absent(*static_cast<T*>(out)); },
                         [](const void* o, std::string_view k) { return static_cast<const detail::FieldOps<T>*>(o)->flat_takes(k); }});
    }
  }

  detail::RecordCore core_;
  std::vector<std::shared_ptr<const detail::FieldOps<T>>> ops_;
  std::vector<bool (*)(const T&)> omit_if_;
  std::vector<detail::RecordCore::Erased> erased_;
};

namespace detail {
// The parts of an enumeration reader that do not depend on its type; values are indices.
struct EnumCore {
  std::vector<std::string> names;  // wire strings in declaration order
  std::vector<std::pair<std::string, int>> aliases;
  int other = -1;  // the catch-all, or -1
  // Reads a string or a one-member object; gives the index or fails.
  bool read(Input& in, int& index) const;
  int match(std::string_view s) const;  // index, or -1 (the catch-all is not applied)
};
}  // namespace detail

// An enumeration: a closed set of values, each travelling as its wire string.
template <typename T>
class Enum final : public Type<T> {
 public:
  Enum(std::string_view name, std::initializer_list<std::pair<const char*, T>> values) : name_(name) {
    for (const auto& [s, v] : values) {
      core_.names.emplace_back(s);
      values_.push_back(v);
    }
  }
  // One more string that reads as `v` (never written).
  Enum& alias(const char* s, T v) {
    core_.aliases.emplace_back(s, index_of(v));
    return *this;
  }
  // Every string outside the table reads as `v`. `v` may be one of the table's values (then it
  // is written under its string) or a value of its own (then it is written as `written`).
  Enum& other(T v, std::string written = {}) {
    int i = index_of(v);
    if (i < 0) {
      values_.push_back(v);
      core_.names.push_back(std::move(written));
      extra_ = true;
      i = static_cast<int>(values_.size()) - 1;
    }
    core_.other = i;
    return *this;
  }

  // The wire string of a value (empty for a value outside the table).
  std::string_view name_of(T v) const {
    int i = index_of(v);
    return i < 0 ? std::string_view() : std::string_view(core_.names[i]);
  }
  // The value of a wire string or alias, exactly; none otherwise (the catch-all is not applied).
  std::optional<T> match(std::string_view s) const {
    int i = core_.match(s);
    if (i < 0) return std::nullopt;
    return values_[i];
  }

  bool read(Input& in, T& out) const override {
    int i = -1;
    if (!core_.read(in, i)) return false;
    out = values_[i];
    return true;
  }
  void write(Writer& w, const T& v) const override { w.string(name_of(v)); }

 private:
  int index_of(T v) const {
    for (std::size_t i = 0; i < values_.size(); ++i)
      if (values_[i] == v) return static_cast<int>(i);
    return -1;
  }

  std::string name_;
  detail::EnumCore core_;
  std::vector<T> values_;
  bool extra_ = false;
};

namespace detail {
// The parts of a tagged union reader that do not depend on its type.
struct UnionCore {
  std::string expected;  // "internally tagged enum X"
  std::string tag;       // the tag key
  std::vector<std::string> names;
  int other = -1;
  // Reads the tag and holds the other members (object form) or elements (array form) in `held`.
  bool read_tag(Input& in, int& variant, Value& held) const;
  // Reads the variant straight from the text when the tag is the first key and names a variant
  // other than the catch-all: `rest` reads the members after it (1 read, 0 failed, -1 cannot).
  // Otherwise, or when that fails, the reader is put back and false returned, for the held road
  // to read the union (and name its failure as it always does).
  using RestFn = int (*)(const void* self, int variant, Input& in, void* out, std::string_view tag);
  bool read_direct(Input& in, RestFn rest, const void* self, void* out) const;

 private:
  int read_tag_first(Input& in) const;
};
}  // namespace detail

// A union tagged by a key among its members ("type", "kind"): U is a std::variant of the
// variants' types (or a class derived from one); each variant type is a record (or any type that
// reads from an object). The tag may stand anywhere among the keys; the union may also come as an
// array whose first element is the tag. It is written as an object with the tag member first.
template <typename U>
class Union final : public Type<U> {
 public:
  Union(std::string_view name, std::string_view tag) {
    core_.expected = "internally tagged enum " + std::string(name);
    core_.tag = tag;
  }
  template <typename V>
  Union& variant(const char* tag_value) {
    core_.names.emplace_back(tag_value);
    arms_.push_back(make_arm<V>());
    return *this;
  }
  // Every tag outside the table reads as a default-made V: its members are not read, though in the
  // array form the elements after the tag must still fit V (a zero-field V takes none).
  template <typename V>
  Union& other(const char* written) {
    variant<V>(written);
    core_.other = static_cast<int>(arms_.size()) - 1;
    return *this;
  }

  bool read(Input& in, U& out) const override {
    // The tag usually comes first (it is written first): then the variant reads straight from the
    // text, without holding the other members.
    if (in.text() && core_.read_direct(in, &rest_of, this, &out)) return true;
    int i = -1;
    Value held;
    if (!core_.read_tag(in, i, held)) return false;
    return arms_[i].read(in, held, out, i == core_.other);
  }
  void write(Writer& w, const U& v) const override {
    std::size_t i = as_variant(v).index();
    if (i >= arms_.size()) {  // an alternative the table does not name
      w.null();
      return;
    }
    w.begin_object();
    w.key(core_.tag).string(core_.names[i]);
    arms_[i].write_members(w, v);
    w.end_object();
  }

 private:
  template <typename... Vs>
  static const std::variant<Vs...>& as_variant_impl(const std::variant<Vs...>& v) { return v; }
  template <typename... Vs>
  static std::variant<Vs...>& as_variant_impl(std::variant<Vs...>& v) { return v; }
  static const auto& as_variant(const U& v) { return as_variant_impl(v); }
  static auto& as_variant(U& v) { return as_variant_impl(v); }

  struct Arm {
    bool (*read_fn)(Input& in, const Value& held, U& out, bool other);
    void (*write_fn)(Writer& w, const U& v);
    // Reads the members after the tag from the text; -1 when the variant's type cannot.
    int (*rest_fn)(Input& in, U& out, std::string_view tag);
    bool read(Input& in, const Value& held, U& out, bool other) const { return read_fn(in, held, out, other); }
    void write_members(Writer& w, const U& v) const { write_fn(w, v); }
  };

  static int rest_of(const void* self, int variant, Input& in, void* out, std::string_view tag) {
    return static_cast<const Union*>(self)->arms_[variant].rest_fn(in, *static_cast<U*>(out), tag);
  }

  template <typename V>
  static Arm make_arm() {
    return Arm{
        [](Input& in, const Value& held, U& out, bool other) {
          auto& slot = as_variant(out).template emplace<V>();
          if (other && !held.is_array()) return true;
          Input h(in.context(), Road::Held, &held);
          return Codec<V>::read(h, slot);
        },
        [](Writer& w, const U& v) { json_type(Tag<V>{}).write_members(w, *std::get_if<V>(&as_variant(v))); },
        [](Input& in, U& out, std::string_view tag) -> int {
          if constexpr (requires { Codec<V>::by_table; }) {
            const Type<V>& t = json_type(Tag<V>{});
            if (!t.reads_rest()) return -1;
            return t.read_rest(in, as_variant(out).template emplace<V>(), tag) ? 1 : 0;
          } else {
            return -1;
          }
        },
    };
  }

  detail::UnionCore core_;
  std::vector<Arm> arms_;
};

namespace detail {
struct UntaggedCore {
  std::string failure;  // "data did not match any variant of untagged enum X"
  bool hold(Input& in, Value& held) const;
  bool fail(Input& in) const;
};
}  // namespace detail

// A union without a tag: the value is held, then each variant is tried in order; the first that
// reads wins. V may be any readable type.
template <typename U>
class Untagged final : public Type<U> {
 public:
  explicit Untagged(std::string_view name) {
    core_.failure = "data did not match any variant of untagged enum " + std::string(name);
  }
  template <typename V>
  Untagged& variant() {
    arms_.push_back(Arm{
        [](const Value& held, U& out) {
          V v{};
          if (!detail::run_value(held, Road::Held, &detail::read_erased<V>, &v)) return false;
          out = U(std::in_place_type<V>, std::move(v));
          return true;
        },
        [](Writer& w, const U& u) { Codec<V>::write(w, *std::get_if<V>(&u)); }});
    return *this;
  }

  bool read(Input& in, U& out) const override {
    Value held;
    if (!core_.hold(in, held)) return false;
    for (const auto& arm : arms_)
      if (arm.read(held, out)) return true;
    return core_.fail(in);
  }
  void write(Writer& w, const U& v) const override {
    if (v.index() < arms_.size()) arms_[v.index()].write(w, v);
    else w.null();
  }

 private:
  struct Arm {
    bool (*read)(const Value& held, U& out);
    void (*write)(Writer& w, const U& v);
  };
  detail::UntaggedCore core_;
  std::vector<Arm> arms_;
};

// A type with a reader and writer of its own (lenient values, special shapes).
template <typename T>
class Custom final : public Type<T> {
 public:
  using ReadFn = bool (*)(Input&, T&);
  using WriteFn = void (*)(Writer&, const T&);
  Custom(ReadFn r, WriteFn w) : read_(r), write_(w) {}
  bool read(Input& in, T& out) const override { return read_(in, out); }
  void write(Writer& w, const T& v) const override { write_(w, v); }

 private:
  ReadFn read_;
  WriteFn write_;
};

}  // namespace json
