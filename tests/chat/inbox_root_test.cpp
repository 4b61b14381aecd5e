// The inbox as the running program reaches it: the root watches the host's inbox, a pane's
// waiting badge lists the held messages, a message opens its dialog, and the dialog's chips show
// the participant's tab.
#include <thread>

#include "../app/root_fixture.h"
#include "../support/scene_text.h"
#include "views/chat/inbox_dialog.h"
#include "views/chat/inbox_watch.h"
#include "views/sidebar/menus.h"
#include "views/workbench/workbench.h"

namespace {

class InboxRoot : public RootTest {
 protected:
  // Waits for the stream thread or a background load, settling the main thread meanwhile.
  bool wait_until(const std::function<bool()>& done) {
    for (int i = 0; i < 500; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      settle();
      window_->draw();
    }
    return done();
  }
};

TEST_F(InboxRoot, AMessageChipShowsItsSendersTabInTheRoot) {
  // The sender's pane resolves to its tab, as the hub answers for a pane id.
  route(R"({"method": "GET", "path": "/api/tabs/p-bill-refunds", "body": {"tab": {"id": "t-bill-2", "spaceId": "s-api",
            "number": 4, "label": "Partial refunds", "labelSource": "agent", "naming": "agent", "panes": [{"id": "p-bill-refunds",
            "number": 1, "label": "Partial refunds", "conversationId": "c-refunds", "mode": "chat", "tool": "claude"}],
            "layout": {"kind": "pane", "paneId": "p-bill-refunds"}}, "paneId": "p-bill-refunds", "kind": "agent"}})");
  open(session_with_page(R"({"kind": "space", "space": "s-api", "tab": "t-bill-1"})"));
  ASSERT_TRUE(wait_until([&] { return inbox::state(t_.app()).store.entries().size() == 1 && window_->bounds_of("inbox-badge-p-bill-invoices"); }));
  // The pointer comes to the badge, then clicks it: the menu of held messages.
  window_->simulate_hover("inbox-badge-p-bill-invoices");
  window_->draw();
  window_->simulate_click("inbox-badge-p-bill-invoices");
  window_->draw();
  settle();
  // The held messages are listed by their first words.
  const std::string row = "menu-row-" + sidebar::one_line_excerpt(inbox::state(t_.app()).store.entries()[0].messages[0].text);
  ASSERT_TRUE(wait_until([&] { return window_->bounds_of("menu-row-Deliver now").has_value(); }));
  ASSERT_TRUE(wait_until([&] { return window_->bounds_of(row).has_value(); })) << row;
  // The agents the sidebar knows show their status glyph: the root looks them up.
  window_->simulate_click(row);
  settle();
  ASSERT_TRUE(wait_until([&] { return window_->bounds_of("waiting-agent-sender").has_value(); }));
  EXPECT_NE(no_spaces(scene_text(*window_, "waiting-agent-sender")).find("Partialrefunds"), std::string::npos);
  for (const char* key : {"sender", "recipient"}) {
    auto glyph = window_->bounds_of(std::string("inbox-glyph-") + key);
    ASSERT_TRUE(glyph) << key;
    EXPECT_TRUE(window_->bounds_of(std::string("waiting-agent-") + key)->contains(glyph->center())) << key;
  }
  window_->simulate_click("waiting-agent-sender");
  ASSERT_TRUE(wait_until([&] { return kind() == app::PageKind::Workbench && workbench().active_tab() == std::optional<std::string>("t-bill-2"); }));
  EXPECT_EQ(workbench().space().id, "s-api");
  EXPECT_FALSE(window_->bounds_of("waiting-agent-sender"));
}

// How long a message has waited: a short age with "ago", and past five weeks the day it was queued.
TEST(InboxAge, TheQueuedLineReadsAsASentence) {
  const double now = 1767225600000.0;  // 2026-01-01, midnight UTC
  const double minute = 60'000, day = 86'400'000;
  struct Case {
    double ago;
    const char* line;
  };
  for (const Case& c : {Case{10'000, "Queued just now"}, Case{5 * minute, "Queued 5m ago"}, Case{2 * day, "Queued 2d ago"},
                        Case{14 * day, "Queued 2w ago"}}) {
    EXPECT_EQ(inbox::age_line(now - c.ago, now), c.line);
  }
  const std::string old = inbox::age_line(now - 60 * day, now);
  EXPECT_EQ(old.rfind("Queued ", 0), 0u) << old;
  EXPECT_EQ(old.find("ago"), std::string::npos) << "a day, not an age: " << old;
}

}  // namespace
