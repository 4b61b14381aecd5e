/*
 * Reads the sample types and a few local ones through their JSON_TYPE tables and checks the
 * resulting structs, the text written back and the error messages. Input takes one of two roads:
 * from_text reads straight into the type, while json::parse followed by from_value goes through a
 * Value; several tests hold the two against each other. The later tests turn to the reader's inner
 * workings: how lists are gathered and sized, what a failed read leaves to the next one, and how
 * keys that are nearly alike are told apart.
 */
#include <gtest/gtest.h>

#include <limits>

#include "json/record.h"
#include "sample_types.h"

using namespace sample;

TEST(Record, ReadsObjectFormInAnyOrderSkippingUnknownKeys) {
  auto a = json::from_text<Step>(R"({"number":3,"x":{"y":[1,2]},"name":"n","conclusion":null})");
  ASSERT_TRUE(a) << a.error().message;
  // The unknown key x is skipped with its whole nested value, null gives an empty optional, and
  // the two absent fields keep their defaults.
  EXPECT_EQ(*a, (Step{"n", 3, std::nullopt, false, {}}));
}

TEST(Record, ArrayFormTakesDefaultsAtTheEnd) {
  auto a = json::from_text<Step>(R"(["n",3,"ok",true,["t"]])");
  ASSERT_TRUE(a) << a.error().message;
  EXPECT_EQ(*a, (Step{"n", 3, "ok", true, {"t"}}));
  // Array elements fill fields by position, so 5 lands in zoom and the missing status falls back
  // to its default.
  auto d = json::from_text<Defaults>("[5]");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->zoom, 5u);
  EXPECT_EQ(d->status, Status::Draft);  // the table's default, not the struct's
}

TEST(Record, DefaultsComeFromTheTableOrTheStruct) {
  auto n = json::from_text<Numbers>("{}");
  ASSERT_TRUE(n);
  EXPECT_EQ(n->count, 9u);
  auto d = json::from_text<Defaults>("{}");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->zoom, 100u);
  EXPECT_EQ(d->status, Status::Draft);
}

TEST(Record, TextAndValueRoadsAgree) {
  const char* texts[] = {R"({"name":"a","number":1,"tags":["x"]})", R"(["a",1,null])", R"({"name":"a"})",
                         R"({"name":"a","number":-1})", R"(["a"])"};
  for (const char* t : texts) {
    auto a = json::from_text<Step>(t);
    auto v = json::parse(t);
    ASSERT_TRUE(v);
    auto b = json::from_value<Step>(*v);
    // Both roads must agree on success before either result is looked into; the list mixes texts
    // that read with ones that do not, such as a negative number for an unsigned field.
    ASSERT_EQ(a.ok(), b.ok()) << t;
    if (a) {
      EXPECT_EQ(*a, *b);
    } else {
      // The text road adds the place; the message before it is the same.
      EXPECT_EQ(a.error().message.substr(0, b.error().message.size()), b.error().message);
      EXPECT_NE(a.error().message.find(" at line 1 column "), std::string::npos);
    }
  }
}

TEST(Record, ReadsNumbersStrictly) {
  auto n = json::from_text<Numbers>(
      R"({"big":18446744073709551615,"ms":-5,"mtime":3,"ratio":0.5,"part":2,"small":255})");
  ASSERT_TRUE(n) << n.error().message;
  EXPECT_EQ(n->big, 18446744073709551615ull);
  EXPECT_EQ(n->ms, -5);
  // An integer in the text is accepted for a floating-point field.
  EXPECT_EQ(n->mtime, 3.0);
  EXPECT_EQ(n->ratio, 0.5f);
  EXPECT_EQ(n->part.value, 2u);
  EXPECT_EQ(n->small, 255);
}

// Past the float range the result is rounded, not refused. The largest float is 2^128 - 2^104,
// about 3.40282347e38, and the halfway point to 2^128 is about 3.40282357e38: 3.40282356e38 lies
// below it and gives the largest float, 3.4028236e38 lies above it and gives infinity.
TEST(Record, FloatsPastTheirRangeRoundLikeANarrowingConversion) {
  const float inf = std::numeric_limits<float>::infinity();
  const float max = std::numeric_limits<float>::max();
  struct Case { const char* ratio; float expected; };
  const Case cases[] = {
      {"1e39", inf},  {"-1e39", -inf},
      {"3.4028235e38", max},                        // the largest float itself
      {"3.40282356e38", max},                       // past it, but nearer to it than to 2^128
      {"3.4028236e38", inf},                        // past the halfway point
  };
  for (const Case& c : cases) {
    const std::string text = std::string(R"({"big":1,"ms":0,"mtime":0,"ratio":)") + c.ratio + R"(,"part":0,"small":0})";
    // Each case runs on both roads, since a double narrowed from a Value has to round just as the
    // text does.
    for (bool parsed : {false, true}) {
      auto n = parsed ? json::from_value<Numbers>(*json::parse(text)) : json::from_text<Numbers>(text);
      ASSERT_TRUE(n) << c.ratio << ": " << n.error().message;
      EXPECT_EQ(n->ratio, c.expected) << c.ratio << (parsed ? " (parsed)" : " (text)");
    }
  }
}

TEST(Union, ReadsEachVariantAndWritesTagFirst) {
  // The tag comes after two of the members, so these have to be kept until the variant is known.
  // Writing puts the tag first and then the fields in the table's order, not in that of the input.
  auto e = json::from_text<Event>(R"({"text":"t","part":2,"type":"delta","messageId":"m"})");
  ASSERT_TRUE(e) << e.error().message;
  ASSERT_TRUE(std::holds_alternative<Delta>(*e));
  EXPECT_EQ(std::get<Delta>(*e).part.value, 2u);
  EXPECT_EQ(json::to_text(*e), R"({"type":"delta","messageId":"m","part":2,"text":"t"})");

  // In array form the first element is the tag and the rest are the variant's fields by position.
  auto m = json::from_text<Event>(R"(["message",{"text":"hi"}])");
  ASSERT_TRUE(m) << m.error().message;
  EXPECT_EQ(std::get<Message>(*m).message.text, "hi");

  // For this union a tag that names no other variant reads as Unknown instead of failing.
  auto s = json::from_text<Shape>(R"({"type":"hexagon"})");
  ASSERT_TRUE(s);
  EXPECT_TRUE(std::holds_alternative<Unknown>(*s));
}

TEST(Untagged, TriesVariantsInOrder) {
  // No tag tells the variants apart: 7 fits the byte, the object does not and goes on to Rgb.
  // Writing adds no tag either.
  auto a = json::from_text<std::vector<Color>>(R"([7,{"r":1,"g":2,"b":3}])");
  ASSERT_TRUE(a) << a.error().message;
  EXPECT_EQ(std::get<std::uint8_t>((*a)[0]), 7);
  EXPECT_EQ(std::get<Rgb>((*a)[1]), (Rgb{1, 2, 3}));
  EXPECT_EQ(json::to_text(*a), R"([7,{"r":1,"g":2,"b":3}])");
}

TEST(Flatten, PassesOtherKeysToTheFlattenedRecord) {
  // The outer record takes content, the flattened entry takes id, title and status, and extra,
  // known to neither, is skipped. When written, the entry's fields follow the outer one in the
  // same object, with no nesting.
  auto d = json::from_text<Detail>(R"({"id":"i","content":"c","extra":1,"title":"t","status":"draft"})");
  ASSERT_TRUE(d) << d.error().message;
  EXPECT_EQ(d->content, "c");
  EXPECT_EQ(d->entry, (Entry{"i", "t", Status::Draft}));
  EXPECT_EQ(json::to_text(*d), R"({"content":"c","id":"i","title":"t","status":"draft"})");
}

TEST(Record, RecursiveRecordsNestToTheLimit) {
  std::string deep;
  for (int i = 0; i < 63; ++i) deep += R"({"id":"x","children":[)";
  deep += R"({"id":"leaf"})";
  for (int i = 0; i < 63; ++i) deep += "]}";
  auto ok = json::from_text<Node>(deep);  // 127 levels: 63 objects, 63 arrays and the leaf
  ASSERT_TRUE(ok) << ok.error().message;
  // One more object and its array bring the nesting to 129 levels. Only the start of the message
  // is compared, so the column is left open.
  std::string deeper = R"({"id":"x","children":[)" + deep + "]}";
  auto bad = json::from_text<Node>(deeper);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message.rfind("recursion limit exceeded at line 1 column ", 0), 0u) << bad.error().message;
}

TEST(Maps, LaterNameReplacesEarlier) {
  auto m = json::from_text<std::map<std::string, std::uint32_t>>(R"({"b":1,"a":2,"b":3})");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->at("b"), 3u);
  // std::map sorts its keys, so only the OrderedMap can show that b keeps its first place while
  // taking the later value.
  auto o = json::from_text<json::OrderedMap<std::uint32_t>>(R"({"b":1,"a":2,"b":3})");
  ASSERT_TRUE(o);
  ASSERT_EQ(o->items.size(), 2u);
  EXPECT_EQ(o->items[0], (std::pair<std::string, std::uint32_t>("b", 3)));
  EXPECT_EQ(json::to_text(*o), R"({"b":3,"a":2})");
}

TEST(Enum, NamesAndMatches) {
  // The cast reaches name_of and match, which belong to the enum's own table type; it holds only
  // because the table of Status is a json::Enum<Status>.
  const auto& t = static_cast<const json::Enum<Status>&>(json_type(json::Tag<Status>{}));
  EXPECT_EQ(t.name_of(Status::Merged), "merged");
  EXPECT_EQ(t.match("closed"), Status::Closed);
  EXPECT_EQ(t.match("Closed"), std::nullopt);
  // A name the enum does not list reads as Other, and the text is not kept: it is written back as
  // "other", not "later".
  auto w = json::from_text<Waiting>(R"("later")");
  ASSERT_TRUE(w);
  EXPECT_EQ(*w, Waiting::Other);
  EXPECT_EQ(json::to_text(*w), R"("other")");
}

namespace hooks {
// The 5 differs from zero on purpose of the check: an absent n leaves 5, while a null n gives 0.
struct Tolerant {
  std::uint32_t n = 5;
  std::size_t part = 0;
};
JSON_TYPE(Tolerant);
JSON_TYPE(Tolerant) {
  // Both fields bring their own reader but no writer, and still write as plain numbers.
  static const auto r = json::Record<Tolerant>("Tolerant")
                            .custom("n", &Tolerant::n, json::Presence::Defaulted, json::null_as_default<std::uint32_t>)
                            .custom("part", &Tolerant::part, json::Presence::Defaulted, json::read_usize);
  return r;
}
}  // namespace hooks

TEST(Record, CustomFieldReaders) {
  auto a = json::from_text<hooks::Tolerant>(R"({"n":null,"part":3})");
  ASSERT_TRUE(a) << a.error().message;
  EXPECT_EQ(a->n, 0u);
  EXPECT_EQ(a->part, 3u);
  EXPECT_EQ(json::from_text<hooks::Tolerant>("{}")->n, 5u);
  auto b = json::from_text<hooks::Tolerant>(R"({"part":-1})");
  ASSERT_FALSE(b);
  // Column 10 is the last character of -1, the point where the number has been read whole.
  EXPECT_EQ(b.error().message, "invalid value: integer `-1`, expected usize at line 1 column 10");
  EXPECT_EQ(json::to_text(*a), R"({"n":0,"part":3})");
}

TEST(Sets, ReadOnceAndWriteInOrder) {
  auto s = json::from_text<std::set<std::string>>(R"(["b","a","b"])");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->size(), 2u);
  // The repeated "b" is dropped without an error, and the output follows the set's sorted order,
  // not the text's.
  EXPECT_EQ(json::to_text(*s), R"(["a","b"])");
}

TEST(Maps, LargeOrderedMapKeepsFirstPlaces) {
  std::string text = "{";
  // Each of the 100 keys comes three times: k7 is written with 7, 107 and 207, so the last value
  // is 207 and the place is still the eighth.
  for (int i = 0; i < 300; ++i) text += (i ? ",\"k" : "\"k") + std::to_string(i % 100) + "\":" + std::to_string(i);
  text += "}";
  auto o = json::from_text<json::OrderedMap<int>>(text);
  ASSERT_TRUE(o) << o.error().message;
  ASSERT_EQ(o->items.size(), 100u);
  EXPECT_EQ(o->items[7].first, "k7");
  EXPECT_EQ(o->items[7].second, 207);
  EXPECT_EQ(o->items[40].first, "k40");
  EXPECT_EQ(o->items[40].second, 240);
}

// Lists read from text are gathered and moved into a block of their number; a long one reads on
// in place, the text's outer list growing to about its length at once. Every size keeps every
// element in order, at the root, inside another value, beside a list of the same type, and in trees.
TEST(Lists, EverySizeReadsWholeInABlockNearItsLength) {
  for (std::size_t n : {0u, 1u, 2u, 7u, 40u, 100u, 1000u, 20000u}) {
    SCOPED_TRACE(n);
    std::vector<Step> steps(n);
    for (std::size_t i = 0; i < n; ++i) {
      // Names carry 0 to 22 extra letters and one step in three has tags, so the elements differ
      // in size and some own further heap memory that must move with them.
      steps[i].name = "step " + std::to_string(i) + std::string(i % 23, 'x');
      steps[i].number = static_cast<std::uint32_t>(i);
      if (i % 3 == 0) steps[i].tags = {"a", std::to_string(i)};
    }
    const std::string list = json::to_text(steps);

    // The blanks around the list check that whitespace before and after the root is passed over.
    auto root = json::from_text<std::vector<Step>>(" \n" + list + " ");
    ASSERT_TRUE(root) << root.error().message;
    EXPECT_EQ(*root, steps);
    // Short lists must get a block of exactly their length. From 40 elements on, spare room up to
    // half the length is allowed, so 100 elements may hold a capacity of 150 at most.
    if (n < 40) {
      EXPECT_EQ(root->capacity(), n);
    } else {
      EXPECT_LE(root->capacity(), n + n / 2);
    }

    auto inner = json::from_text<std::map<std::string, std::vector<Step>>>(R"({"a":)" + list + "}");
    ASSERT_TRUE(inner) << inner.error().message;
    EXPECT_EQ(inner->at("a"), steps);
    if (n < 40) {
      EXPECT_EQ(inner->at("a").capacity(), n);
    }

    // A pair reads from an array of two. The second list has the same element type and starts
    // right after the first, so elements that strayed from one to the other would show here.
    auto two = json::from_text<std::pair<std::vector<Step>, std::vector<Step>>>("[" + list + "," + list + "]");
    ASSERT_TRUE(two) << two.error().message;
    EXPECT_EQ(two->first, steps);
    EXPECT_EQ(two->second, steps);
  }

  // A tree: every node's children are a list of the type being gathered.
  auto tree = [](auto& self, int depth, const std::string& id) -> Node {
    Node node{id, {}};
    // A node at depth d has 3 + d children, so from depth 4 the levels hold 1, 7, 42, 210 and 840
    // nodes, 1100 in all. The lambda gets itself as an argument because it cannot call itself by
    // its own name.
    if (depth > 0)
      for (int i = 0; i < 3 + depth; ++i) node.children.push_back(self(self, depth - 1, id + "." + std::to_string(i)));
    return node;
  };
  const Node top = tree(tree, 4, "n");
  auto back = json::from_text<std::vector<Node>>("[" + json::to_text(top) + "," + json::to_text(top) + "]");
  ASSERT_TRUE(back) << back.error().message;
  ASSERT_EQ(back->size(), 2u);
  EXPECT_EQ((*back)[0], top);
  EXPECT_EQ((*back)[1], top);
}

// A list that fails part way fails the whole read, wherever the failure stands, and the next read
// of the same type starts clean.
TEST(Lists, AFailureInsideALongListLeavesNothingForTheNextRead) {
  std::string list = "[";
  for (int i = 0; i < 5000; ++i) list += std::string(i ? "," : "") + R"({"name":"s)" + std::to_string(i) + R"(","number":1})";
  list += "]";
  // The offsets put the bad number in the second record, a little past the hundredth, and in the
  // last one, as the search takes the first "number":1 at or after each.
  for (std::size_t at : {std::size_t{30}, std::size_t{3000}, list.size() - 20}) {
    std::string bad = list;
    bad.replace(bad.find("\"number\":1", at), 10, "\"number\":-1");
    auto r = json::from_text<std::vector<Step>>(bad);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message.rfind("invalid value: integer `-1`, expected u32 at line 1 column ", 0), 0u)
        << r.error().message;
    // A size of one shows that no element gathered before the failure turns up in this list.
    auto again = json::from_text<std::vector<Step>>(R"([{"name":"one","number":2}])");
    ASSERT_TRUE(again);
    ASSERT_EQ(again->size(), 1u);
    EXPECT_EQ((*again)[0].name, "one");
  }
}

namespace near {
// Keys of every length class that differ from one another in a single byte, first or last.
struct Keys {
  // One slot for each key in kKeys, by index, so a key matched to the wrong field shows as a wrong
  // number in a known slot.
  int v[12] = {};
};
JSON_TYPE(Keys);
constexpr const char* kKeys[12] = {"a",        "b",         "abc",       "abd",       "abcd",        "bbcd",
                                   "abcdefgh", "abcdefgi",  "abcdefghijklmnop", "bbcdefghijklmnop",
                                   "abcdefghijklmnopqrstu", "abcdefghijklmnopqrstv"};
template <std::size_t... I>
json::Record<Keys> keys_table(std::index_sequence<I...>) {
  json::Record<Keys> r("Keys");
  (r.custom(kKeys[I], &Keys::v, json::Presence::Defaulted,
            +[](json::Input& in, int (&v)[12]) { return json::Codec<int>::read(in, v[I]); },
            +[](json::Writer& w, const int (&v)[12]) { w.number(v[I]); }),
   ...);
  return r;
}
JSON_TYPE(Keys) {
  static const auto r = keys_table(std::make_index_sequence<12>{});
  return r;
}
// Long and Longer have names of the same length, 16 letters, that differ in the last one alone.
enum class Word { A, B, Abcd, Bbcd, Long, Longer };
JSON_TYPE(Word);
JSON_TYPE(Word) {
  static const json::Enum<Word> e("Word", {{"a", Word::A},
                                           {"b", Word::B},
                                           {"abcd", Word::Abcd},
                                           {"bbcd", Word::Bbcd},
                                           {"abcdefghijklmnop", Word::Long},
                                           {"abcdefghijklmnoq", Word::Longer}});
  return e;
}
}  // namespace near

TEST(Record, KeysAndStringsThatDifferInOneByteAreTold) {
  // Declaration order and its reverse, so that the field tried first is often the wrong one.
  std::string forward = "{", backward = "{";
  // Both texts give key number i the value i + 1, so one check serves for either order.
  for (int i = 0; i < 12; ++i) {
    forward += std::string(i ? "," : "") + "\"" + near::kKeys[i] + "\":" + std::to_string(i + 1);
    backward += std::string(i ? "," : "") + "\"" + near::kKeys[11 - i] + "\":" + std::to_string(12 - i);
  }
  for (const std::string& text : {forward + "}", backward + "}"}) {
    auto k = json::from_text<near::Keys>(text);
    ASSERT_TRUE(k) << k.error().message;
    for (int i = 0; i < 12; ++i) EXPECT_EQ(k->v[i], i + 1) << near::kKeys[i];
  }
  auto dup = json::from_text<near::Keys>(R"({"abcdefgh":1,"abcdefgi":2,"abcdefgh":3})");
  ASSERT_FALSE(dup);
  // Unlike a map, a record refuses a repeated key. Column 37 is the closing quote of the third
  // key, so the error comes before its value is read.
  EXPECT_EQ(dup.error().message, "duplicate field `abcdefgh` at line 1 column 37");

  auto words = json::from_text<std::vector<near::Word>>(R"(["b","a","bbcd","abcd","abcdefghijklmnoq","abcdefghijklmnop"])");
  ASSERT_TRUE(words) << words.error().message;
  EXPECT_EQ(*words, (std::vector<near::Word>{near::Word::B, near::Word::A, near::Word::Bbcd, near::Word::Abcd,
                                              near::Word::Longer, near::Word::Long}));
  // Three letters in common with "abcd" are not enough: a name must match to its last byte.
  auto unknown = json::from_text<near::Word>(R"("abce")");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().message.rfind("unknown variant `abce`", 0), 0u) << unknown.error().message;
}
