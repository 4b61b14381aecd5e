// The writing settings page as the user meets it: what it shows of the host's status, and what each
// field, provider option, seat and key sends to the hub.
#include <algorithm>

#include "writing_settings_fixture.h"
#include "views/settings/app_settings_page.h"

namespace views_writing_settings_test {
namespace {

TEST_F(WritingPageTest, ShowsTheProviderItsSectionAndTheMonthsUsage) {
  open();
  const auto& p = theme::palette();
  // The demo host reports an agent, so all four providers are offered; Anthropic is chosen.
  for (const char* pill : {"Agent (subscription)", "Anthropic API", "OpenAI API", "Ollama (local)"})
    EXPECT_TRUE(shown(std::string("writing-provider-") + pill)) << pill;
  EXPECT_TRUE(filled_in("writing-provider-Anthropic API", p.control_active));
  EXPECT_FALSE(filled_in("writing-provider-OpenAI API", p.control_active));
  const std::string all = text();
  EXPECT_TRUE(has(all, "Cloud: the text you send leaves this machine for Anthropic"));
  // A stored key: its hint, a way to remove it, and an input that offers to replace it.
  EXPECT_TRUE(has(all, "Saved on this host (sk-4f2a), readable only by its user."));
  EXPECT_TRUE(shown("remove-key-anthropic"));
  EXPECT_EQ(placeholder(state().key_inputs.at("anthropic").input), "Replace the key\xE2\x80\xA6");
  EXPECT_EQ(field_text("anthropicModel"), "claude-sonnet");
  EXPECT_EQ(field_text("monthlyCapUsd"), "20");
  EXPECT_EQ(w->bounds_of("writing-field-monthlyCapUsd")->size.width.value, 96.0f);
  EXPECT_EQ(w->bounds_of("writing-field-anthropicModel")->size.width.value, 224.0f);
  EXPECT_TRUE(same(border_of("writing-field-monthlyCapUsd"), p.line));

  // Usage: spent against the cap, the count, and one row per recent request.
  EXPECT_TRUE(has(all, "US$ 0.42 of US$ 20.00"));
  EXPECT_TRUE(has(all, "37 requests this month, on every provider"));
  const std::string recent = text("writing-usage");
  EXPECT_TRUE(has(recent, "improveclaude-sonnet412in18outUS$0.0021"));
  EXPECT_TRUE(has(recent, "12,345 in 678 out"));
  EXPECT_TRUE(has(recent, "subscription"));
  EXPECT_TRUE(has(recent, "free, local"));
  EXPECT_NEAR(w->bounds_of("writing-spend-fill")->size.width.value, 160 * 0.42 / 20, 0.01);
  EXPECT_TRUE(filled_in("writing-spend-fill", p.accent));
}

// Four fifths of the cap spent turns the bar to the warning colour.
TEST_F(WritingPageTest, ASpendNearTheCapShowsAWarningBar) {
  std::string status = status_json(R"("provider":"anthropic","monthlyCapUsd":5)");
  status.replace(status.find("0.42"), 4, "4");
  serve(status);
  open();
  EXPECT_TRUE(has(text(), "US$ 4.00 of US$ 5.00"));
  EXPECT_NEAR(w->bounds_of("writing-spend-fill")->size.width.value, 128.0f, 0.01);
  EXPECT_TRUE(filled_in("writing-spend-fill", theme::palette().warning));
}

TEST_F(WritingPageTest, AHostWithoutAgentOrKeysMapOffersThreeProviders) {
  // An older host: no agent record, only the single-key fields (which are Anthropic's).
  serve(status_json(R"("provider":"openai","openaiModel":"gpt-6-luna","monthlyCapUsd":0)",
                    R"("keyConfigured":true,"keyHint":"x")"));
  open();
  EXPECT_FALSE(shown("writing-provider-Agent (subscription)"));
  EXPECT_TRUE(shown("writing-provider-OpenAI API"));
  // OpenAI has no key here: the key page, the key's own start as placeholder, nothing to remove.
  EXPECT_TRUE(has(text(), "Your own key from platform.openai.com."));
  EXPECT_FALSE(shown("remove-key-openai"));
  EXPECT_EQ(placeholder(state().key_inputs.at("openai").input), "sk-\xE2\x80\xA6");
  // A cap of 0 leaves no room: a full bar in the danger colour.
  EXPECT_EQ(w->bounds_of("writing-spend-fill")->size.width.value, 160.0f);
  EXPECT_TRUE(filled_in("writing-spend-fill", theme::palette().danger));
  EXPECT_TRUE(has(text(), "No requests yet this month."));
}

TEST_F(WritingPageTest, WaitsWithAPlaceholderAndShowsTheAgentWithoutAPill) {
  // An agent is stored but the host reports no agent record: no pill is chosen, the agent's
  // section still shows.
  route(route_json("GET", "/api/writing", status_json(R"("provider":"agent")"), R"("delayMs":300)"));
  open(false);
  EXPECT_TRUE(shown("writing-provider-control"));
  EXPECT_FALSE(shown("writing-provider-Anthropic API"));
  EXPECT_FALSE(has(text(), "Usage"));
  settle();
  EXPECT_FALSE(shown("writing-provider-control"));
  EXPECT_FALSE(shown("writing-provider-Agent (subscription)"));
  for (const char* pill : {"Anthropic API", "OpenAI API", "Ollama (local)"}) {
    ASSERT_TRUE(shown(std::string("writing-provider-") + pill));
    EXPECT_FALSE(filled_in(std::string("writing-provider-") + pill, theme::palette().control_active)) << pill;
  }
  EXPECT_TRUE(has(text("writing-agent"), "Claude Code"));
  EXPECT_TRUE(has(text(), "No requests yet this month."));
}

TEST_F(WritingPageTest, FieldsSendOneKeyWhenTheirTextChanged) {
  open();
  struct Case {
    std::string field, typed;
    std::string body;  // empty: nothing is sent
  };
  const std::vector<Case> cases = {
      {"monthlyCapUsd", " 7 ", R"({"monthlyCapUsd":7.0})"},
      {"monthlyCapUsd", "20", ""},  // the stored cap
      {"monthlyCapUsd", "20.00", R"({"monthlyCapUsd":20.0})"},  // compared as text
      {"monthlyCapUsd", "0", R"({"monthlyCapUsd":0.0})"},
      {"anthropicModel", " claude-sonnet ", ""},
      {"anthropicModel", "", R"({"anthropicModel":""})"},
  };
  for (const Case& c : cases) {
    hub().reset();
    type_into("writing-field-" + c.field, c.typed);
    // Leaving the field before (a click into this one) commits that one; only this key counts.
    std::vector<std::string> sent;
    for (const std::string& b : patches())
      if (b.find("\"" + c.field + "\"") != std::string::npos) sent.push_back(b);
    if (c.body.empty()) {
      EXPECT_TRUE(sent.empty()) << c.typed;
    } else {
      ASSERT_EQ(sent.size(), 1u) << c.typed;
      EXPECT_EQ(sent[0], c.body);
    }
  }
  // Leaving the field commits as Enter does.
  hub().reset();
  type_into("writing-field-anthropicModel", "claude-opus", "");
  click("writing-field-monthlyCapUsd");
  EXPECT_EQ(patches(), std::vector<std::string>{R"({"anthropicModel":"claude-opus"})"});
  // Enter and then leaving with the same text while its save is out: one request.
  hub().reset();
  now([](WritingSettings& p, gui::Context<WritingSettings>& c) {
    p.field_inputs.at("ollamaUrl").input.update(c, [](kit::TextEditor& e, gui::Context<kit::TextEditor>& ec) { e.set_text("http://gpu:11434", ec); });
    p.save_field("ollamaUrl", c);
    p.save_field("ollamaUrl", c);
  });
  settle();
  EXPECT_EQ(patches().size(), 1u);
}

TEST_F(WritingPageTest, ACapThatIsNoAmountIsRefusedOnThePage) {
  open();
  const auto& p = theme::palette();
  for (const char* typed : {"", "-1", "inf", "NaN", "5 dollars"}) {
    type_into("writing-field-monthlyCapUsd", typed);
    EXPECT_TRUE(has(text("writing-error-monthlyCapUsd"), "Type an amount in US dollars, such as 5 or 2.50.")) << typed;
    EXPECT_TRUE(same(border_of("writing-field-monthlyCapUsd"), p.danger)) << typed;
    EXPECT_TRUE(same(border_of("writing-field-anthropicModel"), p.line));
  }
  EXPECT_TRUE(patches().empty());
}

TEST_F(WritingPageTest, ARefusedFieldKeepsItsErrorUntilItsTextChanges) {
  route(R"({"method":"PATCH","path":"/api/writing","status":422,"body":{"error":"The cap is above this host's limit"}})");
  open();
  type_into("writing-field-monthlyCapUsd", "999");
  EXPECT_TRUE(has(text("writing-error-monthlyCapUsd"), "The cap is above this host's limit"));
  // Leaving and coming back with the same text keeps the message.
  click("writing-field-anthropicModel");
  click("writing-field-monthlyCapUsd");
  EXPECT_TRUE(has(text("writing-error-monthlyCapUsd"), "The cap is above this host's limit"));
  EXPECT_EQ(field_text("monthlyCapUsd"), "999");
  // One typed character is another text.
  w->simulate_keystrokes("end");
  w->simulate_input("9");
  settle();
  EXPECT_FALSE(has(text("writing-error-monthlyCapUsd"), "The cap is above this host's limit"));

  // The host takes the text it refused before: the error goes.
  type_into("writing-field-monthlyCapUsd", "999");
  ASSERT_TRUE(has(text("writing-error-monthlyCapUsd"), "The cap is above this host's limit"));
  hub().reset();
  type_into("writing-field-monthlyCapUsd", "999");
  EXPECT_FALSE(has(text("writing-error-monthlyCapUsd"), "The cap is above this host's limit"));
  EXPECT_TRUE(state().field_errors.empty());
}

TEST_F(WritingPageTest, ChoosingAProviderShowsItAtOnceAndFallsBackWhenRefused) {
  open();
  click("writing-provider-Anthropic API");
  EXPECT_TRUE(patches().empty()) << "the chosen provider sends nothing";

  // While the change is out, the new provider's section shows.
  route(R"({"method":"PATCH","path":"/api/writing","status":500,"delayMs":200,"body":{"error":"Ollama is not running"}})");
  now([](WritingSettings& p, gui::Context<WritingSettings>& c) { p.choose_provider(api::WritingProvider::Ollama, false, c); });
  EXPECT_TRUE(has(text(), "Where Ollama listens"));
  settle();
  EXPECT_EQ(patches(), std::vector<std::string>{R"({"provider":"ollama"})"});
  const std::string all = text();
  EXPECT_TRUE(has(text("writing-save-error"), "Ollama is not running"));
  EXPECT_FALSE(has(all, "Where Ollama listens"));
  EXPECT_TRUE(has(all, "Monthly cap"));
  EXPECT_FALSE(state().pending_provider);

  // A later change that goes through clears the message.
  hub().reset();
  click("writing-provider-OpenAI API");
  EXPECT_FALSE(has(text("writing-save-error"), "Ollama is not running"));
}

// A model typed and then another provider chosen: its field goes from the page, and what was
// typed is saved as leaving the field saves it, not kept unseen in a field that holds the keys.
TEST_F(WritingPageTest, ChoosingAnotherProviderSavesTheFieldBeingTypedIn) {
  open();
  type_into("writing-field-anthropicModel", "claude-opus", "");
  click("writing-provider-OpenAI API");
  std::vector<std::string> sent = patches();  // two requests at once, in either order
  std::sort(sent.begin(), sent.end());
  EXPECT_EQ(sent, (std::vector<std::string>{R"({"anthropicModel":"claude-opus"})", R"({"provider":"openai"})"}));
  EXPECT_FALSE(state().field_inputs.at("anthropicModel").input.read(t.app()).focus_handle().is_focused(w->window()));
}

TEST_F(WritingPageTest, TheAgentSeatMenuSavesTheChoiceAndTheHostDefaultAsNull) {
  const std::string agent =
      R"("agent":{"available":true,"defaultSeat":"claude","tools":[{"tool":"claude","available":true,"seats":["claude:work"]},{"tool":"codex","available":false,"seats":[]}]})";
  serve(status_json(R"("provider":"agent")", agent));
  route(route_json("PATCH", "/api/writing", status_json(R"("provider":"agent")", agent)));
  open();
  // No stored seat: the trigger names the seat in force, and the model row speaks of Claude.
  EXPECT_TRUE(has(text("writing-agent"), "Claude Code"));
  EXPECT_FALSE(has(text("writing-agent"), "Host default"));
  EXPECT_TRUE(has(text(), "Empty: haiku, the lightest on your plan"));
  EXPECT_EQ(placeholder(state().field_inputs.at("agentModel").input), "haiku");

  click("writing-agent");
  EXPECT_TRUE(shown("menu-row-Codex (not found)"));
  click("menu-row-Claude Code \xC2\xB7 seat work");
  click("writing-agent");
  click("menu-row-Host default (Claude Code)");
  EXPECT_EQ(patches(), (std::vector<std::string>{R"({"agentSeat":"claude:work"})", R"({"agentSeat":null})"}));

  // A Codex seat whose command is missing.
  hub().reset();
  page.reset();
  w.reset();
  serve(status_json(R"("provider":"agent","agentSeat":"codex")",
                    R"("agent":{"available":false,"defaultSeat":"claude","tools":[{"tool":"codex","available":false,"seats":[]}]})"));
  open();
  const std::string all = text();
  EXPECT_TRUE(has(all, "Codex was not found on this host. Install it and sign in, or pick another provider."));
  EXPECT_TRUE(has(all, "Empty: the CLI"));
  EXPECT_EQ(placeholder(state().field_inputs.at("agentModel").input), "default");
}

TEST_F(WritingPageTest, SeatMenuEntriesAreCheckedByTheStoredSeatOnly) {
  open();
  const std::vector<writing::SeatChoice> choices = {{"", "Host default (Claude Code)"}, {"claude", "Claude Code"}, {"claude:work", "w"}};
  auto weak = page->downgrade();
  auto none = WritingSettings::seat_menu_items(choices, std::nullopt, weak);
  ASSERT_EQ(none.size(), 3u);
  for (const auto& e : none) EXPECT_EQ(e.checked, std::optional<bool>(false));
  EXPECT_FALSE(none[0].icon);
  auto work = WritingSettings::seat_menu_items(choices, std::string("claude:work"), weak);
  EXPECT_EQ(work[2].checked, std::optional<bool>(true));
  EXPECT_EQ(work[1].checked, std::optional<bool>(false));
  EXPECT_TRUE(WritingSettings::seat_menu_items({}, std::nullopt, weak).empty());
}

TEST_F(WritingPageTest, KeysAreSentOnceThenLeaveTheirField) {
  open();
  // Only spaces: nothing to send, from the button or from Enter.
  type_into("key-anthropic", "   ", "");
  click("save-key-anthropic");
  w->simulate_keystrokes("enter");
  settle();
  EXPECT_TRUE(puts().empty());

  type_into("key-anthropic", " sk-ant-new ");
  EXPECT_EQ(puts(), std::vector<std::string>{R"({"provider":"anthropic","key":"sk-ant-new"})"});
  EXPECT_EQ(key_text("anthropic"), "");
  EXPECT_EQ(state().saved_key, std::optional<std::string>("anthropic"));

  // One save at a time: a second one while the first is out does nothing.
  hub().reset();
  now([](WritingSettings& p, gui::Context<WritingSettings>& c) {
    p.key_inputs.at("openai").input.update(c, [](kit::TextEditor& e, gui::Context<kit::TextEditor>& ec) { e.set_text("sk-one", ec); });
    p.save_key("openai", c);
    p.save_key("openai", c);
  });
  settle();
  EXPECT_EQ(puts().size(), 1u);

  hub().reset();
  click("remove-key-anthropic");
  EXPECT_EQ(puts(), std::vector<std::string>{R"({"provider":"anthropic","key":null})"});
}

TEST_F(WritingPageTest, ARefusedKeyStaysTypedWithItsReason) {
  route(R"({"method":"PUT","path":"/api/writing/key","status":400,"body":{"error":"Anthropic refused this key"}})");
  open();
  const auto& p = theme::palette();
  type_into("key-anthropic", "sk-ant-bad");
  EXPECT_TRUE(has(text("key-error-anthropic"), "Anthropic refused this key"));
  EXPECT_TRUE(same(border_of("key-anthropic"), p.danger));
  EXPECT_EQ(key_text("anthropic"), "sk-ant-bad");
  w->simulate_input("x");
  settle();
  EXPECT_FALSE(has(text("key-error-anthropic"), "Anthropic refused this key"));
  EXPECT_TRUE(same(border_of("key-anthropic"), p.line));
}

TEST_F(WritingPageTest, AFailedLoadSaysWhyAndSavesNothing) {
  route(R"({"method":"GET","path":"/api/writing","status":404,"body":{"error":"no route"}})");
  open();
  EXPECT_TRUE(has(text(), "Not loaded"));
  EXPECT_TRUE(has(text(), "This host has no writing assistant (an older server)."));
  EXPECT_FALSE(shown("writing-provider-Anthropic API"));
  now([](WritingSettings& pg, gui::Context<WritingSettings>& c) {
    pg.field_inputs.at("agentModel").input.update(c, [](kit::TextEditor& e, gui::Context<kit::TextEditor>& ec) { e.set_text("opus", ec); });
    pg.save_field("agentModel", c);
  });
  settle();
  EXPECT_TRUE(patches().empty());

  hub().reset();
  page.reset();
  w.reset();
  route(R"({"method":"GET","path":"/api/writing","status":500,"delayMs":200,"body":{"error":"the writing store is locked"}})");
  open();
  EXPECT_TRUE(has(text(), "the writing store is locked"));
}

// Answers that do not read (a billing or provider word this program does not know) say so in
// words, not in the JSON reader's, whether the page loads or saves.
TEST_F(WritingPageTest, AnswersThatDoNotReadSaySoInWords) {
  route(R"({"method":"GET","path":"/api/writing","times":1,"body":{"settings":{"provider":"anthropic"},"billing":"API",
    "usage":{"month":"2026-12","spentUsd":0,"requests":0}}})");
  open();
  EXPECT_TRUE(has(text(), "Not loaded"));
  EXPECT_TRUE(has(text(), "The server's answer could not be read."));
  EXPECT_FALSE(has(text(), "unknown variant"));

  hub().reset();
  page.reset();
  w.reset();
  route(R"({"method":"PATCH","path":"/api/writing","body":{"settings":{"provider":"gemini"},"usage":{"month":"2026-12","spentUsd":0,"requests":0}}})");
  open();
  click("writing-provider-OpenAI API");
  EXPECT_TRUE(has(text("writing-save-error"), "The server's answer could not be read."));
  EXPECT_FALSE(has(text(), "unknown variant"));
}

TEST_F(WritingPageTest, AnAnswerLeavesTheFieldBeingTypedIn) {
  route(route_json("PATCH", "/api/writing",
                   status_json(R"("provider":"anthropic","anthropicModel":"claude-opus","openaiModel":"gpt-x","monthlyCapUsd":9)")));
  open();
  type_into("writing-field-anthropicModel", "draft", "");
  now([](WritingSettings& p, gui::Context<WritingSettings>& c) {
    p.field_inputs.at("monthlyCapUsd").input.update(c, [](kit::TextEditor& e, gui::Context<kit::TextEditor>& ec) { e.set_text("9", ec); });
    p.save_field("monthlyCapUsd", c);
  });
  settle();
  EXPECT_EQ(field_text("anthropicModel"), "draft");
  EXPECT_EQ(field_text("openaiModel"), "gpt-x");
  EXPECT_EQ(field_text("monthlyCapUsd"), "9");
}

// Another field's answer is drawn while this field's save is still out: what the user typed
// stays, and the refusal then stands beside the text it refused.
TEST_F(WritingPageTest, AnotherAnswerLeavesAFieldWhoseSaveIsOut) {
  route(route_json("PATCH", "/api/writing", R"({"error":"The model is not offered here"})", R"("status":422,"times":1)"));
  open();
  page->update(t.app(), [&](WritingSettings& p, gui::Context<WritingSettings>& c) {
    p.field_inputs.at("anthropicModel").input.update(c, [&](kit::TextEditor& e, gui::Context<kit::TextEditor>& ec) {
      e.set_text("claude-x", ec);
    });
    p.save_field("anthropicModel", c);
    p.sync_inputs = true;  // as the answer of another field's save does, with the model as stored
  });
  w->draw();
  EXPECT_EQ(field_text("anthropicModel"), "claude-x");
  settle();
  EXPECT_TRUE(has(text("writing-error-anthropicModel"), "The model is not offered here"));
  EXPECT_EQ(field_text("anthropicModel"), "claude-x");
  EXPECT_EQ(patches(), std::vector<std::string>{R"({"anthropicModel":"claude-x"})"});
}

TEST_F(WritingPageTest, TheAppSettingsPageShowsItAsTheWritingSection) {
  corvex::remote::Host h;
  h.id = "local";
  h.name = "Studio";
  h.urls = {hub().url()};
  h.token = hub().token();
  api::ApiClient client(corvex::remote::Connection::create(h));
  std::optional<gui::Entity<app_settings::AppSettingsPage>> settings;
  gui::WindowOptions options;
  options.bounds = gui::Bounds<gui::Pixels>{{gui::px(0), gui::px(0)}, {gui::px(1200), gui::px(2400)}};
  w.emplace(t.open_window(
      [&](gui::Window& win, gui::App& cx) {
        settings = app_settings::AppSettingsPage::make(cx, state::AppSettingsSection::Writing, client, win.id());
        return gui::AnyView(kit::Root::make(cx, gui::AnyView(*settings)));
      },
      options));
  settle();
  EXPECT_TRUE(shown("crumb-1-Writing assistant"));
  EXPECT_TRUE(shown("writing-provider-Anthropic API"));
  EXPECT_TRUE(has(text(), "What /ai and Ctrl+J in documents, issues and comments write with."));
  // The provider's description reads in whole lines: the pills sit under it, at the card's right.
  const std::string painted = scene_text(*w);
  EXPECT_NE(painted.find(no_spaces("Cloud: the text you send leaves this machine for")), std::string::npos) << painted;
  auto pills = w->bounds_of("writing-provider-pills");
  auto title = w->bounds_of("writing-provider-Agent (subscription)");
  auto cap = w->bounds_of("writing-field-monthlyCapUsd");
  ASSERT_TRUE(pills && title && cap);
  EXPECT_NEAR(pills->origin.x.value + pills->size.width.value, cap->origin.x.value + cap->size.width.value, 1.0f)
      << "the pills end where the card's controls end";

  // Another section shown while a field is being typed in: the field is left, so its text is saved.
  hub().reset();
  type_into("writing-field-monthlyCapUsd", "35", "");
  settings->update(t.app(), [](app_settings::AppSettingsPage& p, gui::Context<app_settings::AppSettingsPage>& c) {
    p.show(state::AppSettingsSection::General, c);
  });
  settle();
  EXPECT_EQ(patches(), std::vector<std::string>{R"({"monthlyCapUsd":35.0})"});
}

}  // namespace
}  // namespace views_writing_settings_test
