// The rows of the running section: a process with its workers, a container and a build, each a
// tree row with its status dot, facts, buttons and context menu.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "gui/window.h"
#include "remote/connection.h"
#include "state/agent_status.h"
#include "state/relative_time.h"
#include "views/dialogs/dialogs.h"
#include "views/sidebar/blocks.h"
#include "views/sidebar/folds.h"
#include "views/sidebar/menus.h"
#include "views/sidebar/open.h"
#include "views/sidebar/queries.h"
#include "views/sidebar/running.h"
#include "views/sidebar/tree_row.h"
#include "views/sidebar/tree_scope.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"

namespace sidebar::running {

using gui::px;
using gui::rems;
using Entries = std::vector<menu::MenuEntry>;

namespace {

// An em dash in UTF-8. The detail texts put it where a value is missing, so a pair keeps its line
// instead of vanishing.
constexpr std::string_view kDash = "\xE2\x80\x94";
// A middle dot with a space on both sides, so callers join texts with it and add no spacing of
// their own.
constexpr std::string_view kDot = " \xC2\xB7 ";

gui::Hsla amber() { return gui::rgb(0xF0BF00); }

// The separator goes in before each part but the first, so one part comes back unchanged and an
// empty list gives an empty string.
std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += sep;
    out += parts[i];
  }
  return out;
}

// Unlike metrics_text, this keeps low figures: 0.4 becomes "0%", and the dash is left for a
// reading that is absent.
std::string cpu_detail(std::optional<double> cpu) {
  if (!cpu) return std::string(kDash);
  return std::to_string(std::lround(*cpu)) + "%";
}

std::int64_t now_ms() { return agent_status::wall_clock_ms(); }

// The hub's address for "Show log in browser": its last address, else its first.
std::optional<std::string> hub_address(const Sidebar& s) {
  // There may be no connection. The caller then leaves the browser log entry out of the menu.
  const auto& conn = s.client.connection();
  if (!conn) return std::nullopt;
  auto host = conn->host();
  // A last address that is present but empty still wins over the list, and the check below then
  // turns it into no address.
  std::string url = host.last_url ? *host.last_url : host.urls.empty() ? std::string() : host.urls.front();
  while (!url.empty() && url.back() == '/') url.pop_back();
  // This has to follow the trimming, since an address made of slashes alone is empty by now.
  if (url.empty()) return std::nullopt;
  return url;
}

using Action = std::function<void(Sidebar&, gui::Window&, gui::Context<Sidebar>&)>;

// Builds a menu item whose click runs the action on the sidebar. The click holds a weak handle and
// goes through update, so the entry doesn't keep the sidebar alive, and the action gets the live
// sidebar rather than the state from when the menu was built.
menu::MenuEntry entry(std::string label, std::string_view icon, const gui::WeakEntity<Sidebar>& weak, Action action) {
  menu::MenuEntry e = menu::MenuEntry::item(gui::SharedString(std::move(label)))
                          .click([weak, action = std::move(action)](const gui::ClickEvent&, gui::Window& w, gui::App& cx) {
                            weak.update(cx, [&](Sidebar& s, gui::Context<Sidebar>& c) { action(s, w, c); });
                          });
  e.icon = menu::icon::Named{icon};
  return e;
}

// The text is moved into the click handler, so what gets copied is what the row showed when the
// menu was built, even if the listing has changed since.
menu::MenuEntry copy_menu_entry(std::string label, std::string text, const gui::WeakEntity<Sidebar>& weak) {
  return entry(std::move(label), "copy", weak,
               [text = std::move(text)](Sidebar&, gui::Window&, gui::Context<Sidebar>& c) { copy_text(c.app(), text); });
}

menu::MenuEntry stop_menu_entry(std::string label, std::string_view icon, StopTarget target, const gui::WeakEntity<Sidebar>& weak) {
  // The target is captured by value and handed to confirm_and_stop, the same call the row's button
  // makes through stop_action, so menu and button can't drift apart.
  return entry(std::move(label), icon, weak, [target = std::move(target)](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& c) {
    confirm_and_stop(s, target, w, c);
  });
}

// "Open agent", with the agent's status word beside it while the sidebar lists it.
menu::MenuEntry open_agent_entry(const Sidebar& s, const std::string& space_id, const std::string& agent,
                                 const gui::WeakEntity<Sidebar>& weak) {
  auto e = entry("Open agent", "bot", weak, [space_id, agent](Sidebar& me, gui::Window&, gui::Context<Sidebar>& c) {
    open_agent_space(me, space_id, agent, c);
  });
  // The detail stays unset when no conversation has this id. The entry still works then, because
  // opening needs just the space and agent ids captured above.
  for (const auto& c : s.conversations)
    if (c.id == agent) e.detail = gui::SharedString(status_word(agent_status::text(agent_status::input_for(c), now_ms())));
  return e;
}

struct Copy {
  std::string label, text;
};

// Builds the menu shared by the three kinds of row, in a fixed order: ports, address, log, copies,
// details, space, then the extra entries behind a separator. The callers differ in what they pass:
// an empty ports list or a missing agent simply drops those entries, and agent_first moves the
// agent above the ports.
Entries row_menu(const Sidebar& s, const std::vector<std::uint16_t>& ports, const std::string& space_id, const std::string& title,
                 const std::string& log_key, const std::vector<Copy>& copies, const std::vector<DetailPair>& pairs,
                 const Entries& extra, std::optional<menu::MenuEntry> agent, bool agent_first, const gui::WeakEntity<Sidebar>& weak) {
  Entries out;
  if (agent && agent_first) out.push_back(*agent);
  const std::string host = connection_text(s);
  for (auto port : ports) {
    std::string address = port_address(host, port);
    out.push_back(entry("Open " + host + ":" + std::to_string(port) + " in browser", "open", weak,
                        [address](Sidebar&, gui::Window&, gui::Context<Sidebar>& c) { c.app().platform().open_url(address); }));
  }
  // One copy entry serves the whole row and takes the first port, the same one that the chip and
  // the open button use.
  if (!ports.empty()) out.push_back(copy_menu_entry("Copy address", port_address(host, ports.front()), weak));
  if (agent && !agent_first) out.push_back(*agent);
  if (auto base = hub_address(s)) {
    // The key has the form "process:42", "container:" plus an id, or what build_log_key returns.
    // The base has lost its trailing slashes, so exactly one slash joins the two.
    std::string url = *base + "/processes?log=" + log_key;
    out.push_back(entry("Show log in browser", "document", weak,
                        [url](Sidebar&, gui::Window&, gui::Context<Sidebar>& c) { c.app().platform().open_url(url); }));
  }
  for (const auto& c : copies) out.push_back(copy_menu_entry(c.label, c.text, weak));
  // Built once and used twice: as the text of "Copy details" and as the text handed to the details
  // dialog, so both carry the same wording.
  const std::string details = details_text(title, pairs);
  out.push_back(copy_menu_entry("Copy details", details, weak));
  std::vector<dialogs::DetailRow> rows;
  for (const auto& p : pairs) rows.push_back({gui::SharedString(p.label), gui::SharedString(p.value)});
  // The click handler owns copies of the title, rows and text, because the locals here are gone by
  // the time the user clicks.
  out.push_back(entry("Show details", "document", weak, [title, rows, details](Sidebar&, gui::Window& w, gui::Context<Sidebar>& c) {
    dialogs::show_details(w, c.app(), gui::SharedString(title), rows, gui::SharedString(details));
  }));
  out.push_back(entry("Open space", "space", weak, [space_id](Sidebar& me, gui::Window&, gui::Context<Sidebar>& c) {
    // The space is looked up again at click time, since it may have disappeared while the menu was
    // open. In that case the click does nothing.
    if (find_space(me, space_id)) open_space(me, space_id, std::nullopt, std::nullopt, std::nullopt, c);
  }));
  // The separator depends on there being extra entries, so a row that can't be stopped doesn't end
  // in a bare line.
  if (!extra.empty()) {
    out.push_back(menu::MenuEntry::sep());
    for (const auto& e : extra) out.push_back(e);
  }
  return out;
}

// An 8 unit dot centred in a 14 unit box. The box is as wide as the icon of a group header, which
// keeps titles in line whether a dot or an icon precedes them.
gui::AnyElement status_dot(gui::Hsla colour) {
  return gui::AnyElement(gui::div().size(ui::zpx(14)).flex_none().flex().items_center().justify_center()
                             .child(gui::div().size(ui::zpx(8)).rounded(px(9999)).bg(colour)));
}

// Without a colour the label takes the faint palette colour. Callers pass one where the text is a
// warning, as for an unhealthy container.
gui::AnyElement faint_label(std::string text, std::optional<gui::Hsla> colour = std::nullopt) {
  return gui::AnyElement(gui::div().flex_none().text_size(ui::zpx(11)).font_weight(gui::FontWeight::Normal)
                             .text_color(colour ? *colour : ui::pal().fg_faint).whitespace_nowrap()
                             .child(gui::SharedString(std::move(text))));
}

// Shows the first port as a chip and the others as a number: ports 3000, 9229 and 9230 give
// ":3000" and "+2". An empty list adds nothing, so callers needn't check first.
void ports_chip(const std::vector<std::uint16_t>& ports, std::vector<gui::AnyElement>& out) {
  if (ports.empty()) return;
  const auto& p = ui::pal();
  out.push_back(gui::AnyElement(gui::div().flex_none().h(ui::zpx(16)).px_(ui::zpx(4)).flex().items_center().rounded(px(9999))
                                    .border_1().border_color(p.line).text_size(ui::zpx(11)).text_color(p.fg_subtle)
                                    .font_weight(gui::FontWeight::Normal)
                                    .child(gui::SharedString(":" + std::to_string(ports.front())))));
  if (ports.size() > 1) out.push_back(faint_label("+" + std::to_string(ports.size() - 1)));
}

TreeRowAction copy_action(std::string label, std::string text) {
  return {std::move(label), "copy", [text = std::move(text)](gui::Window&, gui::App& app) { copy_text(app, text); }};
}

TreeRowAction open_port_action(const std::string& host, std::uint16_t port) {
  // The address is worked out while the row is built and kept in the handler, so label and target
  // come from the same host and port.
  return {"Open " + host + ":" + std::to_string(port) + " in browser", "open",
          [url = port_address(host, port)](gui::Window&, gui::App& app) { app.platform().open_url(url); }};
}

// Also used to start a container: the label, the icon and the target decide what is asked for, and
// confirm_and_stop receives the target unchanged.
TreeRowAction stop_action(std::string label, std::string icon, StopTarget target, const gui::WeakEntity<Sidebar>& weak) {
  return {std::move(label), std::move(icon), [weak, target = std::move(target)](gui::Window& w, gui::App& app) {
            weak.update(app, [&](Sidebar& s, gui::Context<Sidebar>& c) { confirm_and_stop(s, target, w, c); });
          }};
}

TreeRowAction open_agent_action(std::string space_id, std::string agent, const gui::WeakEntity<Sidebar>& weak) {
  return {"Open agent", "bot", [weak, space_id = std::move(space_id), agent = std::move(agent)](gui::Window&, gui::App& app) {
            weak.update(app, [&](Sidebar& s, gui::Context<Sidebar>& c) { open_agent_space(s, space_id, agent, c); });
          }};
}

gui::AnyElement with_menu(TreeRowItem item, RowEntries entries, const gui::WeakEntity<Sidebar>& weak, gui::App& cx) {
  // The id must be copied out before the item is moved into tree_row_element below. Reading the
  // key afterwards would read a moved-from item.
  std::string id(item.key.view());
  // A running row's ports and figures give way to its buttons, so that the title keeps its room.
  item.actions_over_trailing = true;
  return context_menu_host(cx, id, gui::AnyElement(tree_row_element(std::move(item)).w_full()), weak, std::move(entries));
}

// Draws one worker beneath its process. It has its own short menu with two copy entries instead of
// row_menu, and offers no stop, port or log entry.
gui::AnyElement worker_row(const api::RunningWorker& w, unsigned depth, float width, const gui::WeakEntity<Sidebar>& weak, gui::App& cx) {
  const auto& p = ui::pal();
  auto item = tree_row_item("run-w-" + std::to_string(w.pid), status_dot(p.done), w.label);
  auto metrics = metrics_text(w.cpu_percent, w.memory_bytes);
  // The name stands in for an empty command, so the tooltip has text to start with. The figures
  // are appended whatever the width, which keeps them reachable when the row is too narrow to show
  // them.
  std::string tip = w.command.empty() ? w.name : w.command;
  if (metrics) tip += std::string(kDot) + *metrics;
  item.tooltip = tip;
  if (metrics && metrics_fit(width, depth)) item.trailing.push_back(faint_label(*metrics));
  item.actions.push_back(copy_action("Copy command", w.command));
  // The padding sits on a wrapper around the row rather than on the row itself, and grows by 12
  // units a level: depth 2 gives 24.
  auto row = gui::div().flex().flex_col().pl(ui::zpx(12.0f * static_cast<float>(depth))).child(gui::AnyElement(tree_row_element(std::move(item)).w_full()));
  std::string id = "run-w-" + std::to_string(w.pid);
  // Command and pid are captured by value, because w is a reference into the listing and need not
  // live as long as the menu callback.
  return context_menu_host(cx, id, gui::AnyElement(std::move(row)), weak,
                           [command = w.command, pid = w.pid](const Sidebar&, const gui::WeakEntity<Sidebar>& sb) {
                             return Entries{copy_menu_entry("Copy command", command, sb),
                                            copy_menu_entry("Copy PID", std::to_string(pid), sb)};
                           });
}

gui::AnyElement indented(gui::AnyElement row, unsigned depth) {
  return gui::AnyElement(gui::div().flex().flex_col().pl(ui::zpx(12.0f * static_cast<float>(depth))).child(std::move(row)));
}

}  // namespace

// ---- texts

std::optional<std::string> metrics_text(std::optional<double> cpu, std::optional<std::uint64_t> memory) {
  // Collects the parts worth showing and returns nothing when none is left, so callers can test
  // the result instead of drawing an empty label.
  std::vector<std::string> parts;
  if (cpu) {
    // Rounding comes before the test: 0.4 becomes 0 and is dropped, while 0.5 becomes 1 and shows
    // as "1%".
    long whole = std::lround(*cpu);
    if (whole >= 1) parts.push_back(std::to_string(whole) + "%");
  }
  // Zero bytes counts as no reading, so 12.6 percent with zero memory gives just "13%".
  if (memory && *memory != 0) parts.push_back(memory_text(*memory));
  if (parts.empty()) return std::nullopt;
  return join(parts, kDot);
}

// Units are powers of 1024. Kilobytes are cut off, megabytes rounded, gigabytes given one decimal:
// 1536 bytes is "1 KB", 1572864 is "2 MB" and 1610612736 is "1.5 GB".
std::string memory_text(std::uint64_t bytes) {
  if (bytes < 1048576ull) return std::to_string(bytes / 1024) + " KB";
  if (bytes < 1073741824ull) return std::to_string(std::llround(static_cast<double>(bytes) / 1048576.0)) + " MB";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f GB", static_cast<double>(bytes) / 1073741824.0);
  return buf;
}

// Turns an age into a phrase. The wording depends on the shape of what short_age returns, so a
// change to its format has to be matched here.
std::string started_text(std::optional<std::int64_t> started, std::int64_t now) {
  if (!started) return std::string(kDash);
  std::string age = relative_time::short_age(*started, now);
  if (age == "now") return "just now";
  // A leading digit together with a final m, h, d or w marks an elapsed time, so "5m" becomes "5m
  // ago". Other text is taken as a date and gets "on". The empty check must come first, as front
  // and back need a character.
  if (!age.empty() && std::isdigit(static_cast<unsigned char>(age.front())) && std::string_view("mhdw").find(age.back()) != std::string_view::npos)
    return age + " ago";
  return "on " + age;
}

// Splits on whitespace, strips the directory from the first word and joins with single spaces:
// "/usr/bin/node  server.js" becomes "node server.js". Quotes have no special meaning, and paths
// in later words stay whole.
std::string short_command(std::string_view command) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < command.size()) {
    while (i < command.size() && std::isspace(static_cast<unsigned char>(command[i]))) ++i;
    std::size_t start = i;
    while (i < command.size() && !std::isspace(static_cast<unsigned char>(command[i]))) ++i;
    // Trailing whitespace ends the loop with an empty span, which must not be stored as a word.
    if (i > start) words.emplace_back(command.substr(start, i - start));
  }
  // A blank command has no first word to shorten. The empty result is what lets process_title fall
  // through to the process name.
  if (words.empty()) return {};
  if (auto slash = words[0].rfind('/'); slash != std::string::npos) words[0] = words[0].substr(slash + 1);
  return join(words, " ");
}

// Prefers the label, then the shortened command, then the name. The title also goes into the fold
// key and the stop target, so changing this order affects more than the visible text.
std::string process_title(const api::RunningProcess& p) {
  if (p.label) return *p.label;
  if (auto s = short_command(p.command); !s.empty()) return s;
  return p.name;
}

std::string build_title(const api::RunningBuild& b) { return b.label ? *b.label : short_command(b.command); }
std::string container_title(const api::RunningContainer& c) { return c.compose_service ? *c.compose_service : c.name; }

std::string build_state_text(const api::RunningBuild& b) {
  if (!b.is_queued()) return "running";
  // A queued build with no known position is described as first in line.
  return "waiting" + std::string(kDot) + fmt_text::ordinal(b.position.value_or(1));
}

// Health is added when the container reports one: "running, healthy" against plain "running".
std::string container_state_text(const api::RunningContainer& c) { return c.health ? c.state + ", " + *c.health : c.state; }

// Keeps what stands before the first colon, so "Working: tests" gives "Working". Without a colon,
// find returns npos and substr keeps the whole label.
std::string status_word(std::string_view label) { return std::string(label.substr(0, label.find(':'))); }

std::string details_text(const std::string& title, const std::vector<DetailPair>& pairs) {
  std::string out = title;
  // The line break comes before each pair, so the text ends without one and a title with no pairs
  // stays a single line.
  for (const auto& p : pairs) out += "\n" + p.label + ": " + p.value;
  return out;
}

std::string port_address(std::string_view host, std::uint16_t port) { return "http://" + std::string(host) + ":" + std::to_string(port); }

// Returns the host ports that can be opened in a browser: TCP ones, without repeats, in listing
// order. That order matters, because the chip, the open button and "Copy address" take the first.
std::vector<std::uint16_t> open_ports(const api::RunningContainer& c) {
  std::vector<std::uint16_t> out;
  // An inactive container yields no ports, which removes the chip, the open button and the address
  // entries from its row in one go.
  if (!c.is_active()) return out;
  // Docker lists a port published on both IPv4 and IPv6 twice: one address is enough.
  for (const auto& p : c.ports)
    if (p.protocol == "tcp" && std::find(out.begin(), out.end(), p.host) == out.end()) out.push_back(p.host);
  return out;
}

std::string build_log_key(const api::RunningBuild& b) {
  // A queued build's id carries a six-character prefix that is replaced by "heavy:". The id must
  // have at least six characters here, or substr throws. Other builds are found by their pid, like
  // processes.
  if (b.from_queue()) return "heavy:" + b.id.substr(6);
  return "process:" + std::to_string(b.pid);
}

// The order of the pairs is the order in the dialog and in the copied text. Missing values become
// a dash, so the set of lines is the same for each process.
std::vector<DetailPair> process_details(const api::RunningProcess& p, const std::string& space_name, const std::string& host,
                                        std::int64_t now) {
  std::vector<std::string> ports;
  for (auto port : p.ports) ports.push_back(host + ":" + std::to_string(port));
  // A reported zero is treated like a missing figure and shown as a dash, in line with
  // metrics_text, which leaves it out.
  const bool memory = p.memory_bytes && *p.memory_bytes != 0;
  return {
      {"Ports", ports.empty() ? std::string(kDash) : join(ports, ", ")},
      {"PID", std::to_string(p.pid)},
      {"Command", p.command.empty() ? std::string(kDash) : p.command},
      {"Folder", p.cwd ? *p.cwd : std::string(kDash)},
      {"Space", space_name},
      {"CPU", cpu_detail(p.cpu_percent)},
      {"Memory", memory ? memory_text(*p.memory_bytes) : std::string(kDash)},
      {"Workers", std::to_string(p.children.size())},
      {"Started", started_text(p.started_at, now)},
  };
}

std::vector<DetailPair> container_details(const api::RunningContainer& c, const std::string& space_name, const std::string& host,
                                          std::int64_t now) {
  std::vector<std::string> ports;
  // Lists the mappings as reported, without the filtering of open_ports: UDP ports, repeats and
  // those of an inactive container appear too, for example host port 8080 to 80/tcp.
  for (const auto& p : c.ports)
    ports.push_back(host + ":" + std::to_string(p.host) + " \xE2\x86\x92 " + std::to_string(p.container) + "/" + p.protocol);
  // The service is looked at only when there is a project, and a project without a service shows a
  // dash after the slash.
  std::string compose = c.compose_project ? *c.compose_project + " / " + c.compose_service.value_or(std::string(kDash))
                                          : std::string(kDash);
  return {
      {"Ports", ports.empty() ? std::string(kDash) : join(ports, ", ")},
      {"Container", c.name},
      {"ID", c.id},
      {"Image", c.image},
      {"State", container_state_text(c)},
      {"Compose", compose},
      {"Space", space_name},
      {"Started", started_text(c.started_at, now)},
  };
}

std::vector<DetailPair> build_details(const api::RunningBuild& b, const std::string& space_name, std::int64_t now) {
  std::vector<DetailPair> out = {
      {"Status", build_state_text(b)},
      {"Command", b.command},
      {"Folder", b.cwd},
      {"Space", space_name},
      {"PID", std::to_string(b.pid)},
      {"Processes", std::to_string(b.processes)},
      {"CPU", cpu_detail(b.cpu_percent)},
      {"Memory", memory_text(b.memory_bytes)},
      {"Source", b.from_queue() ? "corvex heavy queue" : "Detected build process"},
  };
  // The last pair changes its label along with its time: a waiting build tells when it was queued,
  // a running one when it began.
  if (b.is_queued()) out.push_back({"Queued", started_text(b.queued_at, now)});
  else out.push_back({"Started", started_text(b.started_at, now)});
  return out;
}

std::optional<StopTarget> process_stop(const api::RunningProcess& p) {
  // An empty result is what hides stopping: process_row then leaves out the button, and
  // stop_entries returns no menu entry.
  if (!p.offers_stop()) return std::nullopt;
  return StopTarget(ProcessStop{process_title(p), p.pid});
}

std::optional<StopTarget> build_stop(const api::RunningBuild& b) {
  if (!b.can_stop) return std::nullopt;
  // The target takes the process count, the queued state and the id besides the pid, so a waiting
  // build can be told from a running one when it is stopped.
  return StopTarget(BuildStop{build_title(b), b.pid, b.processes, b.is_queued(), b.id});
}

Entries stop_entries(const std::optional<StopTarget>& target, const gui::WeakEntity<Sidebar>& weak) {
  // Container targets give no entries here, because container_row builds its own start, restart
  // and stop entries.
  if (!target || std::holds_alternative<ContainerAction>(*target)) return {};
  const bool process = std::holds_alternative<ProcessStop>(*target);
  return {stop_menu_entry(process ? "Stop process" : "Stop build", "stop", *target, weak)};
}

bool metrics_fit(float width, unsigned depth) {
  if (width <= 0) return true;  // not laid out yet
  const float z = ui::zoom();
  // The width left after indentation must reach 240 units. At zoom 1 a row at depth 2 loses 54, so
  // the figures show from a width of 294. Both sides scale with the zoom, which keeps the limit
  // the same in relation to the text.
  return width - 27.0f * z * static_cast<float>(depth) >= 240.0f * z;
}

// ---- rows

gui::AnyElement process_row(Sidebar& s, const api::RunningProcess& p, const RowPlace& place, gui::Context<Sidebar>& cx) {
  const auto& pal = ui::pal();
  auto weak = cx.weak_entity();
  const std::string title = process_title(p);
  const std::string host = connection_text(s);
  // Worked out once and shared by the button and the menu, so the two agree on whether the process
  // can be stopped.
  auto stop = process_stop(p);
  const std::string key = "run-p-" + std::to_string(p.pid);
  // The product's own processes get a subdued dot, which sets them apart when the toggle shows
  // them.
  auto item = tree_row_item(key, status_dot(p.is_own() ? pal.fg_subtle : pal.done), title);
  item.subtitle = place.label;
  auto metrics = metrics_text(p.cpu_percent, p.memory_bytes);
  std::string tip = p.command.empty() ? p.name : p.command;
  if (metrics) tip += std::string(kDot) + *metrics;
  item.tooltip = tip;
  ports_chip(p.ports, item.trailing);
  // The figures come after the ports and are the first to go in a narrow row. The tooltip set
  // above still has them.
  if (metrics && metrics_fit(place.width, place.depth)) item.trailing.push_back(faint_label(*metrics));
  if (!p.ports.empty()) item.actions.push_back(open_port_action(host, p.ports.front()));
  if (p.agent_id) item.actions.push_back(open_agent_action(place.space_id, *p.agent_id, weak));
  item.actions.push_back(copy_action("Copy command", p.command));
  if (stop) item.actions.push_back(stop_action("Stop process", "stop", *stop, weak));

  // The key uses the title rather than the pid, so a restarted process keeps its workers open.
  // Processes of the same title in one space share the state.
  const std::string fold = "run.workers." + place.space_id + "." + title;
  // For workers, an entry in the folded set means open, the reverse of the group headers. A key
  // that was never touched therefore leaves the workers hidden.
  const bool open = s.folded.contains(fold);
  if (!p.children.empty()) item.fold_control = fold_button(fold, open, cx);

  // The callback owns copies of the process and its place, as the listing may be replaced before
  // the menu is used. The host and the time are read when it runs, so the start age isn't the one
  // from the last drawing.
  auto row = with_menu(std::move(item),
                       [p, place, title, stop](const Sidebar& me, const gui::WeakEntity<Sidebar>& sb) {
                         std::optional<menu::MenuEntry> agent;
                         if (p.agent_id) agent = open_agent_entry(me, place.space_id, *p.agent_id, sb);
                         return row_menu(me, p.ports, place.space_id, title, "process:" + std::to_string(p.pid),
                                         {{"Copy command", p.command}},
                                         process_details(p, place.space_name, connection_text(me), now_ms()),
                                         stop_entries(stop, sb), agent, false, sb);
                       },
                       weak, cx.app());
  if (p.children.empty() || !open) return indented(std::move(row), place.depth);
  auto col = gui::div().flex().flex_col().gap(ui::zpx(1)).child(indented(std::move(row), place.depth));
  // Workers sit one level below their process, and that depth also counts in metrics_fit, so their
  // figures disappear at a greater width than the parent's.
  for (const auto& w : p.children) col.child(worker_row(w, place.depth + 1, place.width, weak, cx.app()));
  return gui::AnyElement(std::move(col));
}

gui::AnyElement container_row(Sidebar& s, const api::RunningContainer& c, const RowPlace& place, gui::Context<Sidebar>& cx) {
  const auto& pal = ui::pal();
  auto weak = cx.weak_entity();
  const bool live = c.is_active();
  const auto ports = open_ports(c);
  const std::string host = connection_text(s);
  // The order of the tests matters. Inactive wins over any health, then unhealthy. A running
  // container without a health check compares unequal to "starting" and gets the done colour. What
  // remains, such as one still starting, is amber.
  gui::Hsla colour = !live                        ? pal.fg_faint
                     : c.health == "unhealthy"    ? pal.danger
                     : c.state == "running" && c.health != "starting" ? pal.done
                                                  : amber();
  auto item = tree_row_item("run-c-" + c.id, status_dot(colour), container_title(c));
  item.subtitle = place.label;
  item.dimmed = !live;
  item.tooltip = c.name + std::string(kDot) + c.image + std::string(kDot) + container_state_text(c);
  ports_chip(ports, item.trailing);
  // Healthy is the expected case and gets no label. Other health words are shown, with "unhealthy"
  // in the danger colour.
  if (c.health && *c.health != "healthy")
    item.trailing.push_back(faint_label(*c.health, *c.health == "unhealthy" ? std::optional(pal.danger) : std::nullopt));
  if (!ports.empty()) item.actions.push_back(open_port_action(host, ports.front()));
  item.actions.push_back(copy_action("Copy container name", c.name));
  // The row has one button that flips between start and stop. Restart is offered in the menu
  // alone, and just for a live container.
  if (!live) item.actions.push_back(stop_action("Start container", "play", ContainerAction{c.id, c.name, "start"}, weak));
  else item.actions.push_back(stop_action("Stop container", "stop", ContainerAction{c.id, c.name, "stop"}, weak));

  auto row = with_menu(std::move(item),
                       [c, place, ports, live](const Sidebar& me, const gui::WeakEntity<Sidebar>& sb) {
                         Entries extra;
                         if (!live) {
                           extra.push_back(stop_menu_entry("Start container", "play", ContainerAction{c.id, c.name, "start"}, sb));
                         } else {
                           extra.push_back(stop_menu_entry("Restart container", "restart", ContainerAction{c.id, c.name, "restart"}, sb));
                           extra.push_back(stop_menu_entry("Stop container", "stop", ContainerAction{c.id, c.name, "stop"}, sb));
                         }
                         return row_menu(me, ports, place.space_id, container_title(c), "container:" + c.id,
                                         {{"Copy container name", c.name}},
                                         container_details(c, place.space_name, connection_text(me), now_ms()), extra,
                                         std::nullopt, false, sb);
                       },
                       weak, cx.app());
  return indented(std::move(row), place.depth);
}

gui::AnyElement build_row(Sidebar&, const api::RunningBuild& b, const RowPlace& place, gui::Context<Sidebar>& cx) {
  const auto& pal = ui::pal();
  auto weak = cx.weak_entity();
  const bool queued = b.is_queued();
  const std::string title = build_title(b);
  auto stop = build_stop(b);
  // A waiting build is faint and dimmed, a running one amber, so the active ones stand out.
  auto item = tree_row_item("run-b-" + b.id, status_dot(queued ? pal.fg_faint : amber()), title);
  item.subtitle = place.label;
  item.dimmed = queued;
  const std::string state = build_state_text(b);
  auto metrics = metrics_text(b.cpu_percent, b.memory_bytes);
  if (queued) item.tooltip = b.command + std::string(kDot) + state;
  else item.tooltip = metrics ? b.command + std::string(kDot) + *metrics : b.command;
  const bool fits = metrics_fit(place.width, place.depth);
  // In a narrow row the waiting text shrinks to the bare ordinal instead of vanishing, because the
  // place in the queue is the one thing a waiting row has to tell.
  if (queued) item.trailing.push_back(faint_label(fits ? state : fmt_text::ordinal(b.position.value_or(1))));
  else if (metrics && fits) item.trailing.push_back(faint_label(*metrics));
  if (b.agent_id) item.actions.push_back(open_agent_action(place.space_id, *b.agent_id, weak));
  item.actions.push_back(copy_action("Copy command", b.command));
  if (stop) item.actions.push_back(stop_action("Stop build", "stop", *stop, weak));

  auto row = with_menu(std::move(item),
                       [b, place, title, stop](const Sidebar& me, const gui::WeakEntity<Sidebar>& sb) {
                         std::optional<menu::MenuEntry> agent;
                         if (b.agent_id) agent = open_agent_entry(me, place.space_id, *b.agent_id, sb);
                         // Builds have no ports, hence the empty list, and the agent entry goes
                         // first instead of after the addresses.
                         return row_menu(me, {}, place.space_id, title, build_log_key(b), {{"Copy command", b.command}},
                                         build_details(b, place.space_name, now_ms()), stop_entries(stop, sb), agent, true, sb);
                       },
                       weak, cx.app());
  return indented(std::move(row), place.depth);
}

}  // namespace sidebar::running
