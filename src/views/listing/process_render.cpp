// The processes kind of the listing page: grouped by space or by kind, each row with its cells,
// buttons and context menu. Stops, starts and restarts go to the root as running actions, which
// the sidebar's running section confirms and sends.
#include "views/listing/process_render.h"

#include <ctime>
#include <unordered_map>

#include "api/client.h"
#include "remote/connection.h"

#include "kit/menu.h"
#include "kit/scrollbar.h"
#include "state/agent_status.h"
#include "state/relative_time.h"
#include "views/dialogs/dialogs.h"
#include "views/listing/table.h"
#include "views/menu/menu.h"
#include "views/ui/buttons.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"
#include "views/ui/location_chips.h"
#include "views/ui/page_header.h"
#include "views/ui/placeholders.h"
#include "views/ui/segmented.h"

namespace listing {

namespace {

using gui::px;
using gui::rems;
using process_rows::ProcessKind;
using process_rows::ProcessRow;
using process_rows::RunStatus;
using ui::zpx;
using Weak = gui::WeakEntity<ListingPage>;

// The least width of the Name column: a process's name takes up to 60 % of it.
constexpr float kNameMinWidth = 240;

// The handlers built below hold a weak handle, so a menu or a button does not keep the page alive.
// The event goes out through the page's own context, which is where `emit` lives.
void request(const Weak& page, gui::App& cx, app::PageRequest r) {
  page.update(cx, [&](ListingPage&, gui::Context<ListingPage>& c) { c.emit(std::move(r)); });
}

// Plain http, with the host the running feed gave. The browser, the clipboard and the port
// tooltips share this form.
std::string address(const std::string& host, std::uint16_t port) { return "http://" + host + ":" + std::to_string(port); }

std::string lower(std::string_view s) {
  std::string out(s);
  // `std::tolower` takes a value in the range of unsigned char. Without the inner cast a byte
  // above 127, as in UTF-8 text, could arrive negative, which is undefined behaviour.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Looks the row's agent up among the conversations shown. The result is empty both for a row
// without an agent and for one whose agent is not in those records, so callers that need to tell
// them apart test `agent_id` first. It is a linear search, run for each row while sorting.
std::optional<std::string> started_by(const ListingPage& page, const ProcessRow& r) {
  if (!r.agent_id) return std::nullopt;
  for (const auto& c : page.feeds().conversations)
    if (c.id == *r.agent_id) return display_title(c);
  return std::nullopt;
}

// Turns a row's identity into what a running action carries. `action` matters for containers
// alone: a process or a build yields a stop whatever word is passed. A container's target carries
// the word itself, "start", "restart" or "stop".
std::optional<sidebar::running::StopTarget> action_of(const ProcessRow& r, const std::string& action) {
  using namespace sidebar::running;
  if (const auto* p = std::get_if<process_rows::ProcessId>(&r.identity)) return StopTarget(ProcessStop{r.name, p->pid});
  if (const auto* b = std::get_if<process_rows::BuildId>(&r.identity))
    return StopTarget(BuildStop{r.name, b->pid, b->processes, b->queued, b->id});
  if (const auto* c = std::get_if<process_rows::ContainerId>(&r.identity)) return StopTarget(ContainerAction{c->id, r.name, action});
  return std::nullopt;
}

// Label and value pairs in the order shown. The clipboard text and the details dialog are both
// made from this one list, so they cannot disagree.
std::vector<std::pair<std::string, std::string>> details(const ListingPage& page, const ProcessRow& r, std::int64_t now) {
  // For values that may be missing: an empty one reads as a dash rather than as a label with
  // nothing after it.
  auto dash = [](std::string s) { return s.empty() ? std::string("\u2014") : s; };
  bool container = r.kind == ProcessKind::Containers;
  std::string ports;
  // The separator goes before each port but the first: ports 3000 and 8080 give "host:3000,
  // host:8080".
  for (auto port : r.ports) ports += (ports.empty() ? "" : ", ") + page.running.host + ":" + std::to_string(port);
  std::string id;
  // Containers are known by their id text, processes and builds by their pid. The label beside it
  // below, "ID" or "PID", goes by the row's kind instead, so kind and identity have to agree.
  if (const auto* c = std::get_if<process_rows::ContainerId>(&r.identity)) id = c->id;
  else if (const auto* p = std::get_if<process_rows::ProcessId>(&r.identity)) id = std::to_string(p->pid);
  else if (const auto* b = std::get_if<process_rows::BuildId>(&r.identity)) id = std::to_string(b->pid);
  // Some labels depend on the row. A container's `command` field is shown as its image, and the
  // age in the last pair is labelled "Queued" while the row waits and "Started" otherwise.
  return {{"Kind", std::string(process_rows::singular_label(r.kind))},
          {"State", r.state},
          {"Ports", dash(ports)},
          {container ? "ID" : "PID", id},
          {container ? "Image" : "Command", r.command},
          {"Folder", dash(r.folder.value_or(""))},
          {"Space", r.top_label},
          {"Branch", dash(r.branch.value_or(""))},
          {"Started by", dash(started_by(page, r).value_or(""))},
          {"CPU", dash(process_rows::cpu_text(r.cpu))},
          {"Memory", dash(process_rows::memory_text(r.memory))},
          {r.status == RunStatus::Queued ? "Queued" : "Started", r.time ? relative_time::short_age(*r.time, now) : "\u2014"}};
}

// The name on the first line, then "label: value" lines. The line break goes before each pair, so
// the text does not end in one.
std::string details_text(const ProcessRow& r, const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string out = r.name;
  for (const auto& [label, value] : pairs) out += "\n" + label + ": " + value;
  return out;
}

// Builds the menu from the row as it is now. The handlers run later, when the page's process list
// may have been replaced, so they capture copies of strings, requests and targets and no reference
// to `r` or `page`.
std::vector<menu::MenuEntry> menu_entries(const ListingPage& page, const Weak& weak, const ProcessRow& r, std::int64_t now) {
  std::vector<menu::MenuEntry> out;
  // Wraps a handler that has no use for the click event into a menu entry, so the entries below
  // need only a label, an icon and an action.
  auto item = [&](std::string label, std::string_view icon, std::function<void(gui::Window&, gui::App&)> f) {
    out.push_back(menu::MenuEntry::item(gui::SharedString(std::move(label)))
                      .with_icon(menu::icon::Named{icon})
                      .click([f = std::move(f)](const gui::ClickEvent&, gui::Window& w, gui::App& cx) { f(w, cx); }));
  };
  const std::string host = page.running.host;
  for (auto port : r.ports) {
    std::string url = address(host, port);
    item("Open " + host + ":" + std::to_string(port) + " in browser", "open",
         [url](gui::Window&, gui::App& cx) { cx.platform().open_url(url); });
  }
  // One entry whatever the number of ports: it copies the address of the first. With 3000 and 8080
  // listed, 3000's is copied.
  if (!r.ports.empty()) {
    std::string url = address(host, r.ports.front());
    item("Copy address", "copy", [url](gui::Window&, gui::App& cx) { cx.platform().write_to_clipboard(url); });
  }
  std::string space = r.space_id;
  // The entry is there for any row with an agent. When the agent's conversation is not among the
  // records shown, the label merely lacks the title and the request still carries the agent's id.
  if (r.agent_id) {
    auto title = started_by(page, r);
    app::page_request::Reveal reveal{space, std::nullopt, std::nullopt, r.agent_id};
    item(title ? "Open agent \u00b7 " + *title : std::string("Open agent"), "bot",
         [weak, reveal](gui::Window&, gui::App& cx) { request(weak, cx, reveal); });
  }
  bool container = r.kind == ProcessKind::Containers;
  std::string command = r.command;
  item(container ? "Copy image" : "Copy command", "copy", [command](gui::Window&, gui::App& cx) { cx.platform().write_to_clipboard(command); });
  // Made once and captured by both entries below. The age in it is the one at the time the row was
  // drawn, not at the click.
  auto pairs = details(page, r, now);
  std::string text = details_text(r, pairs);
  item("Copy details", "copy", [text](gui::Window&, gui::App& cx) { cx.platform().write_to_clipboard(text); });
  std::string name = r.name;
  // The rows are built at the click because the dialog consumes them, while the entry may be
  // clicked again. The plain text goes along with them.
  item("Show details", "document", [name, pairs, text](gui::Window& w, gui::App& cx) {
    std::vector<dialogs::DetailRow> rows;
    for (const auto& [label, value] : pairs) rows.push_back({gui::SharedString(label), gui::SharedString(value)});
    dialogs::show_details(w, cx, gui::SharedString(name), std::move(rows), gui::SharedString(text));
  });
  // The same request as the agent's but with the agent left empty, so it names the space alone.
  app::page_request::Reveal open_space{space, std::nullopt, std::nullopt, std::nullopt};
  item("Open space", "space", [weak, open_space](gui::Window&, gui::App& cx) { request(weak, cx, open_space); });
  // Added on the same condition under which at least one action follows, so the menu does not end
  // in a separator.
  if (container || r.can_stop) out.push_back(menu::MenuEntry::sep());
  if (container) {
    // The word sent with the request. It hangs on `r.active`, as the label and the icon do, so the
    // three have to change together.
    std::string word = r.active ? "restart" : "start";
    auto target = action_of(r, word);
    item(r.active ? "Restart container" : "Start container", r.active ? "restart" : "play",
         [weak, target](gui::Window&, gui::App& cx) { request(weak, cx, app::page_request::StopRunning{*target}); });
  }
  // Independent of the block above: a container that can be stopped gets both its start or restart
  // entry and this one.
  if (r.can_stop) {
    auto target = action_of(r, "stop");
    item("Stop " + lower(process_rows::singular_label(r.kind)), "stop",
         [weak, target](gui::Window&, gui::App& cx) { request(weak, cx, app::page_request::StopRunning{*target}); });
  }
  return out;
}

// A one-line cell text. The zero minimum width lets it shrink below its natural width inside a
// flex row, and without that the truncation would not take effect.
gui::AnyElement text(std::string s, float size, gui::Hsla colour) {
  return gui::AnyElement(gui::div().min_w_0().truncate().text_size(zpx(size)).text_color(colour).child(gui::SharedString(std::move(s))));
}

// Builds the cells in exactly the order of `process_columns`: `col++` takes the next column for
// each, so a cell added, dropped or moved here needs the same change there. The index also names
// the sort column, which `render_processes` passes to `sort_key`.
gui::AnyElement process_row(const ListingPage& page, const Weak& weak, const ProcessRow& r, const std::vector<ListingColumn>& columns,
                            std::int64_t now, gui::App& cx) {
  const auto& p = ui::pal();
  // The hue is written in degrees and divided by 360 because `hsla` takes it as a fraction of the
  // circle: 47.7 becomes about 0.13.
  static const gui::Hsla amber = gui::hsla(47.7f / 360.f, 1.0f, 0.471f, 1.0f);
  std::vector<gui::AnyElement> cells;
  std::size_t col = 0;
  // Amber stands for work in progress: a running build, or any kind of row in transition. Other
  // running rows take the done colour, and what is left, queued rows included, is faint.
  gui::Hsla dot = r.status == RunStatus::Running ? (r.kind == ProcessKind::Builds ? amber : p.done)
                  : r.status == RunStatus::Transitional ? amber
                  : r.status == RunStatus::Unhealthy ? p.danger
                                                     : p.fg_faint;
  // The dot is 8 wide in a box of 14. The box carries the tooltip, so the pointer has a larger
  // target than the dot.
  cells.push_back(cell_box(columns[col++], gui::AnyElement(gui::div().id(gui::SharedString("process-status-" + r.key)).size(zpx(14)).flex()
                                                               .items_center().justify_center().tooltip_text(gui::SharedString(r.state))
                                                               .child(gui::div().size(zpx(8)).rounded(px(9999)).bg(dot)))));
  // The name is held to its share and does not shrink, the command takes what remains. Both may be
  // cut, so the tooltip carries the full command.
  auto name = gui::div().id(gui::SharedString("process-name-" + r.key)).flex().flex_row().items_baseline().gap(rems(0.5f)).w_full().min_w_0()
                  .overflow_hidden().tooltip_text(gui::SharedString(r.command))
                  .child(gui::div().flex_none().max_w(gui::relative(0.6f)).truncate().text_size(zpx(13)).font_weight(gui::FontWeight::Medium)
                             .text_color(p.fg).child(gui::SharedString(r.name)));
  // A row whose command is just its name would show the same word twice. The text is shortened to
  // 80 before layout cuts it further.
  if (r.command != r.name) name.child(text(process_rows::shorten(r.command, 80), 12, p.fg_faint));
  cells.push_back(cell_box(columns[col++], gui::AnyElement(std::move(name))));
  cells.push_back(cell_box(columns[col++], gui::AnyElement(gui::div().flex().items_center().gap(zpx(6))
                                                               .child(ui::icon(process_rows::kind_icon(process_rows::kind_word(r.kind)), p.fg_subtle, 14 * ui::zoom()))
                                                               .child(text(std::string(process_rows::singular_label(r.kind)), 12, p.fg_subtle)))));
  // Empty when the row's space is not among the records shown. The space and branch chips are then
  // handed an empty place, and no picture is looked up.
  auto place = find_with_root(page.feeds().spaces, r.space_id);
  std::optional<ui::Place> ui_place;
  if (place) ui_place = ui::Place{place->root, place->space, place->branch};
  const api::Image* picture = nullptr;
  // Pictures are kept by the root's id, so a space under a root shows that root's picture. The
  // pointer is borrowed from the page's records and stays null without an entry.
  if (place)
    if (auto it = page.feeds().space_pictures.find(place->root->id); it != page.feeds().space_pictures.end()) picture = it->second.get();
  cells.push_back(cell_box(columns[col++], ui::place_chip("list-" + r.key, ui_place, picture, 13 * ui::zoom(), true)));
  cells.push_back(cell_box(columns[col++], branch_chip(r.key, ui_place, 13 * ui::zoom(), true)));
  if (!r.agent_id) {
    cells.push_back(cell_box(columns[col++], text("\u2014", 12, p.fg_faint)));
  } else {
    app::page_request::Reveal reveal{r.space_id, std::nullopt, std::nullopt, r.agent_id};
    gui::Hsla fg = p.fg;
    cells.push_back(cell_box(columns[col++], gui::AnyElement(
        gui::div().id(gui::SharedString("process-agent-" + r.key)).flex().items_center().gap(zpx(6)).min_w_0().cursor_pointer()
            .text_color(p.fg_subtle).hover([fg](gui::StyleRefinement& s) { s.text_color(fg); })
            .on_click([weak, reveal](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
              // The row's own click sends this same request. Without the stop, one click would
              // emit it twice.
              w.stop_propagation();
              request(weak, app, reveal);
            })
            .child(ui::icon("bot", p.fg_subtle, 12 * ui::zoom()))
            .child(gui::div().min_w_0().truncate().text_size(zpx(12)).child(gui::SharedString(started_by(page, r).value_or("Agent")))))));
  }
  // Unhealthy is tested first, so it shows in the danger colour even on a row that is not active.
  gui::Hsla state_colour = r.status == RunStatus::Unhealthy ? p.danger : !r.active ? p.fg_faint : p.fg_subtle;
  cells.push_back(cell_box(columns[col++], text(r.state, 12, state_colour)));
  auto ports = gui::div().flex().items_center().gap(rems(0.25f)).min_w_0();
  // The port is part of each pill's element id, as a row may have several.
  for (auto port : r.ports) {
    std::string url = address(page.running.host, port);
    gui::Hsla fg = p.fg, accent = ui::with_alpha(p.accent, 0.6f);
    ports.child(gui::div().id(gui::SharedString("process-port-" + r.key + "-" + std::to_string(port))).flex().flex_none().items_center().h(zpx(20))
                    .whitespace_nowrap().px_(zpx(6)).rounded(px(9999)).border_1().border_color(p.line).text_size(zpx(11)).text_color(p.fg_subtle).cursor_pointer()
                    .hover([fg, accent](gui::StyleRefinement& s) { s.text_color(fg).border_color(accent); })
                    .tooltip_text(gui::SharedString("Open " + url))
                    .on_click([url](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
                      // Without this, opening a port in the browser would also trigger the row's
                      // click and reveal the space.
                      w.stop_propagation();
                      app.platform().open_url(url);
                    })
                    .child(gui::SharedString(":" + std::to_string(port))));
  }
  cells.push_back(cell_box(columns[col++], gui::AnyElement(std::move(ports))));
  cells.push_back(cell_box(columns[col++], text(process_rows::cpu_text(r.cpu), 12, p.fg_faint)));
  cells.push_back(cell_box(columns[col++], text(process_rows::memory_text(r.memory), 12, p.fg_faint)));
  cells.push_back(cell_box(columns[col++], text(process_rows::uptime_text(r.time, now), 12, p.fg_faint)));
  auto actions = gui::div().flex().items_center().gap(zpx(2));
  // Containers have this button in either state, with the icon, the tooltip and the word following
  // `r.active`. Start and restart travel in a `StopRunning` request like a stop does, and the word
  // inside the target tells them apart.
  if (r.kind == ProcessKind::Containers) {
    std::string word = r.active ? "restart" : "start";
    auto target = action_of(r, word);
    actions.child(ui::icon_button_sized(gui::SharedString("process-" + word + "-" + r.key), r.active ? "restart" : "play", 24 * ui::zoom())
                      .tooltip_text(gui::SharedString(std::string(r.active ? "Restart container" : "Start container")))
                      .on_click([weak, target](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
                        // Keeps the row's click from revealing the space when just the button was
                        // meant.
                        w.stop_propagation();
                        request(weak, app, app::page_request::StopRunning{*target});
                      }));
  }
  // Separate from the container button, so an active container may show restart and stop side by
  // side. The click only emits a request and the row stays as it is until a new running snapshot
  // arrives.
  if (r.can_stop) {
    auto target = action_of(r, "stop");
    actions.child(ui::icon_button_sized(gui::SharedString("process-stop-" + r.key), "stop", 24 * ui::zoom())
                      .tooltip_text(gui::SharedString("Stop " + lower(process_rows::singular_label(r.kind))))
                      .on_click([weak, target](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
                        w.stop_propagation();
                        request(weak, app, app::page_request::StopRunning{*target});
                      }));
  }
  cells.push_back(cell_box(columns[col++], gui::AnyElement(std::move(actions))));

  // The row and its context menu share this id. It is built from the row's key and not its
  // position, so it stays with the process when the order changes.
  std::string id = "list-process-" + r.key;
  auto line = gui::div().id(gui::SharedString(id)).w_full().flex().flex_row().items_center().min_h(zpx(40)).border_b(px(1))
                  .border_color(ui::with_alpha(p.line, 0.6f)).cursor_pointer();
  gui::Hsla hover = p.hover;
  line.hover([hover](gui::StyleRefinement& s) { s.bg(hover); });
  for (auto& c : cells) line.child(std::move(c));
  // Opens the row's space, and its agent too when it has one. Without an agent the last field is
  // empty.
  app::page_request::Reveal open{r.space_id, std::nullopt, std::nullopt, r.agent_id};
  line.on_click([weak, open](const gui::ClickEvent&, gui::Window&, gui::App& app) { request(weak, app, open); });
  // Made with the row, at each draw. The factory hands out copies of these entries when the menu
  // opens, so the menu shows the row as last drawn. Since the list draws only what is in view,
  // rows out of view cost nothing here.
  auto entries = menu_entries(page, weak, r, now);
  return kit::context_menu(cx, gui::SharedString(id), gui::AnyElement(std::move(line)),
                           menu::factory([entries](gui::Window&, gui::App&) { return entries; }));
}

// The order is shared with the cells of `process_row` and with the column numbers of
// `process_rows::sort_key`: a column moved here alone would put cells under the wrong heads and
// sort by another value. Name is the one column without a width.
std::vector<ListingColumn> process_columns() {
  return {{36.f, {}, "Status", "status-idle", false, true}, {{}, {}, "Name", nullptr, false, true, kNameMinWidth},
          // The kind is one short word: cut, it says nothing ("Se…"), so it keeps its width.
          {110.f, {}, "Kind", nullptr, false, true, 110.f}, {150.f, {}, "Space", nullptr, false, true},
          {160.f, {}, "Branch", nullptr, false, true},     {160.f, {}, "Started by", nullptr, false, true},
          {140.f, {}, "State", nullptr, false, true},      {130.f, {}, "Ports", nullptr, false, true},
          // The numbers' columns fit their heads whole, with the sort arrow.
          {72.f, {}, "CPU", nullptr, true, true},          {96.f, {}, "Memory", nullptr, true, true},
          {112.f, {}, "Uptime", nullptr, true, true},      {76.f, {}, "Actions", "more", true, false}};
}

// A line above the table for a source that failed. It does not replace the rows.
gui::AnyElement message_line(std::string text) {
  const auto& p = ui::pal();
  return gui::AnyElement(gui::div().text_size(zpx(12)).text_color(p.danger).py(zpx(6)).px_(zpx(8)).border_b(px(1))
                             .border_color(ui::with_alpha(p.line, 0.6f)).child(gui::SharedString(std::move(text))));
}

// There is no `default`, so a compiler can point out a state added to the enum and not named here.
// `Other`, and a value outside the enum, leave the switch and read "Unknown".
std::string_view runner_state_label(api::RunnerState s) {
  switch (s) {
    case api::RunnerState::Busy: return "Busy";
    case api::RunnerState::Idle: return "Idle";
    case api::RunnerState::Connecting: return "Connecting";
    case api::RunnerState::AwaitingToken: return "Awaiting token";
    case api::RunnerState::Stopped: return "Stopped";
    case api::RunnerState::Failed: return "Failed";
    case api::RunnerState::Offline: return "Offline";
    case api::RunnerState::Other: break;
  }
  return "Unknown";
}

// Local time in the form "Mar 5, 02:07 PM": the day is printed by hand so that it has no leading
// zero, while the hour keeps its own. A time that cannot be converted or formatted gives an empty
// string.
std::string local_time_label(std::int64_t ms) {
  // Rounds down to whole seconds on both sides of zero, where plain division would round negatives
  // up: 1999 gives 1, -1 gives -1, -1000 gives -1 and -1001 gives -2.
  std::int64_t secs = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
  std::time_t t = static_cast<std::time_t>(secs);
  std::tm local{};
  // Fills the caller's struct rather than a shared static one, and returns null when the time has
  // no calendar form.
  if (!localtime_r(&t, &local)) return {};
  char day[8], rest[32];
  std::snprintf(day, sizeof day, "%d", local.tm_mday);
  // `strftime` returns 0 when the text does not fit, and the buffer's content is then undefined,
  // so it must not be read.
  if (!std::strftime(rest, sizeof rest, "%I:%M %p", &local)) return {};
  char month[8];
  // Month names follow the locale. One longer than 7 bytes does not fit with its terminator and
  // leaves the whole label empty.
  if (!std::strftime(month, sizeof month, "%b", &local)) return {};
  return std::string(month) + " " + day + ", " + rest;
}

// The shared frame of runner and job rows. It returns the open `Div` so that callers can add their
// cells and their click. Jobs are indented to 30, runners to 8, so that jobs read as belonging to
// the runner above.
gui::Div runner_row(std::string id, bool nested) {
  const auto& p = ui::pal();
  gui::Hsla hover = p.hover;
  return gui::div().id(gui::SharedString(std::move(id))).h(zpx(36)).flex().flex_row().items_center().flex_none().gap(rems(0.75f))
      .pl(zpx(nested ? 30 : 8)).pr(zpx(8)).text_size(zpx(13)).border_b(px(1)).border_color(p.panel_line).cursor_pointer()
      .hover([hover](gui::StyleRefinement& s) { s.bg(hover); });
}

// A column of a runner or job row: 128 px, cut first when the page is too narrow for the row.
gui::AnyElement fixed_text(std::string text, gui::Hsla colour) {
  return gui::AnyElement(gui::div().w(zpx(128)).flex_grow(0).flex_shrink(1).min_w(px(0)).truncate().text_size(zpx(12)).text_color(colour)
                             .child(gui::SharedString(std::move(text))));
}

}  // namespace

std::optional<std::string> runner_log_url(const std::optional<api::ApiClient>& client, const std::string& key) {
  // Without a client or a connection there is no hub to open a page on. Callers then leave the
  // click out or use another address.
  if (!client || !client->connection()) return std::nullopt;
  auto host = client->connection()->host();
  // The address that was last in use comes first, then the first one configured. With neither, the
  // base is empty and the result is too.
  std::string base = host.last_url ? *host.last_url : host.urls.empty() ? std::string() : host.urls.front();
  if (base.empty()) return std::nullopt;
  while (!base.empty() && base.back() == '/') base.pop_back();
  // The key is a query value: names with "&", "#" or blanks must not change the address.
  return base + "/processes?log=" + api::percent_encode(key);
}

// The CI runners above the process table: a header with a fold, then each runner with its jobs
// under it. The result is an empty element when there is nothing to show, and `render_processes`
// tests for that before adding it.
gui::AnyElement runners_fold(const ListingPage& page, gui::Context<ListingPage>& cx) {
  if (!page.runners || !page.runners->manager) return {};
  // Flattened to know the number of runners before anything is drawn. The pointers lead into
  // `page.runners` and hold for this call only, so the click handlers below capture copies.
  std::vector<std::pair<const api::RunnerSummary*, const api::RunnerHostSummary*>> list;
  for (const auto& h : page.runners->hosts)
    for (const auto& r : h.runners) list.emplace_back(&r, &h);
  if (list.empty()) return {};
  const auto& p = ui::pal();
  Weak weak = cx.weak_entity();
  // Open until the user folds it. The flag is read afresh at each draw from the fold file that
  // other views share.
  bool open = page.sections->flag("processes.runners").value_or(true);
  gui::Hsla active = p.control_active;
  auto header = gui::div().h(zpx(32)).flex().flex_row().items_center().gap(rems(0.5f)).px_(zpx(8)).border_b(px(1))
                    .border_color(p.panel_line).text_size(zpx(12)).font_weight(gui::FontWeight::Medium).text_color(p.fg_subtle)
                    .child(gui::div().id("runners-fold").size(zpx(20)).flex().items_center().justify_center().rounded(zpx(4)).ml(zpx(-4))
                               .cursor_pointer().hover([active](gui::StyleRefinement& s) { s.bg(active); })
                               .tooltip_text(gui::SharedString(std::string(open ? "Collapse runners" : "Expand runners")))
                               .on_click([weak, open](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                                 // Sets the opposite of the state that was drawn, not of the state
                                 // at the click, so the result is what the caret and the tooltip
                                 // promised.
                                 weak.update(app, [&](ListingPage& pg, gui::Context<ListingPage>& c) { pg.set_fold("processes.runners", !open, c); });
                               })
                               .child(ui::caret(open)))
                    .child(ui::icon("play", p.fg_subtle, 14 * ui::zoom()))
                    .child("Runners")
                    .child(gui::div().font_weight(gui::FontWeight::Normal).text_color(p.fg_faint)
                               .child(gui::SharedString(std::to_string(list.size()))));
  auto fold = gui::div().flex().flex_col().flex_none().border_b(px(1)).border_color(p.panel_line).child(std::move(header));
  // Folded, the header with the count is all that shows.
  if (!open) return gui::AnyElement(std::move(fold));
  for (const auto& [runner, host] : list) {
    // Two hosts may each have a runner of the same name, so the host's id goes in front. The
    // element ids and the log address both use this key.
    std::string key = runner->host_id + "/" + runner->name;
    std::string label = std::string(runner_state_label(runner->state));
    // The state comes from a host that is no longer fresh. The mark goes into the label, so the
    // tooltip and the state column both carry it.
    if (host->stale) label += " (last seen)";
    // Busy, idle and failed have their own colours. States such as offline, stopped or connecting
    // share the faint one and are told apart by the label.
    gui::Hsla dot = runner->state == api::RunnerState::Busy ? p.in_progress
                    : runner->state == api::RunnerState::Idle ? p.done
                    : runner->state == api::RunnerState::Failed ? p.danger
                                                                : p.fg_faint;
    // Any architecture other than "arm64" reads "X64". The text is one string, so it is cut from
    // the end in a narrow window and the repository stays readable longest.
    std::string details = runner->repo + " · " + host->host.name + " · " + (runner->arch == "arm64" ? "ARM64" : "X64") +
                          (runner->ephemeral ? " · ephemeral" : "");
    auto row = runner_row("list-runner-" + key, false)
                   .child(gui::div().id(gui::SharedString("runner-status-" + key)).size(zpx(14)).flex_none().flex().items_center()
                              .justify_center().tooltip_text(gui::SharedString(label))
                              .child(gui::div().size(zpx(8)).rounded(px(9999)).bg(dot)))
                   .child(gui::div().flex_none().font_weight(gui::FontWeight::Medium).text_color(p.fg).child(gui::SharedString(runner->name)))
                   .child(gui::div().flex_grow(1).flex_shrink(1).flex_basis(px(0)).min_w_0().truncate().text_size(zpx(12))
                              .text_color(p.fg_faint).child(gui::SharedString(details)))
                   .child(fixed_text(label, p.fg_subtle))
                   .child(fixed_text(runner->current_job ? runner->current_job->title() : std::string("—"), p.fg_faint))
                   .child(gui::div().size(zpx(14)).flex_none());
    // The row gets a click only when there is a log address to open.
    if (auto url = runner_log_url(page.client, "runner:" + key))
      row.on_click([url = *url](const gui::ClickEvent&, gui::Window&, gui::App& app) { app.platform().open_url(url); });
    fold.child(std::move(row));
    std::size_t shown = 0;
    for (const auto& job : runner->jobs) {
      // At most five jobs per runner, the first ones in the order given. The test sees the count
      // before the increment: 0 to 4 pass, and the sixth job ends the loop.
      if (shown++ == 5) break;
      // The run, the attempt and the start time are included because a job run again on the same
      // runner has the same name. Attempts 1 and 2 of one run still get different ids.
      std::string job_key = key + "/" + job.repo + "/" + std::to_string(job.run_id) + "/" + std::to_string(job.attempt) + "/" + job.job +
                            "/" + std::to_string(job.started_at);
      std::optional<std::string> log;
      // A log address is made for a finished job with an id. It can still be missing when the hub
      // has no known address.
      if (job.job_id && job.finished_at)
        log = runner_log_url(page.client, "runner-job:" + runner->host_id + "/" + job.repo + "/" + std::to_string(*job.job_id));
      // A job without a log address, such as one still running, opens its own page instead, so a
      // click on the row leads somewhere in both cases.
      std::string target = log.value_or(job.url);
      auto job_row = runner_row("list-runner-job-" + job_key, true)
                         // The job's name keeps room for its first words however narrow the page.
                         .child(gui::div().flex_grow(1).flex_shrink(1).flex_basis(px(0)).min_w(zpx(96)).truncate().text_color(p.fg_subtle)
                                    .child(gui::SharedString(job.title())))
                         .child(fixed_text(job.status_word(), p.fg_subtle))
                         .child(fixed_text(local_time_label(job.started_at), p.fg_faint))
                         // The icon takes the button's colour, faint at rest and full under the pointer.
                         .child(gui::div().id(gui::SharedString("runner-job-github-" + job_key)).group("runner-job-github").flex()
                                    .flex_none().text_color(p.fg_faint)
                                    .group_hover("runner-job-github", [fg = p.fg](gui::StyleRefinement& s) { s.text_color(fg); })
                                    .tooltip_text(gui::SharedString(std::string("Open on GitHub")))
                                    .on_click([url = job.url](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
                                      // The row has a click of its own, so without this one press
                                      // would open two pages.
                                      w.stop_propagation();
                                      app.platform().open_url(url);
                                    })
                                    .child(gui::svg("icons/open.svg").size(px(14 * ui::zoom())).flex_none()))
                         .on_click([target](const gui::ClickEvent&, gui::Window&, gui::App& app) { app.platform().open_url(target); });
      fold.child(std::move(job_row));
    }
  }
  return gui::AnyElement(std::move(fold));
}

// The choices of the space filter: each top space once, in the order of its first row and with
// that row's label. It reads the page's whole list and not the filtered rows, so choosing one
// space does not remove the others from the choices.
ProcessFilterOptions process_space_options(const ListingPage& page) {
  ProcessFilterOptions out;
  std::unordered_map<std::string, bool> seen;
  // `emplace` reports whether the id was new, so one lookup both tests and records it.
  for (const auto& r : page.process_list)
    if (seen.emplace(r.top_id, true).second) out.push_back({r.top_id, r.top_label});
  return out;
}

namespace {

// One entry of the processes list: a group's header, or one of its rows by position in the
// page's process rows.
struct ProcessItem {
  // Set for a header, as an index into `ProcessFrame::headers`. `row` then means nothing. Unset,
  // `row` is an index into the page's `process_list`.
  std::optional<std::size_t> group;
  std::size_t row = 0;
};
// Holds copies of the strings, since headers are drawn after the groups they were made from are
// gone.
struct ProcessHeader {
  std::string key, label, icon;
  std::size_t count = 0;
  bool open = true;
  // The name the fold is stored under, "processes." and the group's key. A click on the header
  // writes to it.
  std::string fold_key;
};
// What one frame lists: the list draws its items from it, in view only.
struct ProcessFrame {
  // Headers and rows in display order. The rows of a folded group are not in it.
  std::vector<ProcessItem> items;
  std::vector<ProcessHeader> headers;
  std::vector<ListingColumn> columns;
  // One clock reading for the whole frame, so ages in different rows are measured from the same
  // moment.
  std::int64_t now = 0;
};

// Draws one entry when the list asks for it, which may be after `render_processes` has returned.
// It therefore finds the page again through the weak handle and checks each index against what is
// there now.
gui::AnyElement process_item(const Weak& weak, const ProcessFrame& f, std::size_t ix, gui::App& cx) {
  auto handle = weak.upgrade();
  // An empty element stands in when the page is gone or the index lies beyond the frame, as the
  // caller still expects an element.
  if (!handle || ix >= f.items.size()) return gui::AnyElement(gui::div());
  const ListingPage& page = handle->read(cx);
  const ProcessItem& item = f.items[ix];
  if (item.group) {
    const ProcessHeader& h = f.headers[*item.group];
    return section_header("list-section-" + h.key, gui::AnyElement(ui::icon(h.icon, ui::pal().fg_subtle, 14 * ui::zoom())), h.label,
                          h.count, h.open, [weak, key = h.fold_key, open = h.open](gui::Window&, gui::App& app) {
                            // As with the runners, the new state is the opposite of the one drawn.
                            weak.update(app, [&](ListingPage& pg, gui::Context<ListingPage>& c) { pg.set_fold(key, !open, c); });
                          });
  }
  // The frame keeps positions, not rows. A list replaced by a shorter one since then could leave
  // this position past its end.
  if (item.row >= page.process_list.size()) return gui::AnyElement(gui::div());
  return process_row(page, weak, page.process_list[item.row], f.columns, f.now, cx);
}

}  // namespace

// Draws the page from top to bottom: header, filters, error lines, runners, table. The rows pass
// through filter, sort and grouping in that order, then are flattened into one list of headers and
// rows. The row pointers used on the way lead into `page.process_list`, which must not change
// during the call.
gui::AnyElement render_processes(ListingPage& page, std::vector<ui::Crumb> crumbs, gui::AnyElement filter_bar,
                                 gui::Context<ListingPage>& cx) {
  const auto& p = ui::pal();
  Weak weak = cx.weak_entity();
  const std::int64_t now = agent_status::wall_clock_ms();
  // The number is the running count of the feed, not of the rows listed, so filters do not alter
  // it.
  auto header = gui::div().flex().flex_row().items_center().gap(rems(0.75f)).min_w_0()
                    .child(gui::div().min_w_0().truncate().text_size(zpx(12)).text_color(p.fg_subtle).pr(rems(0.25f))
                               .child(gui::SharedString(page.feeds().scope_title + " \u00b7 " + std::to_string(page.running.running_count) +
                                                        " running")));
  // The positions matter: 0 is by space and 1 by kind, which the selected index and the handler
  // below both rely on.
  std::vector<ui::SegmentItem> options = {{"By space", "space", std::nullopt, std::nullopt, nullptr, false},
                                          {"By kind", "kind", std::nullopt, std::nullopt, nullptr, false}};
  header.child(ui::segmented_control("processes-group", options, page.group_processes ? 1 : 0, false,
                                     [weak](std::size_t i, gui::Window&, gui::App& app) {
                                       weak.update(app, [&](ListingPage& pg, gui::Context<ListingPage>& c) {
                                         // Nothing else needs updating: the groups are made anew
                                         // from this flag at each render, which `notify` asks for.
                                         pg.group_processes = i == 1;
                                         c.notify();
                                       });
                                     }));
  auto column = gui::div().id("listing-page").flex().flex_col().size_full().min_h(px(0)).bg(p.app);
  column.child(ui::page_header(cx.app(), std::move(crumbs), gui::AnyElement(std::move(header))));
  if (filter_bar) column.child(std::move(filter_bar));

  // Stays false while the feed has neither an error nor a listing. The empty table below then
  // shows a blank area instead of claiming that nothing runs.
  bool loaded = false;
  if (const auto* error = std::get_if<std::string>(&page.running.state)) {
    column.child(message_line("Could not load what is running: " + *error));
    // A failed load counts as an answer. Rows the page still holds are listed under the error
    // line.
    loaded = true;
  } else if (const auto* listing = std::get_if<api::RunningListing>(&page.running.state)) {
    loaded = true;
    // The three sources fail on their own, so up to three lines may show while the rows are still
    // listed below them.
    if (listing->process_error) column.child(message_line("Processes: " + *listing->process_error));
    if (listing->container_error) column.child(message_line("Docker: " + *listing->container_error));
    if (listing->build_error) column.child(message_line("Builds: " + *listing->build_error));
  }

  if (auto fold = runners_fold(page, cx)) column.child(std::move(fold));

  auto rows = process_rows::filter(page.process_list, page.process_filter);
  // Without a sort the rows keep the order the filter returned.
  if (page.sort.direction != SortDirection::None) {
    std::vector<std::vector<SortValue>> values;
    for (const auto* r : rows) {
      // The sort looks values up by column number, so the vector reaches up to that column and the
      // rest stays empty. Sorting by Memory, column 9, makes ten entries with just the last one
      // filled.
      std::vector<SortValue> v(page.sort.column + 1, SortValue(SortEmpty{}));
      // The starter's title is passed in because a row knows only the agent's id. `now` is the
      // reading the cells use too, so sorted ages match the ones shown.
      v[page.sort.column] = process_rows::sort_key(*r, page.sort.column, now, started_by(page, *r));
      values.push_back(std::move(v));
    }
    // The return type is spelled out so that the lambda gives a reference. Deduced, it would copy
    // a vector at each access.
    auto order = sorted_indexes(rows.size(), page.sort, [&](std::size_t i) -> const std::vector<SortValue>& { return values[i]; });
    std::vector<const ProcessRow*> sorted;
    for (std::size_t i : order) sorted.push_back(rows[i]);
    rows = std::move(sorted);
  }
  // Takes the rows after sorting, so the chosen order is already there when they are split into
  // groups.
  auto groups = process_rows::group(rows, page.group_processes);
  if (groups.empty()) {
    if (!loaded) {
      // Fills the space under the header while the first answer is awaited.
      column.child(gui::div().flex_grow(1));
    } else if (!process_rows::filter_active(page.process_filter) || page.process_list.empty()) {
      // Also shown with filters on when the list itself is empty, because the filters are then not
      // the reason.
      column.child(ui::empty_state("container", "Nothing running", {"Dev servers, builds and Docker containers of this workspace's spaces show here."}));
    } else {
      // There are rows, but the filters hid them all: two processes and a search matching neither
      // end here.
      column.child(ui::empty_state("search", "No matches", {"Nothing listed matches these filters."}));
    }
    return gui::AnyElement(std::move(column));
  }
  auto columns = process_columns();
  HeadClick click = [weak](std::size_t i, gui::Window&, gui::App& app) {
    weak.update(app, [&](ListingPage& pg, gui::Context<ListingPage>& c) { pg.on_head_click(i, c); });
  };
  // The columns of names give up to half their width to a narrower window, as the agents list's
  // do, so that the numbers and the actions stay in view; past that the table scrolls sideways,
  // keeping the Name column its room.
  float least = kNameMinWidth;
  // Columns with an icon or aligned to the end count in full, the others with half their width but
  // no less than their minimum. Kind counts its whole 110 that way, where half would be 55. Name
  // has no width and is already in the starting value.
  for (const auto& c : columns)
    if (c.width) least += c.icon || c.align_end ? *c.width : std::max(c.min_width, *c.width / 2);
  // The groups' headers and open rows as one virtual list: a workspace may run thousands of
  // processes, and the running feed redraws the page at every poll, so only the rows in view
  // are built. The rows are the page's own, found again by position when drawn.
  auto frame = std::make_shared<ProcessFrame>();
  frame->columns = columns;
  frame->now = now;
  // The start of the page's rows. Filtering, sorting and grouping pass pointers into this same
  // vector, so subtracting it below turns a pointer back into a position.
  const ProcessRow* first = page.process_list.data();
  std::size_t signature = page.process_list.size();
  // Multiplies before it mixes the value in, so the order counts: the same rows sorted differently
  // give a different signature.
  auto mix = [&](std::size_t v) { signature = signature * 1099511628211ull ^ v; };
  for (const auto& g : groups) {
    std::string key = "processes." + g.key;
    // A stored flag wins. Without one a group starts open, except those whose key ends in
    // ".ended", which start folded. The length test keeps `size() - 6` from wrapping around.
    bool open = page.sections->flag(key).value_or(!(key.size() >= 6 && key.compare(key.size() - 6, 6, ".ended") == 0));
    ProcessItem header;
    header.group = frame->headers.size();
    // The count is that of all the group's rows, so a folded header still tells how many it hides.
    // Groups by kind take that kind's icon, groups by space the common one.
    frame->headers.push_back({g.key, g.label, g.kind ? std::string(process_rows::kind_icon(process_rows::kind_word(*g.kind)))
                                                     : std::string("space"),
                              g.rows.size(), open, std::move(key)});
    frame->items.push_back(header);
    // A mark that no row position can equal. It makes the signature change when a row passes from
    // one group to the next although the rows keep their order.
    mix(SIZE_MAX);
    if (!open) continue;
    for (const auto* r : g.rows) {
      ProcessItem item;
      item.row = static_cast<std::size_t>(r - first);
      frame->items.push_back(item);
      mix(item.row);
    }
  }
  auto& st = *page.process_rows_state.s_;
  // Heights are kept while the same items are listed; any change measures again.
  if (st.heights.size() != frame->items.size()) {
    // With another number of entries the old heights belong to other items. A scroll position
    // beyond the new end moves to the last entry: from 40 entries with the 31st on top down to 12,
    // the 12th is on top.
    st.heights.assign(frame->items.size(), std::nullopt);
    if (st.top.item_ix >= frame->items.size()) st.top = {frame->items.empty() ? 0 : frame->items.size() - 1, px(0)};
  } else if (signature != page.process_rows_signature || state::zoom::current() != page.process_rows_zoom) {
    // The same number of entries, but other ones or another zoom. The heights are measured again
    // while the scroll position stays.
    std::fill(st.heights.begin(), st.heights.end(), std::nullopt);
  }
  // Stored after the comparison above, which needs the values of the previous render.
  page.process_rows_signature = signature;
  page.process_rows_zoom = state::zoom::current();
  // Replaced at each render, so the list draws from the newest frame. The handle is weak because
  // the page owns the list state that owns this callback: a strong one would close the circle and
  // keep the page alive.
  st.render = [weak, frame](std::size_t ix, gui::Window&, gui::App& app) { return process_item(weak, *frame, ix, app); };
  // The list scrolls up and down itself; a table wider than the page (a large zoom) scrolls
  // sideways, also with a wheel that only scrolls up and down, through the scrollbar under it.
  auto table = gui::div().flex().flex_col().w_full().min_w(zpx(least)).h_full().min_h(px(0))
                   .child(heads_row(page.sort, columns, click))
                   .child(gui::AnyElement(gui::list(page.process_rows_state).flex_grow(1).min_h(px(0)).w_full()));
  // The column heads lie inside the sideways scroller but outside the list, so they move with the
  // columns and stay put when the rows scroll. The scroller and the bar share one handle, which
  // keeps their positions in step.
  column.child(gui::div().relative_().flex().flex_col().flex_grow(1).flex_shrink(1).flex_basis(px(0)).min_h(px(0))
                   .child(gui::div().id("listing-scroll").flex().flex_col().flex_grow(1).flex_shrink(1).flex_basis(px(0)).min_h(px(0))
                              .overflow_x_scroll().track_scroll(page.processes_scroll).child(std::move(table)))
                   .child(kit::horizontal_scrollbar("processes-scrollbar", page.processes_scroll)));
  return gui::AnyElement(std::move(column));
}

}  // namespace listing
