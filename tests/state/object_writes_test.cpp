// Two writers of one object file, each started from the file as it was: each write replaces only
// what its writer changed, nested objects member by member, records whole.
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

  // A later write lays every member the writer ever set again, with its newest value: the
  // other's change of that member since is overwritten, the rest kept.
  ASSERT_TRUE(first.write(path, parsed(R"({"width": 410, "folds": {"w1": {"a": [1, 3]}, "w2": {"a": [2]}}})")).ok());
  EXPECT_EQ(parsed(read_text(path)),
            parsed(R"({"width": 410, "folds": {"w1": {"a": [1, 3]}, "w2": {"a": [], "b": true}}, "zoom": 120})"));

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
  auto pages = [](const state::ObjectWrites::Path& p) { return p.size() >= 2; };
  state::ObjectWrites first(parsed(start), pages), second(parsed(start), pages);
  ASSERT_TRUE(second.write(path, parsed(R"({"pages": {"w": {"kind": "space", "space": "s1", "tab": "t2"}}})")).ok());
  ASSERT_TRUE(first.write(path, parsed(R"({"pages": {"w": {"kind": "home"}}})")).ok());
  EXPECT_EQ(parsed(read_text(path)), parsed(R"({"pages": {"w": {"kind": "home"}}})"));
  ASSERT_TRUE(second.write(path, parsed(R"({"pages": {"w": {"kind": "space", "space": "s1", "tab": "t3"}}})")).ok());
  EXPECT_EQ(parsed(read_text(path)), parsed(R"({"pages": {"w": {"kind": "space", "space": "s1", "tab": "t3"}}})"));
}

}  // namespace
