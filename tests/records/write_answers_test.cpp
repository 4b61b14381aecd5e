#include "api/records/write_answers.h"

#include "../support/records.h"

namespace {

using namespace api;
using records_test::error_of;

const std::string kTab = R"({"id": "t1", "spaceId": "s1", "number": 1, "label": "1", "panes": [],
    "layout": {"kind": "pane", "paneId": "p1"}})";

template <typename T>
corvex::Result<T> value_of(const std::string& text) {
  auto parsed = json::parse(text);
  if (!parsed) return corvex::Error(parsed.error().message);
  return T::from_value(*parsed);
}

TEST(Created, Cases) {
  records_test::expect_cases(
      {
          {R"({"id": "w1"})", "ok"},
          {R"({"id": "w1", "name": "x", "more": [1]})", "ok"},
          {R"({"id": 5})", "invalid type: integer `5`, expected a string"},
          {R"({})", "missing field `id`"},
          {R"(["w1"])", "ok"},
          {R"([])", "invalid length 0, expected struct Created with 1 element"},
          {R"(["w1", "x"])", "invalid length 2, expected fewer elements in array"},
      },
      [](std::string_view t) { return value_of<Created>(std::string(t)); });
  EXPECT_EQ(value_of<Created>(R"({"id": "w1", "x": 1})")->id, "w1");
}

TEST(DraftStarted, Cases) {
  records_test::expect_cases(
      {
          {R"({"id": "d1", "tab": )" + kTab + "}", "ok"},
          {R"({"id": "d1"})", "missing field `tab`"},
          {R"({"id": "d1", "tab": null})", "invalid type: null, expected struct TabSummary"},
          {R"({})", "missing field `id`"},
          {R"({"tab": null})", "invalid type: null, expected struct TabSummary"},
          {R"(["d1"])", "invalid length 1, expected struct DraftStarted with 2 elements"},
          {R"(["d1", )" + kTab + "]", "ok"},
      },
      [](std::string_view t) { return value_of<DraftStarted>(std::string(t)); });
}

TEST(ClosedPane, Cases) {
  records_test::expect_cases(
      {
          {R"({})", "ok"},
          {R"({"tab": null})", "ok"},
          {R"({"tab": )" + kTab + "}", "ok"},
          {R"([])", "invalid length 0, expected struct ClosedPane with 1 element"},
          {R"([null])", "ok"},
          {R"({"tab": {"id": "t"}})", "missing field `spaceId`"},
      },
      [](std::string_view t) { return value_of<ClosedPane>(std::string(t)); });
  EXPECT_EQ(value_of<ClosedPane>("{}")->tab, std::nullopt);
  EXPECT_EQ(value_of<ClosedPane>(R"({"tab": )" + kTab + "}")->tab->id, "t1");
}

TEST(FreeTerminalSpace, Cases) {
  records_test::expect_cases(
      {
          {R"({"spaceId": "s9", "tab": )" + kTab + "}", "ok"},
          {R"({"spaceId": "s9", "tab": {"id": "t1", "spaceId": "s1", "number": 1, "panes": [], "layout": ["pane", "p"]}})",
           "missing field `label`"},
          {R"({"tab": )" + kTab + "}", "missing field `spaceId`"},
          {R"({"spaceId": "s9"})", "missing field `tab`"},
          {R"(["s9"])", "invalid length 1, expected struct FreeTerminalSpace with 2 elements"},
      },
      [](std::string_view t) { return value_of<FreeTerminalSpace>(std::string(t)); });
}

TEST(WriteAnswer, NothingAnsweredIsAnError) {
  const std::string path = "/api/tabs/t1/panes/p1";
  struct Row {
    WriteAnswer answer;
    const char* expect;
  };
  for (const Row& row : {Row{{204, ""}, "POST /api/spaces answered nothing"},
                         Row{{200, ""}, "POST /api/spaces answered nothing"},
                         Row{{201, " \r\n\t"}, "POST /api/spaces answered nothing"},
                         Row{{200, R"({"id": "s1"})"}, "ok"},
                         Row{{200, R"({"id": )"}, "EOF while parsing a value"},
                         Row{{200, R"(<html>)"}, "expected value"},
                         Row{{200, R"({"id": "s1"} {})"}, "trailing characters"}}) {
    auto r = read_write_answer<Created>("POST", "/api/spaces", row.answer);
    EXPECT_EQ(error_of(r), row.expect) << row.answer.body;
  }
  auto tab = read_write_answer<TabSummary>("PATCH", "/api/tabs/t1", {200, kTab});
  ASSERT_TRUE(tab) << tab.error().message;
  EXPECT_EQ(tab->id, "t1");
  EXPECT_EQ(error_of(read_write_answer<TabSummary>("PATCH", "/api/tabs/t1", {204, ""})),
            "PATCH /api/tabs/t1 answered nothing");
}

// Closing a pane succeeds whether the hub answers with the tab, an empty object or no content.
TEST(WriteAnswer, ClosingAPaneMayAnswerNoContent) {
  const std::string path = "/api/tabs/t1/panes/p1";
  for (WriteAnswer a : {WriteAnswer{204, ""}, WriteAnswer{200, ""}, WriteAnswer{200, "{}"},
                        WriteAnswer{200, R"({"tab": null})"}}) {
    auto r = read_closed_pane_answer(path, a);
    ASSERT_TRUE(r) << a.status << " " << a.body << ": " << r.error().message;
    EXPECT_EQ(r->tab, std::nullopt);
  }
  auto with_tab = read_closed_pane_answer(path, {200, R"({"tab": )" + kTab + "}"});
  ASSERT_TRUE(with_tab) << with_tab.error().message;
  EXPECT_EQ(with_tab->tab->id, "t1");
  EXPECT_EQ(error_of(read_closed_pane_answer(path, {200, R"({"tab": 3})"})),
            "invalid type: integer `3`, expected struct TabSummary");
}

TEST(WriteAnswer, TheErrorNamesMethodAndPath) {
  EXPECT_EQ(answered_nothing_error("DELETE", "/api/tabs/t/panes/p").message,
            "DELETE /api/tabs/t/panes/p answered nothing");
}

}  // namespace
