// The type-independent parts of record, enumeration and union readers.

#include <array>
#include <cstring>

#include "context.h"
#include "json/record.h"

namespace json::detail {

namespace {

// Which fields have come, for records of up to 256 fields.
class Seen {
 public:
  // The high part of i picks the word, the low six bits the place in it: field 70 is bit 6 of word
  // 1. i must be below 256, as nothing checks it here.
  bool test(std::size_t i) const { return (bits_[i >> 6] >> (i & 63)) & 1; }
  void set(std::size_t i) { bits_[i >> 6] |= std::uint64_t{1} << (i & 63); }

 private:
  std::array<std::uint64_t, 4> bits_{};
};

}  // namespace

int find_field(const std::vector<FieldInfo>& fields, std::string_view key) {
  // Flattened fields are passed over: their members stand directly in the object, so their own key
  // names nothing there.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (!fields[i].flatten && same_text(fields[i].key, key)) return static_cast<int>(i);
  }
  return -1;
}

std::string record_expected(std::string_view text, std::size_t count) {
  std::string out(text);
  out += count == 1 ? " with 1 element" : " with " + std::to_string(count) + " elements";
  return out;
}

// Own keys come first, then each flattened field is asked through its takes callback. ops runs
// parallel to fields.
bool RecordCore::takes_key(std::string_view key, const std::vector<Erased>& ops) const {
  if (find_field(fields, key) >= 0) return true;
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i].flatten && ops[i].takes(ops[i].ops, key)) return true;
  return false;
}

bool RecordCore::read(Input& in, void* out, const std::vector<Erased>& ops) const {
  // Seen has bits for 256 fields, so a larger record must stop before read_members.
  if (fields.size() > 256) return in.fail("record with more than 256 fields");
  if (!has_flatten && in.peek() == Kind::Array) {
    // The array form: element i is field i.
    if (!in.begin_array(expected.c_str())) return false;
    bool ok = true;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      Input::Step s = in.next_element();
      if (s == Input::Step::Fail) {
        ok = false;
        break;
      }
      if (s == Input::Step::End) {
        // Trailing fields with defaults may be left out of the array. next_element is asked again
        // for each and must keep answering End.
        if (fields[i].has_default()) {
          ops[i].absent(ops[i].ops, out);
          continue;
        }
        ok = in.invalid_length(i, expected_array);
        break;
      }
      Input e = in.element();
      if (!ops[i].read(ops[i].ops, e, out)) {
        ok = false;
        break;
      }
    }
    // Failures pass through here too, so every opened array gets its end_array.
    return in.end_array(ok);
  }

  if (!in.begin_object(expected.c_str())) return false;
  return read_members(in, out, ops, nullptr);
}

// For an object already opened and its tag read; passing tag on makes a second one fail as a
// duplicate.
bool RecordCore::read_rest(Input& in, void* out, const std::vector<Erased>& ops, std::string_view tag) const {
  if (fields.size() > 256) return in.fail("record with more than 256 fields");
  return read_members(in, out, ops, &tag);
}

// The members of an object already open, then its end. `tag`: a key that may not come (the tag of
// the union this record is a variant of, read before).
bool RecordCore::read_members(Input& in, void* out, const std::vector<Erased>& ops, const std::string_view* tag) const {
  Seen seen;
  Value held;
  if (has_flatten) held = Value(Value::Object{});
  bool ok = true;
  std::size_t next = 0;  // keys mostly come in declaration order: the field after the last one
  for (;;) {
    std::string_view key;
    Input::Step s = in.next_key(key);
    if (s == Input::Step::End) break;
    if (s == Input::Step::Fail) {
      ok = false;
      break;
    }
    // The hint saves a search when keys come in order. With fields a, b, c and keys b, c,
    // find_field finds b and the hint then hits c.
    int i = next < fields.size() && !fields[next].flatten && same_text(fields[next].key, key)
                ? static_cast<int>(next)
                : find_field(fields, key);
    if (i >= 0) next = static_cast<std::size_t>(i) + 1;
    Input v = in;
    // Tested before the fields, so a repeated tag fails even where a field has the same key.
    if (tag && same_text(key, *tag)) {
      ok = in.duplicate_field(*tag);
      break;
    }
    if (i >= 0) {
      if (seen.test(static_cast<std::size_t>(i))) {
        ok = in.duplicate_field(fields[static_cast<std::size_t>(i)].key);
        break;
      }
      seen.set(static_cast<std::size_t>(i));
      if (!in.member(v) || !ops[static_cast<std::size_t>(i)].read(ops[static_cast<std::size_t>(i)].ops, v, out)) {
        ok = false;
        break;
      }
    } else if (has_flatten) {
      // Copied before the value is read, since reading may overwrite what the key views.
      std::string k(key);
      Value val;
      if (!in.member(v) || !v.read_held(val)) {
        ok = false;
        break;
      }
      held.as_object().emplace_back(std::move(k), std::move(val));
    } else {
      // Unknown members must still be read past to reach the next key.
      if (!in.member(v) || !v.skip()) {
        ok = false;
        break;
      }
    }
  }
  // Defaults and flattened fields wait for the end of the object, when it is known which keys
  // came.
  if (ok) {
    std::vector<bool> taken;
    for (std::size_t i = 0; i < fields.size() && ok; ++i) {
      const FieldInfo& f = fields[i];
      if (f.flatten) {
        // The flattened record reads the held members that no earlier flattened record took.
        auto& members = held.as_object();
        taken.resize(members.size());
        // Say x and y are held and two flattened records take one each: the first is shown both
        // and claims x, the second is shown y alone. The members are copied, so held keeps its
        // order and taken its meaning.
        Value rest{Value::Object{}};
        for (std::size_t j = 0; j < members.size(); ++j)
          if (!taken[j]) rest.as_object().push_back(members[j]);
        Input h(in.context(), Road::Held, &rest);
        if (!ops[i].read(ops[i].ops, h, out)) {
          ok = false;
          break;
        }
        // Claimed after the read, by asking again, since read does not tell which keys it used.
        for (std::size_t j = 0; j < members.size(); ++j)
          if (!taken[j] && ops[i].takes(ops[i].ops, members[j].key)) taken[j] = true;
        continue;
      }
      if (seen.test(i)) continue;
      if (f.presence == Presence::Required) {
        ok = in.missing_field(f.key);
        break;
      }
      ops[i].absent(ops[i].ops, out);
    }
  }
  return in.end_object(ok);
}

// --- enumerations ---

int EnumCore::match(std::string_view s) const {
  // An empty name is passed over, so such a value matches through an alias only. Names go before
  // aliases.
  for (std::size_t i = 0; i < names.size(); ++i)
    if (!names[i].empty() && same_text(names[i], s)) return static_cast<int>(i);
  for (const auto& [a, i] : aliases)
    if (same_text(a, s)) return i;
  return -1;
}

namespace {

using Aliases = std::vector<std::pair<std::string, int>>;

// The expected list names each value's aliases right after its own string, as readers accept them.
bool identify(Input& in, const std::vector<std::string>& names, int match, int other, std::string_view s,
              int& index, const Aliases* aliases = nullptr) {
  // match is negative when the caller's lookup found nothing; other, if set, then takes any
  // string, and the failure arises only without it.
  if (match >= 0) {
    index = match;
    return true;
  }
  if (other >= 0) {
    index = other;
    return true;
  }
  std::vector<std::string_view> list;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!names[i].empty()) list.push_back(names[i]);
    if (aliases)
      for (const auto& [a, j] : *aliases)
        if (j == static_cast<int>(i)) list.push_back(a);
  }
  return in.unknown_variant(s, list);
}

}  // namespace

// Accepts the bare string or an object with that string as its one key and a unit as its value.
// The text road reads from the Context, the others from a built node.
bool EnumCore::read(Input& in, int& index) const {
  if (in.text()) {
    Context& c = *in.context();
    int ch = c.ws();
    if (ch == '"') {
      c.eat();
      std::string_view s;
      if (!c.parse_str(s)) return false;
      if (!identify(in, names, match(s), other, s, index, &aliases)) {
        c.fix_position();
        return false;
      }
      return true;
    }
    if (ch == '{') {
      // {"wire string": null}
      if (!c.enter()) return false;
      c.eat();
      // The one key names the value: an empty object names none, a key that is no string is
      // malformed.
      int k = c.ws();
      if (k < 0) return c.peek_error(kEofValue);
      if (k == '}') return c.peek_error(kExpectedValue);
      if (k != '"') return c.peek_error(kKeyMustBeString);
      c.eat();
      std::string_view s;
      if (!c.parse_str(s)) return false;
      if (!identify(in, names, match(s), other, s, index, &aliases)) {
        c.fix_position();
        return false;
      }
      if (!c.parse_object_colon()) return false;
      Input unit(&c, Road::Text, nullptr);
      if (!unit.read_unit()) return false;
      c.leave();
      // Only '}' may follow, so a second member is refused.
      int e = c.ws();
      if (e == '}') {
        c.eat();
        return true;
      }
      return e < 0 ? c.error(kEofObject) : c.error(kExpectedValue);
    }
    return ch < 0 ? c.peek_error(kEofValue) : c.peek_error(kExpectedValue);
  }
  const Value& v = *in.node();
  if (v.is_string()) return identify(in, names, match(v.as_string()), other, v.as_string(), index, &aliases);
  if (v.is_object()) {
    // The size is checked before element 0 is touched.
    if (v.size() != 1) return in.invalid_value("map", "map with a single key");
    const Member& m = v.as_object()[0];
    if (!identify(in, names, match(m.key), other, m.key, index, &aliases)) return false;
    Input unit(in.context(), in.road(), &m.value);
    return unit.read_unit();
  }
  return in.invalid_type("string or map");
}

// --- tagged unions ---

namespace {

// Unlike EnumCore::match, this lets an empty name match and knows no aliases.
int match_name(const std::vector<std::string>& names, std::string_view s) {
  for (std::size_t i = 0; i < names.size(); ++i)
    if (same_text(names[i], s)) return static_cast<int>(i);
  return -1;
}

}  // namespace

bool UnionCore::read_tag(Input& in, int& variant, Value& held) const {
  auto tag_of = [&](Input& t) -> bool {
    if (t.text()) {
      Context& c = *t.context();
      int ch = c.ws();
      if (ch < 0) return c.peek_error(kEofValue);
      if (ch != '"') return c.peek_invalid_type("variant identifier");
      c.eat();
      std::string_view s;
      if (!c.parse_str(s)) return false;
      if (!identify(t, names, match_name(names, s), other, s, variant)) {
        c.fix_position();
        return false;
      }
      return true;
    }
    const Value& v = *t.node();
    if (v.is_string()) return identify(t, names, match_name(names, v.as_string()), other, v.as_string(), variant);
    // Held values may also give the variant by number. With three names, 2 selects the last and 3
    // fails.
    if (t.road() == Road::Held && v.is_number() && v.as_number().is_uint()) {
      std::uint64_t n = v.as_number().uint_value();
      if (n < names.size()) {
        variant = static_cast<int>(n);
        return true;
      }
      return t.invalid_value("integer `" + std::to_string(n) + "`",
                             "variant index 0 <= i < " + std::to_string(names.size()));
    }
    return t.invalid_type("variant identifier");
  };

  std::optional<Kind> k = in.peek();
  if (k == Kind::Object) {
    if (!in.begin_object(expected.c_str())) return false;
    // The tag may stand anywhere, so the members before and after it are kept in order for the
    // variant's reader.
    held = Value(Value::Object{});
    bool have = false;
    bool ok = true;
    for (;;) {
      std::string_view key;
      Input::Step s = in.next_key(key);
      if (s == Input::Step::End) break;
      if (s == Input::Step::Fail) {
        ok = false;
        break;
      }
      Input v = in;
      if (key == tag) {
        if (have) {
          ok = in.duplicate_field(tag);
          break;
        }
        have = true;
        if (!in.member(v) || !tag_of(v)) {
          ok = false;
          break;
        }
      } else {
        std::string kk(key);
        Value val;
        if (!in.member(v) || !v.read_held(val)) {
          ok = false;
          break;
        }
        held.as_object().emplace_back(std::move(kk), std::move(val));
      }
    }
    // A failure already met is not replaced by the missing tag.
    if (ok && !have) ok = in.missing_field(tag);
    return in.end_object(ok);
  }
  if (k == Kind::Array) {
    if (!in.begin_array(expected.c_str())) return false;
    held = Value(Value::Array{});
    bool ok = true;
    // Here the tag has no key and must come first; an empty array is a missing tag. held starts
    // with the element after it.
    Input::Step s = in.next_element();
    if (s == Input::Step::Fail) {
      ok = false;
    } else if (s == Input::Step::End) {
      ok = in.missing_field(tag);
    } else {
      Input e = in.element();
      ok = tag_of(e);
    }
    while (ok) {
      s = in.next_element();
      if (s == Input::Step::End) break;
      if (s == Input::Step::Fail) {
        ok = false;
        break;
      }
      Input e = in.element();
      auto& items = held.as_array();
      if (!e.read_held(items.emplace_back())) ok = false;
    }
    return in.end_array(ok);
  }
  if (!in.text()) return in.invalid_type(expected);
  // A scalar where the union stands: read it to name it.
  Context& c = *in.context();
  Value v;
  // Malformed text fails as such; a value that reads well is then named in the type failure.
  if (!c.parse_any(v, true)) return false;
  c.fail(invalid_type_text(unexpected_of(v), expected));
  c.fix_position();
  return false;
}

// Succeeds only if the object's first key is the tag, and leaves the cursor after the tag's
// string. -1 says that this short way does not apply; input may be eaten by then, so read_direct
// rewinds.
int UnionCore::read_tag_first(Input& in) const {
  Context& c = *in.context();
  if (c.ws() != '{' || !in.begin_object(expected.c_str())) return -1;
  std::string_view key;
  if (in.next_key(key) != Input::Step::Item || !same_text(key, tag)) return -1;
  Input v = in;
  if (!in.member(v) || c.ws() != '"') return -1;
  c.eat();
  std::string_view s;
  if (!c.parse_str(s)) return -1;
  int i = match_name(names, s);
  // Naming the other variant also counts as not found.
  return i == other ? -1 : i;
}

// Reads the variant in place, without a held copy. False means the cursor is back at the start for
// another way of reading, unless a failure stood before; out may be partly written.
bool UnionCore::read_direct(Input& in, RestFn rest, const void* self, void* out) const {
  Context& c = *in.context();
  if (c.failed) return false;
  const char* at = c.p;
  int depth = c.remaining_depth;
  int variant = read_tag_first(in);
  if (variant >= 0) {
    // Raised just while rest runs and lowered before its result is judged, so it stays balanced
    // either way.
    ++c.holding;
    int r = rest(self, variant, in, out, tag);
    --c.holding;
    if (r == 1) return true;
  }
  c.rewind(at, depth);
  return false;
}

// --- untagged unions ---

bool UntaggedCore::hold(Input& in, Value& held) const { return in.read_held(held); }

// Reports one fixed text, whatever stopped the variants.
bool UntaggedCore::fail(Input& in) const { return in.fail(failure); }

}  // namespace json::detail
