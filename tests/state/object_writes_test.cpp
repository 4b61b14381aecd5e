// Two writers of one object file, each started from the file as it was: each write replaces only
// what its writer changed since its last write, nested objects member by member, records whole,
// lists element by element.
#include "base/object_writes.h"

#include <gtest/gtest.h>

#include "../support/test_files.h"
#include "json/json.h"

namespace {

json::Value parsed(const std::string& text) { return *json::parse(text); }

TEST(ObjectWrites, EachWriterReplacesOnlyWhatItChanged) {
  TempFolder dir("object-writes");
  const auto path = dir / "x.json";
  const std::string start = R"({"width": 300, "gone": 1, "folds": {"w1": {"a": [1]}, "w2": {"a": [2]}}})";
  write_text(path, start);
  state::ObjectWrites first(parsed(start)), second(parsed(start));

  ASSERT_TRUE(first.write(path, parsed(R"({"width": 400, "folds": {"w1": {"a": [1, 3]}, "w2": {"a": [2]}}})")).ok());
  ASSERT_TRUE(second.write(path, parsed(R"({"width": 300, "gone": 1, "zoom": 120,
                                           "folds": {"w1": {"a": [1]}, "w2": {"a": [], "b": true}}})")).ok());
  // The first writer's width, removal and w1 stay; the second's zoom and w2 join them.
  EXPECT_EQ(parsed(read_text(path)),
            parsed(R"({"width": 400, "folds": {"w1": {"a": [1, 3]}, "w2": {"a": [], "b": true}}, "zoom": 120})"))
      << read_text(path);

  // A later write lays only what changed since the writer's last one: the other's change of
  // what this writer set before stays.
  ASSERT_TRUE(second.write(path, parsed(R"({"width": 500, "gone": 1, "zoom": 120,
                                           "folds": {"w1": {"a": [1]}, "w2": {"a": [], "b": true}}})")).ok());
  ASSERT_TRUE(first.write(path, parsed(R"({"width": 400, "folds": {"w1": {"a": [1, 3]}, "w2": {"a": [2]}}, "x": 1})")).ok());
  EXPECT_EQ(parsed(read_text(path)),
            parsed(R"({"width": 500, "folds": {"w1": {"a": [1, 3]}, "w2": {"a": [], "b": true}}, "zoom": 120, "x": 1})"));

  // A damaged file is kept aside and replaced by the writer's whole object.
  write_text(path, "{not json");
  ASSERT_TRUE(second.write(path, parsed(R"({"width": 300, "gone": 1, "zoom": 130,
                                           "folds": {"w1": {"a": [1]}, "w2": {"a": [], "b": true}}})")).ok());
  EXPECT_EQ(read_text(dir / "x.json.damaged"), "{not json");
  EXPECT_EQ(parsed(read_text(path)), parsed(R"({"width": 300, "gone": 1, "zoom": 130,
                                               "folds": {"w1": {"a": [1]}, "w2": {"a": [], "b": true}}})"));
}

TEST(ObjectWrites, ARecordIsReplacedWholeNeverMixed) {
  TempFolder dir("object-writes-whole");
  const auto path = dir / "x.json";
  const std::string start = R"({"pages": {"w": {"kind": "space", "space": "s1", "tab": "t1"}}})";
  write_text(path, start);
  auto pages = [](const state::ObjectWrites::Path& p) {
    return p.size() >= 2 ? state::ObjectWrites::Merge::Whole : state::ObjectWrites::Merge::Members;
  };
  state::ObjectWrites first(parsed(start), pages), second(parsed(start), pages);
  ASSERT_TRUE(second.write(path, parsed(R"({"pages": {"w": {"kind": "space", "space": "s1", "tab": "t2"}}})")).ok());
  ASSERT_TRUE(first.write(path, parsed(R"({"pages": {"w": {"kind": "home"}}})")).ok());
  EXPECT_EQ(parsed(read_text(path)), parsed(R"({"pages": {"w": {"kind": "home"}}})"));
  ASSERT_TRUE(second.write(path, parsed(R"({"pages": {"w": {"kind": "space", "space": "s1", "tab": "t3"}}})")).ok());
  EXPECT_EQ(parsed(read_text(path)), parsed(R"({"pages": {"w": {"kind": "space", "space": "s1", "tab": "t3"}}})"));
}

// A list whose elements come and go one by one: each writer's additions, removals, changes and
// moves since its last write are laid over the list as the file holds it.
TEST(ObjectWrites, ListsMergeElementByElement) {
  using Merge = state::ObjectWrites::Merge;
  struct Case {
    const char* what;
    Merge how;
    const char* base;
    const char* mine;
    const char* theirs;
    const char* merged;
  };
  const Case cases[] = {
      {"both add", Merge::Elements, R"(["a"])", R"(["a", "b"])", R"(["a", "c"])", R"(["a", "b", "c"])"},
      {"added after the element it follows", Merge::Elements, R"(["a", "b"])", R"(["a", "x", "b"])", R"(["c", "a", "b"])",
       R"(["c", "a", "x", "b"])"},
      {"removed here, added there", Merge::Elements, R"(["a", "b"])", R"(["b"])", R"(["a", "b", "c"])", R"(["b", "c"])"},
      {"removed there stays removed", Merge::Elements, R"(["a", "b"])", R"(["a", "b", "c"])", R"(["b"])", R"(["b", "c"])"},
      {"moved here", Merge::Elements, R"(["a", "b", "c"])", R"(["c", "a", "b"])", R"(["a", "b", "c", "d"])",
       R"(["c", "a", "b", "d"])"},
      {"an element given twice", Merge::Elements, R"([])", R"(["t", "t"])", R"(["u"])", R"(["t", "t", "u"])"},
      {"unchanged here", Merge::Elements, R"(["a"])", R"(["a"])", R"(["b", "a"])", R"(["b", "a"])"},
      {"whole list", Merge::Whole, R"(["a"])", R"(["a", "b"])", R"(["a", "c"])", R"(["a", "b"])"},
      {"tab renamed here, added there", Merge::ById, R"([{"id": "t1"}, {"id": "t2"}])",
       R"([{"id": "t1", "name": "x"}, {"id": "t2"}])", R"([{"id": "t1"}, {"id": "t2"}, {"id": "t3"}])",
       R"([{"id": "t1", "name": "x"}, {"id": "t2"}, {"id": "t3"}])"},
      {"tab renamed there, closed here", Merge::ById, R"([{"id": "t1"}, {"id": "t2"}])", R"([{"id": "t2"}])",
       R"([{"id": "t1"}, {"id": "t2", "name": "y"}])", R"([{"id": "t2", "name": "y"}])"},
      {"tab moved here keeps the name given there", Merge::ById, R"([{"id": "t1"}, {"id": "t2"}])",
       R"([{"id": "t2"}, {"id": "t1"}])", R"([{"id": "t1", "name": "y"}, {"id": "t2"}])",
       R"([{"id": "t2"}, {"id": "t1", "name": "y"}])"},
  };
  for (const Case& c : cases) {
    state::ObjectWrites writes(json::Value(json::Value::Object{}),
                               [&](const state::ObjectWrites::Path&) { return c.how; });
    auto list = [](const char* text) { return json::Value::object({{"l", parsed(text)}}); };
    EXPECT_EQ(json::to_text(writes.merged(list(c.base), list(c.mine), list(c.theirs))), json::to_text(list(c.merged)))
        << c.what;
  }
}

// A set another process removed whole (an emptied list it leaves out of the file) keeps only
// what this process added since it read the file; a value changed here whole is kept.
TEST(ObjectWrites, ASetRemovedThereKeepsOnlyWhatWasAddedHere) {
  using Merge = state::ObjectWrites::Merge;
  struct Case {
    const char* what;
    Merge how;
    const char* base;
    const char* mine;
    const char* merged;
  };
  const Case cases[] = {
      {"list", Merge::Elements, R"({"l": ["a"]})", R"({"l": ["a", "b"]})", R"({"l": ["b"]})"},
      {"list left as read", Merge::Elements, R"({"l": ["a"]})", R"({"l": ["a"]})", R"({})"},
      {"record of members", Merge::Members, R"({"o": {"x": 1}})", R"({"o": {"x": 1, "y": 2}})", R"({"o": {"y": 2}})"},
      {"whole value", Merge::Whole, R"({"w": ["a"]})", R"({"w": ["a", "b"]})", R"({"w": ["a", "b"]})"},
      {"new here", Merge::Elements, R"({})", R"({"l": ["a"]})", R"({"l": ["a"]})"},
  };
  for (const Case& c : cases) {
    state::ObjectWrites writes(json::Value(json::Value::Object{}),
                               [&](const state::ObjectWrites::Path&) { return c.how; });
    EXPECT_EQ(json::to_text(writes.merged(parsed(c.base), parsed(c.mine), parsed("{}"))), json::to_text(parsed(c.merged)))
        << c.what;
  }
}

// A file its owner does not read (a key given twice, a value of the wrong type) was shown as the
// defaults: it adds none of its values to the next write, and is kept aside once.
TEST(ObjectWrites, ARefusedFileGivesNothingToTheNextWrite) {
  TempFolder dir("object-writes-refused");
  const auto path = dir / "x.json";
  auto shape = [](const json::Value& v) -> std::optional<std::string> {
    for (const json::Member& m : v.as_object())
      if (!m.value.is_bool()) return std::nullopt;
    return json::to_pretty(v);
  };
  for (const char* refused : {R"({"a": false, "b": true, "b": true})", R"({"a": false, "b": 3})"}) {
    write_text(path, refused);
    state::ObjectWrites writes(parsed(R"({"a": true, "b": true})"));
    ASSERT_TRUE(writes.write(path, parsed(R"({"a": true, "b": false})"), state::FileMode::Default, shape).ok());
    EXPECT_EQ(parsed(read_text(path)), parsed(R"({"a": true, "b": false})")) << refused;
    EXPECT_EQ(read_text(dir / "x.json.damaged"), refused);
  }
  EXPECT_TRUE(state::no_repeated_keys(R"({"a": [{"b": 1}, {"b": 2}], "c": {"b": 3}})"));
  EXPECT_FALSE(state::no_repeated_keys(R"({"a": [{"b": 1, "b": 2}]})"));
}

// A write that failed keeps what it would have changed for the next one.
TEST(ObjectWrites, AFailedWriteKeepsItsChangeForTheNext) {
  TempFolder dir("object-writes-failed");
  const auto path = dir / "x.json";
  write_text(path, R"({"a": 1, "b": 1})");
  state::ObjectWrites writes(parsed(R"({"a": 1, "b": 1})"));
  std::filesystem::create_directories(dir / "x.json.lock");  // no lock: the write fails
  EXPECT_FALSE(writes.write(path, parsed(R"({"a": 2, "b": 1})")).ok());
  std::filesystem::remove(dir / "x.json.lock");
  ASSERT_TRUE(writes.write(path, parsed(R"({"a": 2, "b": 2})")).ok());
  EXPECT_EQ(parsed(read_text(path)), parsed(R"({"a": 2, "b": 2})"));
}

}  // namespace
