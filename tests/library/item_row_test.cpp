// A library row at rest shows its whole target as its tooltip: the address, else the file, else
// the title; the open button inside a forge row keeps a tooltip of its own.
#include <gtest/gtest.h>

#include <chrono>

#include "../support/scene_text.h"
#include "../support/ui_fixture.h"
#include "views/library/item_row.h"
#include "views/ui/common.h"

namespace {

using namespace std::chrono_literals;

api::LibraryItem item(const char* kind, const char* title, std::optional<std::string> url, std::optional<std::string> path) {
  api::LibraryItem i;
  i.kind = kind;
  i.key = title;
  i.title = title;
  i.url = std::move(url);
  i.path = std::move(path);
  i.last_at = 1000;
  return i;
}

TEST(LibraryItemRow, RestingOnARowShowsWhatItStandsFor) {
  struct Case {
    api::LibraryItem item;
    const char* tooltip;
  } cases[] = {
      {item("link", "RFC 6585", "https://example.org/rfc6585", std::nullopt), "https://example.org/rfc6585"},
      {item("file", "rate_limit.ts", std::nullopt, "src/middleware/rate_limit.ts"), "src/middleware/rate_limit.ts"},
      {item("document", "API limits", std::nullopt, std::nullopt), "API limits"},
  };
  for (const auto& c : cases) {
    views_test::Fixture f([&](gui::Window&, gui::App&) {
      return gui::AnyElement(gui::div().w(ui::zpx(420)).child(library::item_row("lib-0", c.item, std::nullopt, 61'000, false, ui::pal().menu)));
    });
    f.w->simulate_hover("lib-0");
    f.t.advance_clock(1s);
    f.redraw();
    ASSERT_TRUE(f.w->bounds_of("kit-tooltip")) << c.tooltip;
    EXPECT_EQ(scene_text(*f.w, "kit-tooltip"), no_spaces(c.tooltip));
  }
}

}  // namespace
