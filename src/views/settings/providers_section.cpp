/*
 * Draws one agent tool's row from its reported status and handles the clicks on it. The status
 * decides which chips and buttons appear; a click on the header opens or closes a details block,
 * tracked on the page by tool name. The buttons sit inside that clickable header, so each stops
 * its click from travelling on. Signing in asks the hub for a terminal and then requests the page
 * that shows it. Handlers keep a weak page handle and their own copies of strings, because they
 * run after the drawing is over.
 */
#include "views/settings/providers_section.h"

#include "gui/window.h"
#include "kit/root.h"
#include "state/changes.h"
#include "state/pages.h"
#include "views/chat/pick.h"
#include "views/settings/app_settings_page.h"
#include "views/ui/buttons.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"

namespace app_settings {

using gui::AnyElement;
using gui::rems;
using ui::zpx;
using Weak = gui::WeakEntity<AppSettingsPage>;

namespace {

// A dot and a short text: "on" a filled indigo dot, "off" a faint ring, anything else a warning ring.
AnyElement state_chip(const std::string& kind, const std::string& text, const std::string& id) {
  const auto& p = ui::pal();
  auto dot = gui::div().w(zpx(6)).h(zpx(6)).flex_none().rounded(gui::px(9999));
  if (kind == "on") dot.bg(gui::rgb(0x5e6ad2));
  else dot.border_1().border_color(kind == "off" ? p.fg_faint : p.warning);
  // The zero minimum widths let the chip shrink below its text's natural width; without them the
  // flex layout would not let a long account name be cut short.
  return gui::div()
      .id(gui::SharedString(id))
      .flex()
      .flex_row()
      .items_center()
      .gap(zpx(6))
      .min_w(gui::px(0))
      .text_size(zpx(12))
      .text_color(p.fg_subtle)
      .child(std::move(dot))
      .child(gui::div().min_w(gui::px(0)).truncate().child(gui::SharedString(text)));
}

// The fixed label width lines up the values of all the detail rows; a long value is cut rather
// than wrapped.
AnyElement detail_row(const std::string& label, const std::string& value) {
  const auto& p = ui::pal();
  return gui::div()
      .flex()
      .flex_row()
      .gap(rems(1))
      .child(gui::div().w(zpx(96)).flex_none().text_color(p.fg_subtle).child(gui::SharedString(label)))
      .child(gui::div().flex_1().min_w(gui::px(0)).truncate().text_color(p.fg_muted).child(gui::SharedString(value)));
}

}  // namespace

// With hooks and seats but no resume this reads "✓ Status through hooks   ✗ Resume   ✓ Accounts
// through seats".
std::string provider_gets_line(const api::ProviderStatus& pr) {
  auto mark = [](bool on) { return std::string(on ? "\u2713" : "\u2717"); };
  return mark(pr.hooks) + " Status through hooks   " + mark(pr.resume) + " Resume   " + mark(pr.seats) + " Accounts through seats";
}

// The input kinds "free" and "none" win over the model list, which is then ignored. For any other
// kind the labels are joined, two models giving "A, B", and an empty list gives empty text.
std::string provider_models_text(const api::ProviderStatus& pr) {
  if (pr.model_input == "free") return "Any model the CLI takes, typed in the composer";
  if (pr.model_input == "none") return "None to pick (set in its own config)";
  std::string out;
  for (const api::AgentModelOption& m : pr.models) out += (out.empty() ? "" : ", ") + m.label;
  return out;
}

// Labels joined in the given order, with the comma put before each one but the first. No efforts
// give empty text, and provider_row then leaves the row out.
std::string provider_efforts_text(const api::ProviderStatus& pr) {
  std::string out;
  for (std::size_t i = 0; i < pr.efforts.size(); ++i) out += (i ? ", " : "") + chat::effort_label(pr.efforts[i]);
  return out;
}

// The element ids are built from the tool name, so it must be unique among the rows on the page.
// The details block is drawn when the page's expanded_provider equals that name.
AnyElement provider_row(const AppSettingsPage& page, const api::ProviderStatus& pr, bool seats_launcher, bool last, Weak weak) {
  const auto& p = ui::pal();
  // A known path is what counts as installed. Without one the sign-in state is not shown, whatever
  // the status says of it.
  const bool installed = pr.path.has_value();
  const std::string& tool = pr.tool;

  // The chips take the free width; in a row too narrow to leave them a readable width they go
  // under the name, and the buttons under them, rather than past the card's edge.
  auto chips = gui::div().flex_1().min_w(zpx(96)).flex().flex_row().flex_wrap().items_center().gap_x(rems(1)).gap_y(rems(0.25f));
  chips.child(state_chip(installed ? "on" : "off", installed ? "Installed" : "Not installed", "provider-state-" + tool));
  if (installed) {
    if (pr.sign_in == "signed-out") chips.child(state_chip("off", "Signed out", "provider-sign-state-" + tool));
    else if (pr.sign_in == "signed-in")
      chips.child(state_chip("on", pr.account ? "Signed in \u00b7 " + *pr.account : "Signed in", "provider-sign-state-" + tool));
    else chips.child(state_chip("unknown", "Unknown (the CLI can't tell)", "provider-sign-state-" + tool));
  }

  // The auto margin takes the free space on its left, so the buttons stay at the right edge even
  // when they wrap onto a line of their own.
  auto buttons = gui::div().flex_none().ml(gui::auto_length()).flex().flex_row().items_center().gap(rems(0.5f));
  // Shows at most one of two buttons. A missing tool with an install command gets Copy install. An
  // installed one gets Sign in if it is not known to be signed in and has a login command, unless
  // seats_launcher is set and the tool supports seats. So "unknown" with a login command still
  // offers Sign in.
  if (!installed && pr.install) {
    buttons.child(ui::tab_stop(ui::rect_button(gui::SharedString("provider-copy-" + tool), "copy", "Copy install", ui::ButtonStyle::Outlined)
                      .on_click([command = *pr.install](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
                        // Otherwise the click would reach the header too and toggle the details.
                        w.stop_propagation();
                        app.platform().write_to_clipboard(command);
                      })));
  } else if (installed && pr.sign_in != "signed-in" && pr.login && !(seats_launcher && pr.seats)) {
    buttons.child(ui::tab_stop(ui::rect_button(gui::SharedString("provider-sign-in-" + tool), std::nullopt, "Sign in", ui::ButtonStyle::Outlined)
                      .on_click([weak, tool](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
                        w.stop_propagation();
                        weak.update(app, [&](AppSettingsPage& pg, gui::Context<AppSettingsPage>& c) { pg.sign_in_provider(tool, c); });
                      })));
  }
  // Independent of the choice above: a missing tool can show Copy install and Docs together, and
  // an installed one in state "unknown" Sign in and Docs. A tool known to be signed in or out gets
  // no Docs button.
  if (pr.docs && (!installed || pr.sign_in == "unknown"))
    buttons.child(ui::tab_stop(ui::rect_button(gui::SharedString("provider-docs-" + tool), std::nullopt, "Docs", ui::ButtonStyle::Ghost)
                      .on_click([url = *pr.docs](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
                        w.stop_propagation();
                        app.platform().open_url(url);
                      })));

  auto name = gui::div()
                  .w(zpx(150))
                  .flex_none()
                  .flex()
                  .flex_row()
                  .items_center()
                  .gap(rems(0.5f))
                  .child(ui::tool_logo(tool, 14 * ui::zoom()))
                  .child(gui::div()
                             .min_w(gui::px(0))
                             .truncate()
                             .text_size(zpx(13))
                             .font_weight(gui::FontWeight::Medium)
                             .text_color(p.fg)
                             .child(gui::SharedString(pr.name)));
  // The header wraps instead of overflowing, and its height is a minimum so that wrapped lines can
  // make it taller.
  auto header = gui::div()
                    .id(gui::SharedString("provider-" + tool))
                    .min_h(zpx(56))
                    .py(rems(0.75f))
                    .flex()
                    .flex_row()
                    .flex_wrap()
                    .items_center()
                    .gap_x(rems(1))
                    .gap_y(rems(0.5f))
                    .cursor_pointer()
                    .on_click([weak, tool](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                      weak.update(app, [&](AppSettingsPage& pg, gui::Context<AppSettingsPage>& c) { pg.toggle_provider(tool, c); });
                    })
                    .child(std::move(name))
                    .child(std::move(chips))
                    .child(std::move(buttons));

  // The details are added to this outer row, not to the header, so a click in them does not close
  // them.
  auto row = gui::div().id(gui::SharedString("provider-row-" + tool)).flex().flex_col().child(std::move(header));
  if (!last) row.border_b(gui::px(1)).border_color(ui::with_alpha(p.line, 0.6f));
  if (page.expanded_provider == tool) {
    auto details = gui::div()
                       .id(gui::SharedString("provider-" + tool + "-details"))
                       .flex()
                       .flex_col()
                       .gap(rems(0.5f))
                       .py(rems(0.75f))
                       .px_(rems(1))
                       .mb(rems(1))
                       .rounded(zpx(8))
                       .bg(p.panel)
                       .text_size(zpx(12));
    // A reported version comes first, even with no path. Without one, the text tells an installed
    // tool that gave no version from one that is absent.
    details.child(detail_row("Version", pr.version ? *pr.version : installed ? "It did not say" : "Not installed"));
    details.child(detail_row("Binary", pr.path.value_or("\u2014")));
    details.child(detail_row("corvex gets", provider_gets_line(pr)));
    details.child(detail_row("Models", provider_models_text(pr)));
    if (!pr.efforts.empty()) details.child(detail_row("Effort", provider_efforts_text(pr)));
    if (pr.install) details.child(detail_row("Install", *pr.install));
    if (pr.login) details.child(detail_row("Sign in", *pr.login));
    row.child(std::move(details));
  }
  return row;
}

// One name is stored, so at most one row is open. With A open, a click on B closes A and opens B;
// a second click on B closes it.
void AppSettingsPage::toggle_provider(const std::string& tool, gui::Context<AppSettingsPage>& cx) {
  if (expanded_provider == tool) expanded_provider.reset();
  else expanded_provider = tool;
  cx.notify();
}

void AppSettingsPage::sign_in_provider(const std::string& tool, gui::Context<AppSettingsPage>& cx) {
  // No busy state: the button keeps its look while the hub opens the terminal.
  run([api = api, tool] { return api.post_provider_sign_in(tool); },
      [](AppSettingsPage& me, api::Result<api::FreeTerminal> r, gui::Context<AppSettingsPage>& c) {
        gui::App& app = c.app();
        if (!app.window(me.window)) return;  // the window is gone: the answer is dropped
        // On failure the user sees the message and stays on this page: no terminal change is
        // announced and no page is requested.
        if (!r) {
          me.notify_failure(r.error().message, app);
          return;
        }
        // Views listing terminals reload now rather than on the hub's event.
        changes::bump(changes::ChangeTopic::Terminals);
        // Nothing is opened here. The event names the new terminal by the id from the answer, and
        // whoever listens to the page does the switch.
        c.emit(app::PageRequest(app::page_request::Open{state::page::FreeTerminal{r->id}}));
      },
      cx);
}

}  // namespace app_settings
