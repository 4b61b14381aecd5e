// Wire strings of the client's own enumerations: exact matching, the expected lists, the alias and
// the lenient readers.
#include <gtest/gtest.h>

#include "api/enums.h"
#include "json/json.h"

using namespace api;

namespace {

template <typename T>
std::string read_error(const std::string& text) {
  auto r = json::from_text<T>(text);
  return r ? "ok" : r.error().message;
}

TEST(Enums, ExactStringsAndExpectedLists) {
  EXPECT_EQ(*json::from_text<DiffLayout>(R"("unified")"), DiffLayout::Unified);
  EXPECT_EQ(read_error<DiffLayout>(R"("Unified")"),
            "unknown variant `Unified`, expected `split` or `unified` at line 1 column 9");
  EXPECT_EQ(read_error<AlertWhen>(R"("never")"),
            "unknown variant `never`, expected one of `always`, `unfocused`, `not_on_screen` at line 1 column 7");
  EXPECT_NE(read_error<SpaceKind>(R"(" brain")"), "ok");

  // Every value writes the string it reads from.
  EXPECT_EQ(json::to_text(AlertWhen::NotOnScreen), R"("not_on_screen")");
  EXPECT_EQ(wire_name(SpaceKind::Worktree), "worktree");
  EXPECT_EQ(wire_name(GraphPaint::Imported), "imported");
  EXPECT_EQ(wire_name(AppMode::Studio), "studio");
  EXPECT_EQ(wire_name(SettingsScope::Computer), "computer");
  EXPECT_EQ(wire_name(AlertSound::Knock), "knock");
}

TEST(Enums, LenientReaders) {
  json::Value is_not("is-not"), other("isnot"), number(1);
  EXPECT_EQ(read_filter_op(&is_not), FilterOp::IsNot);
  EXPECT_EQ(read_filter_op(&other), FilterOp::Is);
  EXPECT_EQ(read_filter_op(&number), FilterOp::Is);
  EXPECT_EQ(read_filter_op(nullptr), FilterOp::Is);

  json::Value board("board"), asc("asc"), wrong("Board");
  EXPECT_EQ(read_issue_layout(&board), IssueLayout::Board);
  EXPECT_EQ(read_issue_layout(&wrong), std::nullopt);
  EXPECT_EQ(read_sort_direction(&asc), SortDirection::Asc);
  EXPECT_EQ(read_sort_direction(&wrong), std::nullopt);
}

}  // namespace
