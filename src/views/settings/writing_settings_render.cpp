// The writing settings page as drawn: the provider, the provider's own section and the usage.
#include <chrono>

#include "gui/window.h"
#include "kit/menu.h"
#include "kit/text_editor.h"
#include "state/relative_time.h"
#include "base/unicode_text.h"
#include "views/settings/rows.h"
#include "views/settings/writing_settings.h"
#include "views/ui/buttons.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"
#include "views/ui/rows.h"

namespace writing_settings {

using api::WritingProvider;
using gui::AnyElement;
using gui::rems;
using ui::zpx;
using Ctx = gui::Context<WritingSettings>;
using Weak = gui::WeakEntity<WritingSettings>;

namespace {

// provider_row walks this array from front to back, so its order is the order of the pills. A
// provider left out of it gets no pill, even though render can still draw that provider's section.
constexpr std::array<WritingProvider, 4> kProviders = {WritingProvider::Agent, WritingProvider::Anthropic,
                                                       WritingProvider::Openai, WritingProvider::Ollama};

// A button of the key row; a disabled one is dimmed and takes no click.
AnyElement key_button(const std::string& id, const std::string& label, ui::ButtonStyle style, bool disabled,
                      std::function<void(gui::App&)> click) {
  auto b = ui::rect_button(gui::SharedString(id), std::nullopt, label, style);
  // Returning here skips both the click handler and tab_stop, so `click` is dropped and a disabled
  // button is not made a tab stop. Anything added for every button has to go above this line.
  if (disabled) {
    b.opacity(0.5f);
    return b;
  }
  b.on_click([click = std::move(click)](const gui::ClickEvent&, gui::Window&, gui::App& app) { click(app); });
  return ui::tab_stop(std::move(b));
}

// Wall-clock time in milliseconds since the clock's epoch, the base for the ages in the usage
// list. A clock set to before the epoch would give a negative count, which becomes 0.
std::int64_t now_ms() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return ms < 0 ? 0 : ms;
}

// Draws the provider choice with its description. It reads page.status without a check, so render
// calls it only once a status has arrived and current_provider gave a value. `current` may be a
// choice still being sent, so the selected pill and the description can be ahead of the stored
// setting.
AnyElement provider_row(const WritingSettings& page, WritingProvider current, Weak weak, gui::App& app) {
  const api::WritingStatus& status = *page.status;
  std::vector<settings::Option<WritingProvider>> options;
  for (WritingProvider p : kProviders) {
    // The agent is offered only by a host that reports one.
    if (p == WritingProvider::Agent && !status.agent) continue;
    options.push_back({p, std::string(writing::provider_option(p))});
  }
  auto pills = settings::option_group<WritingProvider>(
      app, "writing-provider", options, current, [weak](bool was_current, WritingProvider p, gui::Window& w, gui::App& app) {
        // The handler outlives this render, so it holds the page weakly and reaches it through
        // update instead of keeping a reference to it.
        weak.update(app, [&](WritingSettings& me, Ctx& c) {
          // The order matters: the field being typed in has to be saved and unfocused while its
          // section is still the one shown, before choose_provider switches to another. A click on
          // the selected pill leaves the focus and the typed text alone.
          if (!was_current) me.leave_hidden_field(p, w, c);
          me.choose_provider(p, was_current, c);
        });
      });
  // The four pills take most of the card's width: beside them the description would wrap a word a
  // line, so they sit under the texts, kept at the right.
  auto under = gui::div().flex().flex_col().gap(zpx(3));
  if (page.save_error) under.child(gui::div().id("writing-save-error").child(settings::error_line(*page.save_error)));
  under.child(gui::div().id("writing-provider-pills").flex().flex_row().justify_end().mt(zpx(8)).child(std::move(pills)));
  return settings::setting_row("Provider", std::string(writing::provider_description(current)), AnyElement(std::move(under)),
                               std::nullopt, true);
}

// The agent's seat and model. Two seat values are in play: `choice`, the effective seat, decides
// the fallback label, the logo and the model hint, while the optional stored agent_seat decides
// which menu entry is checked.
AnyElement agent_section(const WritingSettings& page, Weak weak, gui::App& cx) {
  const api::WritingStatus& status = *page.status;
  const std::string choice = writing::effective_seat(status);
  const std::vector<writing::SeatChoice> choices = writing::seat_choices(status);
  std::string label = writing::seat_label(choice);
  // A stored seat takes the label its menu entry has, so the trigger and the menu read the same.
  // With no stored seat, or one that is no longer among the choices, the label made from the
  // effective seat stays.
  if (status.settings.agent_seat)
    for (const writing::SeatChoice& c : choices)
      if (c.value == *status.settings.agent_seat) label = c.label;
  // The warning needs a host that reports an agent and says it is unavailable. When no agent is
  // reported at all, the general text is shown, and the first test keeps status.agent from being
  // read while empty.
  std::string description =
      status.agent && !status.agent->available
          ? writing::seat_label(choice) + " was not found on this host. Install it and sign in, or pick another provider."
          : "The official CLI, unmodified, run once per request with no tools, started like your agents (seats or its "
            "own command). corvex never reads, stores or forwards its login.";
  // The logo goes by the part before the first colon: "a:b" gives "a". Without a colon, find
  // returns npos and substr keeps the whole value.
  std::string tool = choice.substr(0, choice.find(':'));
  auto trigger = ui::labelled_dropdown_trigger("writing-agent", ui::tool_logo(tool, 14 * ui::zoom()), label)
                     .text_size(zpx(12));
  std::optional<std::string> current = status.settings.agent_seat;
  // The factory builds the entries after this function has returned, so it captures the choices,
  // the current seat and the weak page by value. Capturing them by reference would leave it with
  // dead locals.
  auto menu = kit::dropdown_menu(cx, "writing-agent", std::move(trigger), menu::factory([choices, current, weak](gui::Window&, gui::App&) {
                                   return WritingSettings::seat_menu_items(choices, current, weak);
                                 }));
  std::vector<AnyElement> rows;
  rows.push_back(settings::setting_row("Agent", description, std::move(menu), false));
  // The last argument is true for the setting_row that closes a card and false for one with
  // another row below it. Keep to that when adding or reordering rows.
  rows.push_back(settings::setting_row("Model",
                                       writing::is_claude_seat(choice)
                                           ? "Empty: haiku, the lightest on your plan\xE2\x80\x99s limits. Or sonnet, opus, a full model name"
                                           : "Empty: the CLI\xE2\x80\x99s default model",
                                       page.field_input("agentModel"), true));
  return settings::group("Agent",
                         "Uses your own subscription for your own requests: it runs only when you ask (/ai, Ctrl+J)",
                         false, std::nullopt, settings::card(std::move(rows)));
}

// The key field with its Save and Remove buttons and any error under them. The stored key itself
// is not available here: the status gives only whether one is configured and an optional hint.
// `provider`, the text form of the key provider, indexes the page's inputs and errors and makes
// the element ids unique.
AnyElement key_row(const WritingSettings& page, const writing::KeyProvider& k, Weak weak, gui::App& cx) {
  const auto& p = ui::pal();
  const std::string provider(k.key);
  std::optional<api::WritingKey> state = writing::key_state(*page.status, k.provider);
  const bool configured = state && state->configured;
  std::string description =
      configured ? "Saved on this host (" + state->hint.value_or("") +
                       "), readable only by its user. It is never shown again or sent to the panel."
                 : "Your own key from " + std::string(k.key_page) + ". Requests are billed to it, not to a subscription.";
  const auto error = page.key_errors.find(provider);
  const bool failed = error != page.key_errors.end();
  // at() throws for a provider without an input, so key_inputs must hold this entry before the row
  // is drawn.
  const auto& input = page.key_inputs.at(provider).input;
  // Trimmed first, so a field holding only spaces counts as empty and keeps Save disabled.
  const bool empty = unicode_text::trim(input.read(cx).text()).empty();
  // True while a key of either provider is being sent, because the page has a single saving_key.
  // Both buttons are then disabled, but the "Saving" label appears only in the row whose provider
  // matches. With "openai" being sent, the Anthropic row shows a dimmed "Save".
  const bool saving = page.saving_key.has_value();

  auto control = gui::div().flex().flex_col().items_end().max_w(gui::relative(1)).gap(zpx(6));
  control.child(gui::div()
                    .id(gui::SharedString("key-" + provider))
                    .w(zpx(224))
                    .max_w(gui::relative(1))  // a narrow card's field gives way
                    .h(zpx(32))
                    .flex()
                    .items_center()
                    .rounded(zpx(8))
                    .border_1()
                    .border_color(failed ? p.danger : p.line)
                    .bg(p.panel)
                    .px_(rems(0.25f))
                    .text_size(zpx(12))
                    .child(gui::div().flex_1().min_w(gui::px(0)).child(gui::AnyView(input))));
  auto buttons = gui::div().flex().flex_row().gap(zpx(6));
  buttons.child(key_button("save-key-" + provider, saving && *page.saving_key == provider ? "Saving\xE2\x80\xA6" : "Save",
                           ui::ButtonStyle::Outlined, empty || saving, [weak, provider](gui::App& app) {
                             weak.update(app, [&](WritingSettings& me, Ctx& c) { me.save_key(provider, c); });
                           }));
  // Remove exists only for a stored key and sends no key at all, which is how send_key tells
  // removal from storing. It doesn't depend on the input, so it works with an empty field.
  if (configured)
    buttons.child(key_button("remove-key-" + provider, "Remove", ui::ButtonStyle::Ghost, saving, [weak, provider](gui::App& app) {
      weak.update(app, [&](WritingSettings& me, Ctx& c) { me.send_key(provider, std::nullopt, c); });
    }));
  control.child(std::move(buttons));
  if (failed) control.child(gui::div().id(gui::SharedString("key-error-" + provider)).child(settings::error_line(error->second)));
  return settings::setting_row("API key", description, AnyElement(std::move(control)), false);
}

// Shared by the two providers that take a key. The result of key_provider is dereferenced
// unchecked, so `provider` must be one it knows; render passes only Anthropic and Openai.
AnyElement api_section(const WritingSettings& page, WritingProvider provider, Weak weak, gui::App& cx) {
  const writing::KeyProvider& k = *writing::key_provider(provider);
  const bool anthropic = provider == WritingProvider::Anthropic;
  std::vector<AnyElement> rows;
  rows.push_back(key_row(page, k, weak, cx));
  rows.push_back(settings::setting_row(
      "Model",
      anthropic ? "claude-haiku-5-5 is the cheap default; any Claude model id works, at its price"
                : "gpt-6-luna is the cheap default; any OpenAI chat model id works, at its price",
      page.field_input(anthropic ? "anthropicModel" : "openaiModel"), false));
  // Both API sections use the same field key for the cap, so it is one setting and one input
  // whichever of the two is shown, unlike the model above, which has a field for each provider.
  rows.push_back(settings::setting_row(
      "Monthly cap", "In US dollars, for the API providers together. Past it, /ai stops until next month or until you raise it",
      page.field_input(std::string(writing::kCapField)), true));
  return settings::group(anthropic ? "Anthropic" : "OpenAI",
                         anthropic ? "Claude Haiku 5.5 by default: about US$ 0.0003 for a paragraph rewritten"
                                   : "GPT-6 Luna by default (US$ 0.10 in, US$ 0.50 out per million tokens): about US$ "
                                     "0.0003 for a paragraph rewritten",
                         false, std::nullopt, settings::card(std::move(rows)));
}

AnyElement ollama_section(const WritingSettings& page) {
  std::vector<AnyElement> rows;
  rows.push_back(settings::setting_row("Model", "e.g. qwen3.5", page.field_input("ollamaModel"), false));
  rows.push_back(settings::setting_row("Address", "Where Ollama listens", page.field_input("ollamaUrl"), true));
  return settings::group("Ollama", "A model you pulled with ollama pull, served by Ollama on this host", false,
                         std::nullopt, settings::card(std::move(rows)));
}

// This month's spending against the cap, then the recent requests. render adds it under every
// provider's section, so it also shows while the agent or Ollama is selected.
AnyElement usage_section(const api::WritingStatus& status) {
  const auto& p = ui::pal();
  const api::WritingUsage& usage = status.usage;
  const double cap = status.settings.monthly_cap_usd;
  const double fraction = writing::fill_fraction(usage.spent_usd, cap);
  gui::Hsla color = p.accent;
  switch (writing::spend_level(fraction)) {
    case writing::SpendLevel::Over: color = p.danger; break;
    case writing::SpendLevel::Warning: color = p.warning; break;
    case writing::SpendLevel::Normal: break;
  }
  // The fill is the track's 160 times the fraction: 0.25 gives 40. Nothing here limits the
  // fraction, so the fill stays inside the track only as far as fill_fraction keeps it between 0
  // and 1. Change both widths together.
  auto bar = gui::div()
                 .id("writing-spend")
                 .w(zpx(160))
                 .h(zpx(6))
                 .rounded(gui::px(9999))
                 .bg(p.line)
                 .child(gui::div().id("writing-spend-fill").h_full().w(zpx(160 * static_cast<float>(fraction)))
                            .rounded(gui::px(9999)).bg(color));
  std::vector<AnyElement> rows;
  rows.push_back(settings::setting_row(writing::usage_title(usage.spent_usd, cap), writing::usage_requests(usage.requests),
                                       AnyElement(std::move(bar)), false));
  if (usage.recent.empty()) {
    rows.push_back(gui::div().id("writing-usage-empty").py(rems(0.75f)).text_size(zpx(12)).text_color(p.fg_faint)
                       .child("No requests yet this month."));
  } else {
    auto list = gui::div().id("writing-usage").flex().flex_col().gap(zpx(6)).py(rems(0.75f));
    // Read once before the loop, so all rows measure their age from the same moment.
    const std::int64_t now = now_ms();
    for (const api::WritingUsageEntry& entry : usage.recent) list.child(usage_row(entry, now));
    rows.push_back(std::move(list));
  }
  return settings::group("Usage", writing::usage_description(usage.month), false, std::nullopt,
                         settings::card(std::move(rows)));
}

}  // namespace

// `key` must already be in field_inputs, since at() throws otherwise. A failed field is marked
// twice, by the danger border and by the message below, and both follow from one lookup in
// field_errors.
AnyElement WritingSettings::field_input(const std::string& key) const {
  const auto& p = ui::pal();
  const auto error = field_errors.find(key);
  const bool failed = error != field_errors.end();
  auto column = gui::div().flex().flex_col().items_end().max_w(gui::relative(1)).gap(zpx(4));
  column.child(gui::div()
                   .id(gui::SharedString("writing-field-" + key))
                   .w(zpx(writing::field_width(key)))
                   .max_w(gui::relative(1))
                   .h(zpx(32))
                   .flex()
                   .items_center()
                   .rounded(zpx(8))
                   .border_1()
                   .border_color(failed ? p.danger : p.line)
                   .bg(p.panel)
                   .px_(rems(0.25f))
                   .text_size(zpx(12))
                   .child(gui::div().flex_1().min_w(gui::px(0)).child(gui::AnyView(field_inputs.at(key).input))));
  if (failed) column.child(gui::div().id(gui::SharedString("writing-error-" + key)).child(settings::error_line(error->second.message)));
  return column;
}

// Age and action have fixed widths and the cost a minimum one, so the columns line up from row to
// row. The model takes what is left and is cut off when too long. Counts of 12 and 34 read "12 in
// · 34 out".
AnyElement usage_row(const api::WritingUsageEntry& entry, std::int64_t now) {
  const auto& p = ui::pal();
  const std::string tokens =
      writing::group_thousands(entry.input_tokens) + " in \xC2\xB7 " + writing::group_thousands(entry.output_tokens) + " out";
  return gui::div()
      .flex()
      .flex_row()
      .items_center()
      .gap(zpx(6))
      .text_size(zpx(12))
      .text_color(p.fg_subtle)
      .child(gui::div().w(zpx(64)).flex_none().child(relative_time::short_age(writing::whole_ms(entry.at), now)))
      .child(gui::div().w(zpx(80)).flex_none().truncate().child(gui::SharedString(entry.action)))
      .child(gui::div().flex_1().min_w_0().truncate().child(gui::SharedString(entry.model)))
      .child(gui::div().flex_none().child(tokens))
      .child(gui::div().min_w(zpx(64)).flex_none().flex().justify_end().child(
          api::billing_label(writing::entry_billing(entry.provider), entry.cost_usd)));
}

AnyElement WritingSettings::render(gui::Window& window, Ctx& cx) {
  // Has to come first: the sections below look inputs up with at() and read their text, so the
  // inputs must be brought up to date before anything is drawn.
  sync(window, cx);
  Weak weak = cx.weak_entity();
  const std::optional<WritingProvider> current = current_provider();
  // A load error wins over everything else, then the loading row stands in until both a status and
  // a provider are known. Only the last case may dereference them.
  AnyElement row = load_error ? settings::setting_row("Not loaded", *load_error, std::nullopt, true)
                   : !status || !current
                       ? settings::loading_row("writing-provider", 380 * ui::zoom(), 30 * ui::zoom(), true)
                       : provider_row(*this, *current, weak, cx.app());
  std::vector<AnyElement> model_rows;
  model_rows.push_back(std::move(row));
  auto page = gui::div().id("writing-settings").flex().flex_col();
  page.child(settings::group("Model",
                             "What /ai and Ctrl+J in documents, issues and comments write with. It helps you write; it "
                             "does not run agents",
                             true, std::nullopt, settings::card(std::move(model_rows))));
  if (status && current) {
    // There is no default case, so a compiler that warns about unhandled enum values can point
    // here when a provider is added.
    switch (*current) {
      case WritingProvider::Agent: page.child(agent_section(*this, weak, cx.app())); break;
      case WritingProvider::Anthropic:
      case WritingProvider::Openai: page.child(api_section(*this, *current, weak, cx.app())); break;
      case WritingProvider::Ollama: page.child(ollama_section(*this)); break;
    }
    page.child(usage_section(*status));
  }
  return page;
}

}  // namespace writing_settings
