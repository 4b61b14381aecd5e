// One command of the heavy queue: its row record, its row with the fold-out details, the footer
// tooltip's lines, and its stop.
#include "views/sidebar/heavy_queue.h"

#include "views/sidebar/actions.h"

#include <ctime>
#include <memory>

#include "kit/root.h"
#include "state/agent_status.h"
#include "base/paths.h"
#include "views/dialogs/dialogs.h"
#include "views/dialogs/heavy_queue_dialog.h"
#include "views/sidebar/open.h"
#include "views/sidebar/queries.h"
#include "views/sidebar/tree_lists.h"
#include "views/ui/buttons.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"

namespace sidebar::heavy {

using gui::px;
using gui::rems;
using ui::zpx;

namespace {

constexpr const char kMono[] = "JetBrainsMono Nerd Font";
constexpr std::string_view kDash = "\xE2\x80\x94";

// Returns null both for a missing id and for an id not in the list; row_entry tells the two apart
// by checking the id itself. The pointer goes into s.conversations and is good only until that
// list is replaced.
const api::ConversationSummary* find_conversation(const Sidebar& s, const std::optional<std::string>& id) {
  if (!id) return nullptr;
  for (const auto& c : s.conversations)
    if (c.id == *id) return &c;
  return nullptr;
}

// "%H:%M:%S" in local time; "—" when the time does not convert.
std::string clock_text(std::int64_t ms) {
  // Whole seconds, the fraction dropped: 1500 ms becomes 1 s.
  std::time_t t = static_cast<std::time_t>(ms / 1000);
  std::tm local{};
  // The sign is tested on the milliseconds because the division rounds toward zero: -500 ms would
  // become second 0 and pass as a real time.
  if (ms < 0 || !::localtime_r(&t, &local)) return std::string(kDash);
  // The text takes 8 characters and a terminating zero, so it fits.
  char buf[16];
  // On 0 the buffer's content is unspecified and must not be returned.
  if (std::strftime(buf, sizeof buf, "%H:%M:%S", &local) == 0) return std::string(kDash);
  return buf;
}

// A small icon button that the keyboard can reach too; the caller adds the click handler to the
// element returned.
gui::Div icon_square(gui::SharedString id, std::string_view icon, gui::SharedString tip) {
  const auto& p = ui::pal();
  return ui::tab_stop(
      gui::div().id(std::move(id)).flex_none().size(zpx(28)).flex().items_center().justify_center().rounded(zpx(6))
          .cursor_pointer().hover([h = p.hover](gui::StyleRefinement& st) { st.bg(h); }).tooltip_text(std::move(tip))
          .child(ui::icon(icon, p.fg_subtle, 14 * ui::zoom())));
}

}  // namespace

// Gathers what render_row needs into a row that owns its values, so drawing it does not search the
// sidebar again. The command is copied, and the conversation's parts are taken over only when it
// is found.
HeavyRow row_entry(const Sidebar& s, const api::HeavyCommand& command, std::optional<std::uint32_t> position) {
  HeavyRow row;
  row.command = command;
  row.position = position;
  const CommandOrigin origin = conversation_origin(s, command);
  row.space_name = origin.space_name;
  const auto* conversation = find_conversation(s, command.conversation_id);
  // Three cases: no conversation id means a person started it, an id that is not in the list gives
  // "Unknown agent", and otherwise the origin's label wins over the conversation's title. The
  // order matters, since the last branch dereferences the conversation.
  if (!command.conversation_id) row.title = "Started by hand";
  else if (!conversation) row.title = "Unknown agent";
  else row.title = origin.label.value_or(conversation->title);
  // Stays empty when the conversation or its space is not found; the place is then worked out from
  // the command's folder and the preferences alone.
  std::optional<std::string> space_path;
  if (conversation) {
    row.agent_known = true;
    row.tool = agent_tool::lookup(conversation->seat).tool;
    // Without a tab there is nothing to open, and render_row then leaves the open button out.
    if (conversation->tab) row.open_target = conversation->id;
    if (auto space = find_space(s, conversation->space_id)) space_path = space->path;
  }
  row.place = heavy_queue::place(command.cwd, space_path, s.preferences);
  row.folder_full = paths::abbreviate_home(paths::normalize(command.cwd), s.preferences);
  return row;
}

// Gives at least two lines, as an empty running list still adds its own. Two running and three
// waiting commands give two summaries and "3 waiting".
std::vector<std::string> tooltip_lines(const heavy_queue::Split& split, const Sidebar& s, std::int64_t now) {
  std::vector<std::string> out;
  for (const auto& c : split.running) {
    const CommandOrigin origin = conversation_origin(s, c);
    out.push_back(heavy_queue::summary_line(c, origin.label, origin.space_name, now));
  }
  if (split.running.empty()) out.emplace_back("Nothing running yet");
  out.push_back(split.waiting.empty() ? std::string("Nothing waiting") : std::to_string(split.waiting.size()) + " waiting");
  return out;
}

// The wording depends on is_running() at the moment of asking: a running command is killed
// together with the processes it started, a waiting one simply never starts.
Confirmation remove_confirmation(const api::HeavyCommand& c) {
  const std::string shown = heavy_queue::display_command(c.command);
  if (c.is_running())
    return {"Stop this heavy command?",
            "This sends SIGTERM to " + shown + " and every process it started; the agent sees it fail. Start it again from its terminal.",
            "Stop command"};
  return {"Take it out of the queue?", shown + " never runs; the agent sees it fail. Queue it again from its terminal.",
          "Remove from queue"};
}

void confirm_remove(Sidebar&, const api::HeavyCommand& command, gui::Window& w, gui::Context<Sidebar>& cx) {
  const Confirmation q = remove_confirmation(command);
  // The dialog answers later, when the row and the command reference may be gone, so the callback
  // owns the id and a weak handle to the sidebar. The waiting flag chooses only the failure text;
  // the request is the same for both.
  dialogs::confirm(w, cx.app(), gui::SharedString(q.title), gui::SharedString(q.message), gui::SharedString(q.confirm_label),
                   [weak = cx.weak_entity(), id = command.id, waiting = !command.is_running()](gui::Window& win, gui::App& app) {
                     weak.update(app, [&](Sidebar& me, gui::Context<Sidebar>& c) { stop_command(me, id, waiting, win, c); });
                   });
}

void stop_command(Sidebar& s, const std::string& id, bool waiting, gui::Window& window, gui::Context<Sidebar>& cx) {
  // Works in two steps: the job uses only the client and the id, and the step it returns changes
  // the sidebar. When the request fails there is no step, so the command stays in the list and the
  // message given below applies.
  ApplyJob job = [id](const api::ApiClient& client) -> api::Result<ApplyStep> {
    if (auto sent = client.post_heavy_stop(id); !sent) return sent.take_error();
    return ApplyStep([id](Sidebar& me, gui::Window&, gui::Context<Sidebar>& c) {
      // By id: commands that share a pid (a launcher, or 0 while waiting) stay.
      if (me.heavy) std::erase_if(me.heavy->commands, [&](const api::HeavyCommand& cmd) { return cmd.id == id; });
      c.notify();
    });
  };
  // The message is chosen before the request is sent, from the state the user saw when asked.
  spawn_apply_request(s, std::move(job), waiting ? "Could not take it out of the queue" : "Could not stop the command", window, cx);
}

// Heading of one group of rows, with the label in the stronger colour and the count beside it.
gui::AnyElement list_label(std::string label, std::string count) {
  const auto& p = ui::pal();
  return gui::AnyElement(gui::div().flex().flex_row().items_center().gap(rems(0.5f)).pt(zpx(8)).pb(zpx(4)).px_(zpx(4))
                             .text_size(zpx(12))
                             .child(gui::div().text_color(p.fg_muted).font_weight(gui::FontWeight::Medium)
                                        .child(gui::SharedString(std::move(label))))
                             .child(gui::div().text_color(p.fg_faint).child(gui::SharedString(std::move(count)))));
}

// The label column has a fixed width so that the values of successive lines start at the same
// place; a long value is cut short instead of widening the box.
gui::AnyElement detail_line(std::string label, std::string value) {
  const auto& p = ui::pal();
  return gui::AnyElement(gui::div().flex().flex_row().gap(rems(0.5f)).text_size(zpx(12))
                             .child(gui::div().w(zpx(72)).flex_none().text_color(p.fg_faint).child(gui::SharedString(std::move(label))))
                             .child(gui::div().flex_grow(1).min_w(px(0)).text_color(p.fg_muted).truncate()
                                        .child(gui::SharedString(std::move(value)))));
}

void toggle_expanded(HeavyQueueDialog& dialog, const std::string& id, gui::Context<HeavyQueueDialog>& cx) {
  // erase returns how many ids it removed, so 0 means the row was folded and must now be added.
  // Keeping ids rather than places leaves a row open when the queue's order changes.
  if (!dialog.expanded.erase(id)) dialog.expanded.insert(id);
  cx.notify();
}

// Builds one row: a header that folds the details, then the buttons, then the details when open.
// Handlers copy the ids and values they need, because the row passed in need not outlive the draw.
gui::AnyElement render_row(const HeavyQueueDialog& dialog, const HeavyRow& row, std::int64_t now, gui::Context<HeavyQueueDialog>& cx) {
  const auto& p = ui::pal();
  const auto& c = row.command;
  const bool running = c.is_running();
  const bool open = dialog.expanded.contains(c.id);

  // A waiting command shows its place in the queue, one without a position a dot; the fixed width
  // keeps the logos aligned in both cases.
  auto lead = gui::div().w(zpx(12)).flex_none().flex().items_center().justify_center();
  if (row.position) lead.id(gui::SharedString("heavy-position-" + c.id)).text_size(zpx(11)).text_color(p.fg_faint).child(gui::SharedString(std::to_string(*row.position)));
  else lead.child(gui::div().size(zpx(6)).rounded(px(9999)).bg(p.fg_subtle));

  // A row without a known tool gets the terminal icon in a box of the same size, so the titles
  // still line up.
  auto logo = gui::div().size(zpx(16)).flex_none().flex().items_center().justify_center();
  if (row.tool) logo.child(ui::tool_logo(*row.tool, 14 * ui::zoom()));
  else logo.child(ui::icon("terminal", p.fg_subtle, 14 * ui::zoom()));

  // The title gives way when space is short and the space name does not, so the name stays
  // readable beside a long title.
  auto first = gui::div().flex().flex_row().items_center().gap(rems(0.5f)).min_w(px(0))
                   .child(gui::div().text_size(zpx(13)).text_color(row.agent_known ? p.fg : p.fg_muted).truncate()
                              .child(gui::SharedString(row.title)));
  if (row.space_name)
    first.child(gui::div().flex_none().text_size(zpx(12)).text_color(p.fg_faint).child(gui::SharedString(*row.space_name)));
  // Shows the shortened form of the command; the header's tooltip and the details carry the full
  // text.
  auto second = gui::div().flex().flex_row().items_center().gap(rems(0.5f)).min_w(px(0))
                    .child(gui::div().font_family(kMono).text_size(zpx(11.5f)).text_color(p.fg_muted).truncate()
                               .child(gui::SharedString(heavy_queue::display_command(c.command))));
  if (row.place) second.child(gui::div().flex_none().text_size(zpx(12)).text_color(p.fg_faint).child(gui::SharedString(*row.place)));

  // Only this part folds the row. The open and stop buttons are added beside it, not inside it, so
  // a click on them is not also a click on the header.
  auto header = gui::div();
  header.id(gui::SharedString("heavy-toggle-" + c.id)).flex_grow(1).min_w(px(0)).flex().flex_row().items_center()
      .gap(rems(0.5f)).cursor_pointer().tooltip_text(gui::SharedString(c.command))
      .child(std::move(lead)).child(std::move(logo))
      .child(gui::div().flex_grow(1).min_w(px(0)).flex().flex_col().child(std::move(first)).child(std::move(second)))
      .child(gui::div().flex_none().text_size(zpx(12)).text_color(running ? p.fg_muted : p.fg_faint)
                 .child(gui::SharedString(heavy_queue::running_time(c, now))))
      .child(ui::caret(open))
      .on_click([weak = cx.weak_entity(), id = c.id](const gui::ClickEvent&, gui::Window&, gui::App& app) {
        weak.update(app, [&](HeavyQueueDialog& d, gui::Context<HeavyQueueDialog>& dc) { toggle_expanded(d, id, dc); });
      });

  auto line = gui::div().flex().flex_row().items_center().gap(zpx(4)).child(ui::tab_stop(std::move(header)));
  if (row.open_target) {
    line.child(icon_square(gui::SharedString("heavy-open-" + c.id), "open", "Open its tab")
                   .on_click([sidebar = dialog.sidebar, conversation = *row.open_target](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                     // The conversation is searched for again at the click, as it may have gone
                     // since the draw; then nothing happens. If it has only lost its tab, its
                     // space opens without one.
                     sidebar.update(app, [&](Sidebar& s, gui::Context<Sidebar>& sc) {
                       for (const auto& conv : s.conversations) {
                         if (conv.id != conversation) continue;
                         open_space(s, conv.space_id, conv.tab ? std::optional(conv.tab->id) : std::nullopt, std::nullopt,
                                    conv.id, sc);
                         return;
                       }
                     });
                   }));
  }
  // One button serves both states and only its tooltip differs. It goes through the confirmation,
  // so a click alone does not stop anything.
  line.child(icon_square(gui::SharedString("heavy-stop-" + c.id), "stop", gui::SharedString(std::string(running ? "Stop" : "Remove from queue")))
                 .on_click([sidebar = dialog.sidebar, command = c](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
                   sidebar.update(app, [&](Sidebar& s, gui::Context<Sidebar>& sc) { confirm_remove(s, command, w, sc); });
                 }));

  auto box = gui::div();
  box.id(gui::SharedString("heavy-row-" + c.id)).flex().flex_col().gap(zpx(6)).px_(zpx(4)).py(zpx(6)).rounded(zpx(6))
      .child(std::move(line));
  if (open) {
    // Guards the dereference of started_at below, which may be empty.
    const bool started = running && c.started_at;
    auto details = gui::div();
    details.id(gui::SharedString("heavy-details-" + c.id)).ml(zpx(20)).flex().flex_col().gap(zpx(4)).p(zpx(8)).rounded(zpx(6))
        .bg(p.control)
        .child(gui::div().font_family(kMono).text_size(zpx(11.5f)).text_color(p.fg_muted).child(gui::SharedString(c.command)))
        .child(detail_line("Folder", row.folder_full))
        .child(detail_line(running ? "Started" : "Queued", clock_text(started ? *c.started_at : c.queued_at)));
    // Shown for running commands only, with a dash when the hub gave no priority.
    if (running) details.child(detail_line("Priority", c.priority.value_or(std::string(kDash))));
    details.child(detail_line("PID", std::to_string(c.pid)));
    box.child(std::move(details));
  }
  return gui::AnyElement(std::move(box));
}

}  // namespace sidebar::heavy
