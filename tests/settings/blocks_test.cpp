// One row of the writing page's recent requests, on its own.
#include "../support/ui_fixture.h"
#include "views/settings/writing_settings.h"

namespace {

using gui::px;
using views_test::Fixture;

TEST(UsageRow, AgeActionModelTokensAndCost) {
  const std::int64_t now = 1'800'000'000'000;
  struct Case {
    api::WritingProvider provider;
    double cost;
    const char* text;
  };
  // Both zero-cost cases differ only in provider, so the wording must come from the provider, not
  // the amount; 0.00031 is expected to show four decimals, 0.0003.
  for (const Case& c : std::vector<Case>{{api::WritingProvider::Ollama, 0, "5mfixqwen12,345in678outfree,local"},
                                         {api::WritingProvider::Agent, 0, "5mfixqwen12,345in678outsubscription"},
                                         {api::WritingProvider::Openai, 0.00031, "5mfixqwen12,345in678outUS$0.0003"}}) {
    api::WritingUsageEntry e;
    // 5 * 60'000 ms before the fixed now, hence the expected "5m" whatever the real clock says.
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
    // Every byte of a multi-byte UTF-8 character is 0x80 or above, so this drops non-ASCII glyphs
    // whole; without the cast, a signed char would never compare that high.
    std::erase_if(shown, [](char ch) { return static_cast<unsigned char>(ch) >= 0x80; });
    EXPECT_EQ(shown, c.text);
  }
}

}  // namespace
