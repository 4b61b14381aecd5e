// Builders the writing page draws with, on their own: the rows of a list of lines and one row of
// the recent requests.
#include "../support/ui_fixture.h"
#include "views/settings/lines.h"
#include "views/settings/writing_settings.h"

namespace {

using gui::px;
using views_test::Fixture;

std::size_t dividers(const gui::Scene& scene) {
  std::size_t n = 0;
  for (const auto& q : scene.quads())
    if (q.border_widths.bottom > 0) ++n;
  return n;
}

TEST(LineRows, OneRowPerLineWithDividersBetween) {
  for (std::size_t count : {0u, 1u, 3u}) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < count; ++i) lines.push_back("line" + std::to_string(i));
    Fixture f([&](gui::Window&, gui::App&) {
      auto list = gui::div().id("list").w(px(400)).flex().flex_col();
      for (auto& row : settings::line_rows(lines)) list.child(std::move(row));
      return gui::AnyElement(std::move(list));
    });
    EXPECT_EQ(dividers(f.w->scene()), count ? count - 1 : 0) << count;
    EXPECT_GE(f.bounds("list").size.height.value, count * 40.0f) << count;
    EXPECT_LT(f.bounds("list").size.height.value, count * 42.0f + 0.5f) << count;
    if (count == 3) {
      EXPECT_EQ(views_test::text_in(f.w->scene(), f.bounds("list")), "line0line1line2");
    }
  }
}

TEST(UsageRow, AgeActionModelTokensAndCost) {
  const std::int64_t now = 1'800'000'000'000;
  struct Case {
    api::WritingProvider provider;
    double cost;
    const char* text;
  };
  for (const Case& c : std::vector<Case>{{api::WritingProvider::Ollama, 0, "5mfixqwen12,345in678outfree,local"},
                                         {api::WritingProvider::Agent, 0, "5mfixqwen12,345in678outsubscription"},
                                         {api::WritingProvider::Openai, 0.00031, "5mfixqwen12,345in678outUS$0.0003"}}) {
    api::WritingUsageEntry e;
    e.at = static_cast<double>(now - 5 * 60'000);
    e.provider = c.provider;
    e.model = "qwen";
    e.action = "fix";
    e.input_tokens = 12345;
    e.output_tokens = 678;
    e.cost_usd = c.cost;
    Fixture f([&](gui::Window&, gui::App&) {
      return gui::AnyElement(gui::div().id("row").w(px(600)).child(writing_settings::usage_row(e, now)));
    });
    std::string shown = views_test::without_spaces(views_test::text_in(f.w->scene(), f.bounds("row")));
    std::erase_if(shown, [](char ch) { return static_cast<unsigned char>(ch) >= 0x80; });
    EXPECT_EQ(shown, c.text);
  }
}

}  // namespace
