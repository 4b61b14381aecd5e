// The chat, its composer, the studio page, the inbox message dialog and the last action's chip at
// another interface zoom: what was drawn at 100 % grows or shrinks with it, also in a view that was
// open when the zoom changed.
#include <map>

#include "../support/hub_page.h"
#include "../support/ui_fixture.h"
#include "views/app/zoom.h"
#include "views/chat/inbox_dialog.h"
#include "views/chat/last_action_views.h"
#include "views/chat/studio_conversation.h"
#include "views/chat/view.h"

namespace {

// The size of the first glyph painted inside `area`.
std::optional<float> glyph_size(const gui::Scene& scene, gui::Bounds<gui::Pixels> area) {
  for (const auto& s : scene.monochrome_sprites()) {
    const auto* g = std::get_if<gui::RenderGlyphParams>(&s.source);
    if (!g) continue;
    const gui::Point<gui::Pixels> c{gui::px((s.bounds.origin.x + s.bounds.size.width / 2) / g->scale_factor),
                                    gui::px((s.bounds.origin.y + s.bounds.size.height / 2) / g->scale_factor)};
    if (area.contains(c)) return g->font_size;
  }
  return std::nullopt;
}

class ChatZoom : public test_support::HubPageTest {
 protected:
  void TearDown() override {
    app::apply_zoom(t.app(), 100);  // the zoom is process-wide
    HubPageTest::TearDown();
  }
  void zoom(std::uint32_t percent) {
    app::apply_zoom(t.app(), percent);
    settle();
  }
  // Heights of elements and sizes of the text inside others.
  std::map<std::string, float> measure(const std::vector<std::string>& heights, const std::vector<std::string>& texts) {
    std::map<std::string, float> out;
    w->draw();
    for (const auto& id : heights) {
      auto b = w->bounds_of(id);
      EXPECT_TRUE(b) << id;
      out["height " + id] = b ? b->size.height.value : -1;
    }
    for (const auto& id : texts) {
      auto b = w->bounds_of(id);
      auto size = b ? glyph_size(w->scene(), *b) : std::nullopt;
      EXPECT_TRUE(size) << id;
      out["text " + id] = size.value_or(-1);
    }
    return out;
  }
  void expect_scaled(const std::map<std::string, float>& at_100, const std::map<std::string, float>& now, float factor) {
    for (const auto& [what, v] : at_100) EXPECT_NEAR(now.at(what), v * factor, 1.0f) << what << " at " << factor;
  }
};

TEST_F(ChatZoom, TheOpenChatAndItsComposerFollowTheZoom) {
  auto view = open_page<chat::ChatView>([](gui::Window&, gui::App& cx) {
    return chat::ChatView::make(cx, test_support::demo_client(), "c-checkout", std::string("claude"));
  });
  ASSERT_TRUE(settle_until([&] { return shown("chat-message-m2"); }));
  // The thinking fold's head, the composer's buttons; the fold's, the bubble's and the composer's text.
  const std::vector<std::string> heights{"fold-m2:0", "chat-attach", view.read(t.app()).is_working() ? "chat-stop" : "chat-send"};
  const std::vector<std::string> texts{"fold-m2:0", "chat-message-m1", "chat-input"};
  const auto normal = measure(heights, texts);
  EXPECT_FLOAT_EQ(normal.at("text chat-input"), 14);
  for (std::uint32_t percent : {150u, 50u}) {
    SCOPED_TRACE(percent);
    zoom(percent);
    expect_scaled(normal, measure(heights, texts), static_cast<float>(percent) / 100);
  }
}

TEST_F(ChatZoom, TheStudioPageAndTheMessageDialogFollowTheZoom) {
  open_page<views::StudioConversationPage>(
      [](gui::Window&, gui::App& cx) { return views::StudioConversationPage::make(cx, test_support::demo_client(), std::nullopt); });
  settle();
  ASSERT_TRUE(shown("studio-notice"));
  const auto normal = measure({"studio-title", "studio-notice"}, {"studio-title"});
  zoom(150);
  expect_scaled(normal, measure({"studio-title", "studio-notice"}, {"studio-title"}), 1.5f);

  // A message dialog opened at 100 % widens with the zoom that changes under it.
  zoom(100);
  api::InboxEntry entry;
  entry.id = "e-1";
  entry.kind = "pane";
  entry.name = "Billing";
  entry.delivery = "at-stop";
  api::InboxMessage message;
  message.id = "m-1";
  message.text = "The invoices are ready.";
  message.from.name = "Checkout";
  entry.messages = {message};
  inbox::open_message(w->window(), t.app(), entry, message);
  settle();
  ASSERT_TRUE(shown("waiting-message-m-1"));
  const float narrow = w->bounds_of("dialog-body")->size.width.value;
  const float text = *glyph_size(w->scene(), *w->bounds_of("waiting-reason"));
  zoom(150);
  EXPECT_FLOAT_EQ(w->bounds_of("dialog-body")->size.width.value - narrow, 620 * 0.5f);
  EXPECT_FLOAT_EQ(*glyph_size(w->scene(), *w->bounds_of("waiting-reason")), text * 1.5f);
}

// The tool's chip lies over blanks at the start of the code; at any zoom there are enough of them
// that the code begins after the chip, also for a name that fills the chip's widest.
TEST(LastActionChip, TheCodeBeginsAfterTheChipAtAnyZoom) {
  for (std::uint32_t percent : {100u, 150u, 50u}) {
    for (const char* line : {"Bash: npm test", "mcp__github__create_pull_request_with_review: open it"}) {
      SCOPED_TRACE(std::to_string(percent) + " " + line);
      state::zoom::set(percent);
      theme::set_zoom_percent(percent);
      views_test::Fixture f([&](gui::Window& w, gui::App&) {
        return gui::AnyElement(gui::div().w(gui::px(1200)).child(last_action::panel(line, std::nullopt, w)));
      });
      state::zoom::set(100);
      theme::set_zoom_percent(100);
      const auto chip = f.bounds("last-action-tool");
      // The code's glyphs are the 12 px ones; the chip's label is smaller.
      const float code_size = 12.0f * static_cast<float>(percent) / 100;
      std::optional<float> first;
      for (const auto& s : f.w->scene().monochrome_sprites())
        if (const auto* g = std::get_if<gui::RenderGlyphParams>(&s.source); g && std::abs(g->font_size - code_size) < 0.01f) {
          const float x = s.bounds.origin.x / g->scale_factor;
          first = first ? std::min(*first, x) : x;
        }
      ASSERT_TRUE(first);
      EXPECT_GE(*first, chip.right().value);
    }
  }
}

}  // namespace
