// The listing page's render: header with breadcrumb and counts, the filter chips bar, and the
// table of the kind. Long tables are virtual: only the rows in view build their cells.
#include <array>

#include "kit/kit.h"
#include "kit/menu.h"
#include "kit/scrollbar.h"
#include "state/agent_status.h"
#include "state/relative_time.h"
#include "state/saved_page.h"
#include "state/shell_prefs.h"
#include "views/app/window_frame.h"
#include "views/board/agents_kanban.h"
#include "views/canvas/agent_canvas.h"
#include "views/dialogs/archived.h"
#include "views/listing/process_render.h"
#include "views/listing/table.h"
#include "views/menu/menu.h"
#include "views/listing/page.h"
#include "views/sidebar/agents_section.h"
#include "views/sidebar/app_tables.h"
#include "views/ui/buttons.h"
#include "views/ui/common.h"
#include "views/ui/extras.h"
#include "views/ui/forge.h"
#include "views/ui/icons.h"
#include "views/ui/location_chips.h"
#include "views/ui/page_header.h"
#include "views/ui/placeholders.h"
#include "views/ui/rows.h"
#include "views/ui/segmented.h"
#include "views/ui/status.h"
#include "views/ui/tooltips.h"

namespace listing {

namespace {

using gui::px;
using gui::rems;
using ui::zpx;
using Weak = gui::WeakEntity<ListingPage>;

// A failure's reason ("the server did not answer.") as the line under an empty state's title.
std::string sentence(std::string reason) {
  // Raises only the ASCII letters a to z, by arithmetic: "the server" becomes "The server". An
  // empty text, or one that starts with a digit, a capital or a multi-byte letter, comes back
  // unchanged.
  if (!reason.empty() && reason[0] >= 'a' && reason[0] <= 'z') reason[0] = static_cast<char>(reason[0] - 'a' + 'A');
  return reason;
}

// Sends a request to the root when the page is still there.
void request(const Weak& page, gui::App& cx, app::PageRequest r) {
  page.update(cx, [&](ListingPage&, gui::Context<ListingPage>& c) { c.emit(std::move(r)); });
}

// The handler holds a weak handle and its own copy of the location, so it neither keeps the page
// alive nor depends on the row that made it.
RowOpen open_location(Weak page, state::PageLocation location) {
  return [page, location](gui::Window&, gui::App& cx) { request(page, cx, app::page_request::Open{location}); };
}

// `size` is given before zoom. min_w_0 lets the element become narrower than its words inside a
// flex row, which truncate needs before it can cut anything.
gui::AnyElement text(std::string s, float size, gui::Hsla colour) {
  return gui::AnyElement(gui::div().min_w_0().truncate().text_size(zpx(size)).text_color(colour).child(gui::SharedString(std::move(s))));
}

bool studio() { return state::app_mode::current() == api::AppMode::Studio; }

std::optional<ui::Place> ui_place(const std::optional<SpacePlace>& p) {
  if (!p) return std::nullopt;
  return ui::Place{p->root, p->space, p->branch};
}

// Pictures are looked up by the root's id, so a nested space shows the picture of its root. The
// pointer is borrowed from the handle in the feeds and is good only while that handle is kept.
const api::Image* picture_of(const ListingPage& page, const std::optional<SpacePlace>& place) {
  if (!place) return nullptr;
  auto it = page.feeds().space_pictures.find(place->root->id);
  return it != page.feeds().space_pictures.end() ? it->second.get() : nullptr;
}

// Two lookups, from the space to its workspace id and from there to the name; a miss in either
// gives nothing. The names are tested first because feeds of a single workspace do not carry them,
// even though they do fill workspace_of_space.
std::optional<std::pair<std::string, std::string>> workspace_of(const ListingPage& page, const std::string& space) {
  if (!page.feeds().workspace_names) return std::nullopt;
  auto w = page.feeds().workspace_of_space.find(space);
  if (w == page.feeds().workspace_of_space.end()) return std::nullopt;
  auto n = page.feeds().workspace_names->find(w->second);
  if (n == page.feeds().workspace_names->end()) return std::nullopt;
  return std::pair{w->second, n->second};
}

// Without a known workspace the result is an empty element rather than none, so the cell still
// fills its column.
gui::AnyElement workspace_cell(const ListingPage& page, const std::optional<std::string>& space) {
  auto w = space ? workspace_of(page, *space) : std::nullopt;
  if (!w) return gui::AnyElement(gui::div());
  // The workspace's own icon, as the sidebar draws it.
  sidebar::WorkspaceEntry entry;
  entry.id = w->first;
  entry.name = w->second;
  entry.known = true;
  // A workspace without a stored look keeps the entry's default appearance and still shows its
  // name.
  if (auto look = page.feeds().workspace_looks.find(w->first); look != page.feeds().workspace_looks.end()) {
    entry.appearance = look->second.appearance;
    entry.row = look->second.picture;
  }
  return gui::AnyElement(gui::div().flex().items_center().gap(zpx(6)).min_w_0()
                             .child(gui::div().flex_none().child(entity_icon::icon_element(ui::workspace_icon(entry), 14 * ui::zoom())))
                             .child(text(w->second, 13, ui::pal().fg_subtle)));
}

// What one render hands to its rows. items() and signature() read `agents` when it is set and
// `kept` otherwise, so one of the two has to be set before either is called. The shared pointers
// keep these rows alive for as long as a row callback holds the frame, even after the page has
// swapped in newer ones.
struct Frame {
  // The rows, made off the main thread: the agents', or the conversations' and documents'.
  std::shared_ptr<const AgentView> agents;
  std::shared_ptr<const KindItems> kept;
  const std::vector<Item>& items() const { return agents ? agents->items : kept->items; }
  std::size_t signature() const { return agents ? agents->signature : kept->signature; }
  std::vector<ListingColumn> columns;
  bool workspace = false;
  std::int64_t now = 0;
  // Turned on for the agents list alone. Conversation rows then carry their id as motion key;
  // shell rows carry theirs regardless of this flag.
  bool motion_keys = false;
};

// Live items index the feed and others the archived list, which must be present by then because it
// is dereferenced here. The rows were made earlier than they are drawn, so an index may lie past
// the end of a list that has since become shorter; that gives null, and the caller draws an empty
// element.
const api::ConversationSummary* conversation_of(const ListingPage& page, const Item& item) {
  const auto& list = item.source == Source::Live ? page.feeds().conversations : *page.archived_conversations;
  return item.index < list.size() ? &list[item.index] : nullptr;
}

// The agent that opened the row's tab, by the tab's creator; the row's nesting names one otherwise.
std::optional<std::string> opener_of(const ListingPage& page, const std::optional<std::string>& tab) {
  const Feeds& f = page.feeds();
  return origin_title(tab, f.spaces, f.conversations, f.shell_agents, sidebar::agents::shell_agent_label);
}

// Pushes the cells in the order of f.columns, and `col` moves on with each push, so a cell added,
// dropped or moved here needs the same change in the column list. The workspace cell is the
// optional one; f.workspace must be the flag the columns were made with, or the cells after it
// land one column off. A live row opens its tab, an archived one opens a dialog.
ListingRow conversation_row(const ListingPage& page, const Weak& weak, const api::ConversationSummary& c, const Frame& f,
                            std::uint32_t depth, const std::string* origin) {
  const auto& p = ui::pal();
  auto place = find_with_root(page.feeds().spaces, c.space_id);
  std::string title = display_title(c);
  std::string tool = tool_of(c.seat);
  std::vector<gui::AnyElement> cells;
  // An archived row keeps the bare element. A live one is wrapped together with its status, and
  // `word` goes into the id because both glyphs of a row share the same conversation id.
  auto status_wrap = [&](const char* word, gui::AnyElement e) {
    if (c.archived) return e;
    return entity_icon::glyph(std::move(e), gui::SharedString(std::string("list-") + word + "-" + c.id),
                              agent_status::for_row(c, std::nullopt));
  };
  gui::AnyElement status;
  // The order decides: archived comes before any activity. An idle agent that waits with a kind
  // other than Other gets the waiting dot; Other falls through to the plain activity dot, like a
  // row that waits for nothing.
  if (c.archived) status = gui::AnyElement(ui::icon("archive", p.fg_faint, 14 * ui::zoom()));
  else if (c.activity == api::AgentActivity::Idle && c.waiting && c.waiting->kind != api::WaitingKind::Other)
    status = ui::queue_status_dot(static_cast<std::uint8_t>(c.waiting->kind), 14 * ui::zoom());
  else status = ui::done_status_dot(static_cast<std::uint8_t>(c.activity), finished_unseen(c), 14 * ui::zoom());
  std::size_t col = 0;
  cells.push_back(cell_box(f.columns[col++], status_wrap("status", std::move(status))));
  cells.push_back(cell_box(f.columns[col++], status_wrap("logo", ui::tool_logo(tool, 14 * ui::zoom()))));
  std::optional<std::string> tab = c.tab ? std::optional<std::string>(c.tab->id) : std::nullopt;
  std::optional<std::string> opener = opener_of(page, tab);
  // The opener found through the tab goes before the origin passed in by the list's nesting, which
  // may be null. `&*opener` points at a local, so title_cell may use it during the call but the
  // row must not keep it.
  cells.push_back(cell_box(f.columns[col++], title_cell(title, c.archived ? p.fg_subtle : p.fg, tab, depth, opener ? &*opener : origin)));
  if (f.workspace)
    cells.push_back(cell_box(f.columns[col++], workspace_cell(page, place ? std::optional<std::string>(place->root->id) : std::nullopt)));
  cells.push_back(cell_box(f.columns[col++], ui::place_chip("list-" + c.id, ui_place(place), picture_of(page, place), 13 * ui::zoom(), true)));
  cells.push_back(cell_box(f.columns[col++], branch_chip(c.id, ui_place(place), 13 * ui::zoom(), true)));
  // An empty last action is treated like a missing one, so the cell is not given an empty full
  // text.
  std::optional<std::string> full = c.last_action && !c.last_action->empty() ? c.last_action : std::nullopt;
  cells.push_back(cell_box(f.columns[col++], last_action_cell(c.id, last_action_text(c), full)));
  cells.push_back(cell_box(f.columns[col++], steps_cell(c.steps)));
  cells.push_back(cell_box(f.columns[col++], text(relative_time::short_age(c.last_activity_at, f.now), 12, p.fg_faint)));
  ListingRow row;
  row.cells = std::move(cells);
  row.id = "list-conversation-" + c.id;
  if (f.motion_keys) row.motion_key = c.id;
  // The tab menu needs a tab to act on, so a live conversation without one gets neither the keys
  // nor the menu. It can still be opened by the request below.
  if (!c.archived && c.tab) {
    row.tab = TabKeys{c.space_id, c.tab->id, std::nullopt};
    row.tab_menu = [weak](const TabKeys& keys, const std::string& menu, gui::App& app) { return tab_menu_items(weak, keys, menu, app); };
  }
  if (!c.archived) {
    // The conversation id goes along even when `tab` is empty, so the request still names the
    // conversation it is about.
    app::page_request::Reveal reveal{c.space_id, tab, std::nullopt, c.id};
    row.open = [weak, reveal](gui::Window&, gui::App& cx) { request(weak, cx, reveal); };
    row.page = state::SavedPage(state::saved::Space{c.space_id, tab, std::nullopt});
  } else {
    // The dialog's content is gathered while the row is built, and the click handler captures it
    // by value. The dialog therefore shows the conversation as it was at the last drawing of the
    // row, even if the list has changed since.
    dialogs::ArchivedConversation d;
    d.title = gui::SharedString(title);
    // Paragraphs go before the single summary text, which is used only when there are none. With
    // neither, the dialog's summary stays empty.
    if (!c.summary_paragraphs.empty()) {
      for (const auto& s : c.summary_paragraphs) d.summary.emplace_back(s);
    } else if (c.summary) {
      d.summary.emplace_back(*c.summary);
    }
    d.steps = c.steps;
    std::optional<std::string> folder;
    if (place) {
      // Slashes at the end are cut so that the folder has one form for relative_path: "/work/app/"
      // becomes "/work/app". A path made of slashes alone ends up empty. Without a place, `folder`
      // stays unset.
      std::string path = place->space->path;
      while (!path.empty() && path.back() == '/') path.pop_back();
      folder = path;
    }
    for (const auto& w : c.written_paths) d.files_written.emplace_back(relative_path(w, folder));
    if (place) d.space = gui::SharedString(space_label(*place->root));
    if (place && place->branch) d.branch = gui::SharedString(*place->branch);
    if (c.last_action) d.last_action = gui::SharedString(*c.last_action);
    if (place) {
      // Only the id is kept for the handler. `place` points into the feeds, which may have been
      // replaced by the time of the click.
      std::string root = place->root->id;
      d.open_space = [weak, root](gui::Window&, gui::App& cx) {
        // The overview opens on its list, not on a canvas the user cannot see the agent on.
        if (agents_view::load(cx, agents_view::overview_path()).view == agents_view::AgentsView::Canvas)
          agents_view::set_view(cx, agents_view::overview_path(), agents_view::AgentsView::List);
        request(weak, cx, app::page_request::Open{state::page::Overview{root}});
      };
    }
    std::string id = c.id;
    d.resume = [weak, id](gui::Window&, gui::App& cx) { request(weak, cx, app::page_request::ResumeAgent{id}); };
    row.open = [d](gui::Window& w, gui::App& cx) { dialogs::show_archived_conversation(w, cx, d); };
  }
  return row;
}

// Fills the same columns as conversation_row, for an agent known by its pane instead of a
// conversation. The pane id therefore makes the element ids, the row id and the motion key. The
// optional workspace cell follows the same flag as there.
ListingRow shell_row(const ListingPage& page, const Weak& weak, const api::ShellAgent& a, const Frame& f, std::uint32_t depth,
                     const std::string* origin) {
  const auto& p = ui::pal();
  auto place = find_with_root(page.feeds().spaces, a.space_id);
  std::string label = sidebar::agents::shell_agent_label(a);
  agent_status::AgentStatusInput in;
  // The activity is the one input set here; the other fields of the status input keep their
  // defaults.
  in.activity = a.activity;
  auto summary = agent_status::summarize(a.tool, label, in);
  std::vector<gui::AnyElement> cells;
  std::size_t col = 0;
  cells.push_back(cell_box(f.columns[col++], entity_icon::glyph(ui::status_dot(static_cast<std::uint8_t>(a.activity), 14 * ui::zoom()),
                                                                gui::SharedString("list-status-" + a.pane_id), summary)));
  cells.push_back(cell_box(f.columns[col++], entity_icon::glyph(ui::tool_logo(a.tool, 14 * ui::zoom()),
                                                                gui::SharedString("list-logo-" + a.pane_id), summary)));
  std::optional<std::string> opener = opener_of(page, a.tab_id);
  cells.push_back(cell_box(f.columns[col++], title_cell(shell_title(a, label), p.fg, a.tab_id, depth, opener ? &*opener : origin)));
  if (f.workspace)
    cells.push_back(cell_box(f.columns[col++], workspace_cell(page, place ? std::optional<std::string>(place->root->id) : std::nullopt)));
  cells.push_back(cell_box(f.columns[col++], ui::place_chip("list-" + a.pane_id, ui_place(place), picture_of(page, place), 13 * ui::zoom(), true)));
  cells.push_back(cell_box(f.columns[col++], branch_chip(a.pane_id, ui_place(place), 13 * ui::zoom(), true)));
  cells.push_back(cell_box(f.columns[col++], last_action_cell(a.pane_id, "Started by hand \u00b7 tab " + a.location, std::nullopt)));
  // Two empty cells stand where a conversation shows its steps and its age, so the row has as many
  // cells as there are columns.
  cells.push_back(cell_box(f.columns[col++], gui::AnyElement(gui::div())));
  cells.push_back(cell_box(f.columns[col++], gui::AnyElement(gui::div())));
  ListingRow row;
  row.cells = std::move(cells);
  row.id = "list-shell-" + a.pane_id;
  row.motion_key = a.pane_id;
  row.tab = TabKeys{a.space_id, a.tab_id, a.pane_id};
  row.tab_menu = [weak](const TabKeys& keys, const std::string& menu, gui::App& app) { return tab_menu_items(weak, keys, menu, app); };
  // There is no conversation to name, so the request goes by space and tab; the pane id travels in
  // the tab keys above instead.
  app::page_request::Reveal reveal{a.space_id, a.tab_id, std::nullopt, std::nullopt};
  row.open = [weak, reveal](gui::Window&, gui::App& cx) { request(weak, cx, reveal); };
  row.page = state::SavedPage(state::saved::Space{a.space_id, a.tab_id, std::nullopt});
  return row;
}

// Reads the folders from f.kept, so it may be called only with a frame made from kind items, not
// with one made from agent rows. Its cells follow the document columns, with the workspace again
// as the optional one.
ListingRow document_row(const ListingPage& page, const Weak& weak, const api::DocumentEntry& d, const Frame& f) {
  const auto& p = ui::pal();
  const auto& folders = f.kept->folders;
  std::vector<gui::AnyElement> cells;
  std::size_t col = 0;
  cells.push_back(cell_box(f.columns[col++], gui::AnyElement(ui::icon("document", p.fg_subtle, 14 * ui::zoom()))));
  cells.push_back(cell_box(f.columns[col++], gui::AnyElement(gui::div().min_w_0().truncate().text_size(zpx(13))
                                                                 .font_weight(gui::FontWeight::Medium).text_color(p.fg)
                                                                 .child(gui::SharedString(d.title.empty() ? "Untitled" : d.title)))));
  std::string folder = folder_text(d, folders);
  // A document without a folder text gets a faint dash, which sets it apart from one whose folder
  // is named.
  cells.push_back(cell_box(f.columns[col++], folder.empty() ? text("\u2014", 13, p.fg_faint) : text(folder, 13, p.fg_subtle)));
  if (f.workspace) {
    // For documents render sets f.workspace from the presence of workspace_names, and this
    // dereference relies on that. An id without a name leaves the cell's text empty.
    auto n = page.feeds().workspace_names->find(d.workspace_id);
    cells.push_back(cell_box(f.columns[col++], text(n != page.feeds().workspace_names->end() ? n->second : "", 13, p.fg_subtle)));
  }
  cells.push_back(cell_box(f.columns[col++], text(relative_time::short_age(d.created_at, f.now), 12, p.fg_faint)));
  cells.push_back(cell_box(f.columns[col++], text(relative_time::short_age(d.updated_at, f.now), 12, p.fg_faint)));
  ListingRow row;
  row.cells = std::move(cells);
  row.id = "list-doc-" + d.id;
  row.open = open_location(weak, state::page::Document{d.id});
  row.page = state::SavedPage(state::saved::Document{d.id});
  return row;
}

// Other callers pass status_dot an agent's activity cast to a number, so these literals have to
// keep step with that enum. Ended leaves the switch for the archive icon. With no default label, a
// compiler can warn when a new state has no case here.
gui::AnyElement section_mark(AgentState s) {
  switch (s) {
    case AgentState::NeedsYou: return ui::status_dot(2, 14 * ui::zoom());
    case AgentState::Working: return ui::status_dot(1, 14 * ui::zoom());
    case AgentState::Idle: return ui::status_dot(0, 14 * ui::zoom());
    case AgentState::Ended: break;
  }
  return gui::AnyElement(ui::icon("archive", ui::pal().fg_faint, 14 * ui::zoom()));
}

// The element of one item of the virtual table.
gui::AnyElement item_element(const Weak& weak, const Frame& f, std::size_t ix, gui::App& cx) {
  // Runs when a row comes into view, which can be well after the render that made the frame. So
  // the page may be gone and the feeds may be shorter than the rows expect; the handle and each
  // index are tested again, and a failed test ends in an empty div, so the list gets an element in
  // every case.
  auto page_handle = weak.upgrade();
  if (!page_handle || ix >= f.items().size()) return gui::AnyElement(gui::div());
  const ListingPage& page = page_handle->read(cx);
  const Item& item = f.items()[ix];
  const bool reduced = cx.reduced_motion();
  switch (item.source) {
    case Source::Header: {
      AgentState state = item.state;
      // `open` is the state the header was drawn with, and the click asks for its opposite rather
      // than flipping whatever holds at that moment.
      auto toggle = [weak, state, open = item.open](gui::Window&, gui::App& app) {
        weak.update(app, [&](ListingPage& p, gui::Context<ListingPage>& c) { p.set_section_open(state, !open, c); });
      };
      // The state's number picks from both tables, so the words and the labels have to stand in
      // the order of the enum.
      int n = static_cast<int>(item.state);
      return section_header(std::string("list-section-") + kStateWords[n], section_mark(item.state), kStateLabels[n], item.count,
                            item.open, toggle);
    }
    case Source::Live:
    case Source::Archived:
      if (const auto* c = conversation_of(page, item))
        return row_frame(conversation_row(page, weak, *c, f, item.depth, item.origin.get()), page.row_motion, reduced, cx);
      break;
    case Source::Shell:
      if (item.index < page.feeds().shell_agents.size())
        return row_frame(shell_row(page, weak, page.feeds().shell_agents[item.index], f, item.depth, item.origin.get()), page.row_motion, reduced, cx);
      break;
    case Source::Document:
      if (item.index < page.feeds().documents.size())
        return row_frame(document_row(page, weak, page.feeds().documents[item.index], f), page.row_motion, reduced, cx);
      break;
  }
  return gui::AnyElement(gui::div());
}

}  // namespace

namespace {

// Brings the kept list state in line with this frame, then gives it the callback that builds rows
// on demand. The heights have to be settled first, because the list lays out by them and a height
// from another set of rows would put rows in the wrong place.
gui::AnyElement virtual_table(ListingPage& page, const Weak& weak, std::shared_ptr<Frame> frame, gui::Context<ListingPage>& cx) {
  auto& st = *page.rows_state.s_;
  const auto& items = frame->items();
  std::size_t n = items.size();
  // Heights are kept by position while the items and the zoom stay the same; any change measures again.
  const std::size_t signature = frame->signature();
  const std::uint32_t zoom = state::zoom::current();
  // A new row count starts the heights afresh and moves the top only if it now lies past the end:
  // with row 7 at the top and 4 rows left, row 3 becomes the top, and an empty list uses 0. With
  // an equal count, a new signature or zoom forgets the heights but leaves the scroll position
  // alone.
  if (st.heights.size() != n) {
    st.heights.assign(n, std::nullopt);
    if (st.top.item_ix >= n) st.top = {n == 0 ? 0 : n - 1, px(0)};
  } else if (signature != page.rows_signature || zoom != page.rows_zoom) {
    std::fill(st.heights.begin(), st.heights.end(), std::nullopt);
  }
  // Stored after the comparison above; stored before it, the old values would be lost and no
  // change would ever be noticed.
  page.rows_signature = signature;
  page.rows_zoom = zoom;
  // Holds the frame itself, so rows built later use the items, columns and clock reading of this
  // render. The page is held weakly and looked up again for each row.
  st.render = [weak, frame](std::size_t ix, gui::Window&, gui::App& app) { return item_element(weak, *frame, ix, app); };
  auto sort = page.sort;
  HeadClick click = [weak](std::size_t i, gui::Window&, gui::App& app) {
    weak.update(app, [&](ListingPage& p, gui::Context<ListingPage>& c) { p.on_head_click(i, c); });
  };
  (void)cx;
  // A table wider than the page (a narrow window, a large zoom) scrolls sideways by the bar under it.
  return sideways("listing-scroll",
                  gui::div().flex().flex_col().child(heads_row(sort, frame->columns, click))
                      .child(gui::AnyElement(gui::list(page.rows_state).flex_grow(1).min_h(px(0)).w_full())),
                  least_width(frame->columns), page.table_scroll, "listing-scrollbar");
}

// ---- chips bar

struct MenuChip {
  std::string id;
  std::string icon;
  std::string all_label;
  // Empty means that nothing is filtered; the chip then shows `all_label`.
  std::optional<std::string> value;
  std::vector<FilterOption> options;
  // Writes the choice into the page's filter. The menu's first entry calls it with an empty value,
  // so it has to accept that as clearing the filter.
  std::function<void(ListingPage&, std::optional<std::string>)> store;
};

// Labels the chip with the chosen option and builds its menu in a factory, from a shared copy of
// the chip that outlives this call. A value that matches no option, such as a space no longer
// listed, leaves the label at `all_label`.
gui::AnyElement menu_chip(gui::App& cx, const Weak& weak, MenuChip chip) {
  const auto& p = ui::pal();
  std::string label = chip.all_label;
  if (chip.value)
    for (const auto& o : chip.options)
      if (o.value == *chip.value) label = o.label;
  auto trigger = ui::labelled_dropdown_trigger(gui::SharedString(chip.id), gui::AnyElement(ui::icon(chip.icon, p.fg_subtle, 14 * ui::zoom())),
                                               label)
                     .text_size(zpx(12));
  // Comes after the trigger has read the id, the icon and the label: from here on `chip` is moved
  // from and `shared` holds its content.
  auto shared = std::make_shared<MenuChip>(std::move(chip));
  return kit::dropdown_menu(cx, gui::SharedString(shared->id), std::move(trigger), menu::factory([shared, weak](gui::Window&, gui::App&) {
    std::vector<menu::MenuEntry> entries;
    auto entry = [&](std::string label, std::optional<std::string> value) {
      // The all entry is checked for an empty value and also for one that no option has, which
      // keeps the menu in step with the chip's label. With options a and b and a stored c, it is
      // the one that carries the mark.
      bool checked = value == shared->value || (!value && !std::any_of(shared->options.begin(), shared->options.end(),
                                                                       [&](const FilterOption& o) { return shared->value == o.value; }));
      auto e = menu::MenuEntry::item(gui::SharedString(std::move(label))).click([shared, weak, value](const gui::ClickEvent&, gui::Window&, gui::App& app) {
        weak.update(app, [&](ListingPage& pg, gui::Context<ListingPage>& c) {
          // Goes through change_filters, as the toggles and the pills do, instead of writing to
          // the page directly.
          pg.change_filters([&](ListingPage& me) { shared->store(me, value); }, c);
        });
      });
      e.checked = checked;
      entries.push_back(std::move(e));
    };
    entry(shared->all_label, std::nullopt);
    for (const auto& o : shared->options) entry(o.label, o.value);
    return entries;
  }));
}

struct Pill {
  std::string label;
  // Ends the id of the pill's clear button, so two pills of one bar must not share a key.
  std::string key;
  std::function<void(ListingPage&)> clear;  // none: the query
};

// The search field is 240 px (at 100 %), or as wide as its placeholder needs when that is more,
// so the placeholder's words are never cut.
float search_width(gui::App& app, ListingKind kind) {
  gui::TextSystem& ts = app.text_system();
  const gui::SharedString text{std::string(search_placeholder(kind))};
  // The length of the run is in bytes, as size() counts them, so it covers the whole text even
  // where a character such as an ellipsis takes several bytes.
  gui::FontRun run{text.view().size(), ts.resolve_font(gui::Font{kit::theme(app).font_family, gui::FontWeight::Normal})};
  // Shaped at 13 px without zoom. The caller puts the result through zpx, so the zoom is applied
  // once.
  auto line = ts.shape_line(text, gui::px(13), std::span(&run, 1));
  // Around the words: the 8 px before the 14 px icon, the 4 px gap, the caret's 2 px, the 2 px
  // after, the borders and a pixel of rounding.
  constexpr float kFrame = 8 + 14 + 4 + 2 + 2 + 2 + 1;
  // kFrame comes to 33. Words 180 px wide need 213 and get the minimum of 240, while words 230 px
  // wide get 263. If the text cannot be shaped its width counts as 0, which also leads to 240.
  return std::max(240.f, std::ceil((line ? line->width.value : 0.f) + kFrame));
}

// Collects the controls of the page's kind and a pill for each filter in force, then lays out both
// in one wrapping row. For agents and pull requests the values shown come from the effective
// filter, while the handlers write to the stored one, so the two must not be mixed up when a
// filter is added. A new filter needs its control, its pill and the pill's clear action.
gui::AnyElement filter_bar(ListingPage& page, const Weak& weak, gui::Context<ListingPage>& cx) {
  const auto& p = ui::pal();
  std::string bar_id = std::string(kind_word(page.kind)) + "-filters";
  std::vector<gui::AnyElement> controls;
  std::vector<Pill> pills;
  if (page.search)
    // No wider than the bar: a page narrower than the field (a small window) keeps it inside.
    controls.push_back(gui::AnyElement(gui::div().id(gui::SharedString(bar_id + "-search")).w(zpx(search_width(cx.app(), page.kind))).flex_none()
                                           .max_w(gui::relative(1)).min_w(px(0))
                                           .child(ui::search_field(*page.search).w_full())));
  // Wraps an edit of the filters into a click handler. The edit is captured by value because the
  // handler outlives this function, and it is skipped when the page is gone.
  auto change = [weak](std::function<void(ListingPage&)> f) {
    return [weak, f](gui::Window&, gui::App& app) {
      weak.update(app, [&](ListingPage& pg, gui::Context<ListingPage>& c) { pg.change_filters(f, c); });
    };
  };
  auto words = [](auto const& set) {
    std::vector<FilterOption> out;
    for (const auto& w : set) out.push_back({std::string(w.word), std::string(w.label)});
    return out;
  };
  // Falls back to the raw value when no option has it, so a filter whose option has disappeared
  // still gets a readable pill that can be removed.
  auto label_of = [](const std::vector<FilterOption>& options, const std::string& value) {
    for (const auto& o : options)
      if (o.value == value) return o.label;
    return value;
  };
  std::string query = trimmed(page.kind == ListingKind::Agents         ? page.agent_filter.query
                              : page.kind == ListingKind::PullRequests ? page.pull_filter.query
                                                                       : page.process_filter.query);
  // The query was trimmed above, so one made of blanks alone gives no pill. The null action makes
  // the loop below use clear_query.
  if (!query.empty()) pills.push_back({"\u201c" + query + "\u201d", "query", nullptr});
  if (page.kind == ListingKind::Agents) {
    AgentFilter eff = page.effective_agent_filter();
    bool shown = page.workspaces_shown();
    controls.push_back(menu_chip(cx, weak, {"agents-state", "status-idle", "All states", eff.state, words(kAgentStates),
                                            [](ListingPage& me, auto v) { me.agent_filter.state = v; }}));
    if (shown)
      controls.push_back(menu_chip(cx, weak, {"agents-workspace", "general", "All workspaces", eff.workspace_id, page.agent_options().workspace_options,
                                              [](ListingPage& me, auto v) { me.agent_filter.workspace_id = v; }}));
    // Takes the workspace filter into account, so it needs `eff` first. The same list serves the
    // chip and, further down, the label of the space's pill, so both use the same wording.
    auto spaces = agent_space_menu(page.agent_options(), shown, eff.workspace_id);
    controls.push_back(menu_chip(cx, weak, {"agents-space", "space", "All spaces", eff.space_id, spaces,
                                            [](ListingPage& me, auto v) { me.agent_filter.space_id = v; }}));
    controls.push_back(menu_chip(cx, weak, {"agents-provider", "bot", "All providers", eff.provider, page.agent_options().provider_options,
                                            [](ListingPage& me, auto v) { me.agent_filter.provider = v; }}));
    std::string pr_label = pull_wording(page.feeds().pull_request_groups, studio()).has_label;
    // `on` is the value as drawn, and the click writes its opposite. Two clicks that arrive before
    // the next drawing therefore do the same as one.
    controls.push_back(toggle_chip("agents-with-pr", "pull-request", pr_label, eff.with_pr,
                                   change([on = eff.with_pr](ListingPage& me) { me.agent_filter.with_pr = !on; })));
    // A state word that has no index in kAgentStates gives no pill, because the label is taken
    // from that table.
    if (eff.state)
      if (auto i = agent_state_index(*eff.state))
        pills.push_back({std::string(kAgentStates[*i].label), "state", [](ListingPage& me) { me.agent_filter.state.reset(); }});
    if (eff.workspace_id)
      pills.push_back({label_of(page.agent_options().workspace_options, *eff.workspace_id), "workspace",
                       [](ListingPage& me) { me.agent_filter.workspace_id.reset(); }});
    if (eff.space_id)
      pills.push_back({label_of(spaces, *eff.space_id), "space", [](ListingPage& me) { me.agent_filter.space_id.reset(); }});
    if (eff.provider)
      pills.push_back({label_of(page.agent_options().provider_options, *eff.provider), "provider",
                       [](ListingPage& me) { me.agent_filter.provider.reset(); }});
    if (eff.with_pr) pills.push_back({pr_label, "pr", [](ListingPage& me) { me.agent_filter.with_pr = false; }});
  } else if (page.kind == ListingKind::Processes) {
    const ProcessFilter& f = page.process_filter;
    auto spaces = process_space_options(page);
    // `top` is set only if the stored space is still among the options. Otherwise the chip reads
    // "All spaces" and there is no pill, while the stored top_id itself is left as it is.
    std::optional<std::string> top;
    if (f.top_id && std::any_of(spaces.begin(), spaces.end(), [&](const FilterOption& o) { return o.value == *f.top_id; })) top = f.top_id;
    std::optional<std::string> kind_value = f.kind ? std::optional<std::string>(std::string(process_kind_word(*f.kind))) : std::nullopt;
    // The chip shows the icon of the chosen kind, and the container icon while no kind is chosen.
    std::string icon = kind_value ? std::string(process_rows::kind_icon(*kind_value)) : std::string("container");
    controls.push_back(menu_chip(cx, weak, {"processes-kind", icon, "All kinds", kind_value, words(kProcessKinds),
                                            [](ListingPage& me, auto v) {
                                              // The menu works with words and the filter with an
                                              // enum, so the word is parsed back. The "All kinds"
                                              // entry passes no value and clears the filter.
                                              me.process_filter.kind = v ? parse_process_kind(*v) : std::nullopt;
                                            }}));
    controls.push_back(menu_chip(cx, weak, {"processes-space", "space", "All spaces", top, spaces,
                                            [](ListingPage& me, auto v) { me.process_filter.top_id = v; }}));
    controls.push_back(toggle_chip("processes-running-only", "play", "Running only", f.only_running,
                                   change([on = f.only_running](ListingPage& me) { me.process_filter.only_running = !on; })));
    // The kind's number is the position in kProcessKinds, so that table has to keep the order of
    // the enum.
    if (f.kind)
      pills.push_back({std::string(kProcessKinds[static_cast<std::size_t>(*f.kind)].label), "kind",
                       [](ListingPage& me) { me.process_filter.kind.reset(); }});
    if (top) pills.push_back({label_of(spaces, *top), "space", [](ListingPage& me) { me.process_filter.top_id.reset(); }});
    if (f.only_running) pills.push_back({"Running only", "running", [](ListingPage& me) { me.process_filter.only_running = false; }});
  } else {
    // Whatever is neither agents nor processes comes here, and page.pulls is read without a test.
    // A further kind with a search field would need its own branch above.
    PullFilter eff = page.effective_pull_filter();
    std::vector<FilterOption> authors;
    for (const auto& a : page.pulls->author_options) authors.push_back({a, a});
    controls.push_back(menu_chip(cx, weak, {"pulls-state", "pull-request", "All states", eff.state, words(kPullStates),
                                            [](ListingPage& me, auto v) { me.pull_filter.state = v; }}));
    controls.push_back(menu_chip(cx, weak, {"pulls-repo", "repo", "All repositories", eff.space_id, page.pulls->repository_options,
                                            [](ListingPage& me, auto v) { me.pull_filter.space_id = v; }}));
    controls.push_back(menu_chip(cx, weak, {"pulls-author", "user", "All authors", eff.author, authors,
                                            [](ListingPage& me, auto v) { me.pull_filter.author = v; }}));
    // The chip is offered only if some request is the user's own. The pill below does not ask for
    // that, so a filter that is on can still be taken off.
    if (page.pulls->any_mine)
      controls.push_back(toggle_chip("pulls-mine", "user", "Mine", eff.mine,
                                     change([on = eff.mine](ListingPage& me) { me.pull_filter.mine = !on; })));
    controls.push_back(toggle_chip("pulls-with-agents", "bot", "With agents", eff.with_agents,
                                   change([on = eff.with_agents](ListingPage& me) { me.pull_filter.with_agents = !on; })));
    if (eff.state)
      if (auto i = pull_state_index(*eff.state))
        pills.push_back({std::string(kPullStates[*i].label), "state", [](ListingPage& me) { me.pull_filter.state.reset(); }});
    if (eff.space_id)
      pills.push_back({label_of(page.pulls->repository_options, *eff.space_id), "repo", [](ListingPage& me) { me.pull_filter.space_id.reset(); }});
    if (eff.author) pills.push_back({*eff.author, "author", [](ListingPage& me) { me.pull_filter.author.reset(); }});
    if (eff.mine) pills.push_back({"Mine", "mine", [](ListingPage& me) { me.pull_filter.mine = false; }});
    if (eff.with_agents) pills.push_back({"With agents", "agents", [](ListingPage& me) { me.pull_filter.with_agents = false; }});
  }
  auto bar = gui::div().id(gui::SharedString(bar_id)).flex().flex_row().flex_wrap().items_center().flex_none().gap(rems(0.5f))
                 .min_h(zpx(44)).py(zpx(6)).px_(zpx(8)).border_b(px(1)).border_color(ui::with_alpha(p.line, 0.6f));
  for (auto& c : controls) bar.child(std::move(c));
  // Without pills the whole group is left out, including the dividing line and the "Clear" button.
  if (!pills.empty()) {
    auto group = gui::div().flex().flex_row().flex_wrap().items_center().gap(zpx(6));
    group.child(gui::div().w(zpx(1)).h(zpx(16)).bg(p.line).mx(rems(0.25f)));
    for (auto& pill : pills) {
      std::function<void(gui::Window&, gui::App&)> clear;
      if (pill.clear) clear = change(pill.clear);
      else clear = [weak](gui::Window&, gui::App& app) {
        weak.update(app, [](ListingPage& pg, gui::Context<ListingPage>& c) { pg.clear_query(c); });
      };
      auto remove = ui::tab_stop(ui::icon_button_sized(gui::SharedString(bar_id + "-clear-" + pill.key), "close", 20 * ui::zoom())
                                     .rounded(px(9999))
                                     .on_click([clear](const gui::ClickEvent&, gui::Window& w, gui::App& app) { clear(w, app); }));
      // A pill grows to at most 224 px. Its label may shrink and is cut, so that a long name does
      // not push the close button out.
      group.child(gui::div().flex().items_center().h(zpx(24)).max_w(zpx(224)).min_w_0().gap(rems(0.25f)).pl(rems(0.5f)).pr(zpx(2))
                      .rounded(px(9999)).border_1().border_color(p.line).bg(p.panel).text_size(zpx(12)).text_color(p.fg_subtle)
                      .child(gui::div().min_w_0().truncate().child(gui::SharedString(pill.label)))
                      .child(std::move(remove)));
    }
    // Copied so that the hover handler carries the colours themselves and not the palette
    // reference.
    gui::Hsla hover = p.hover, fg = p.fg;
    group.child(ui::tab_stop(gui::div().id(gui::SharedString(bar_id + "-clear-all")).flex().items_center().h(zpx(24)).px_(zpx(6))
                                 .rounded(zpx(6)).cursor_pointer().text_size(zpx(12)).font_weight(gui::FontWeight::Medium)
                                 .text_color(p.fg_subtle).hover([hover, fg](gui::StyleRefinement& s) { s.bg(hover).text_color(fg); })
                                 .on_click([weak](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                                   weak.update(app, [](ListingPage& pg, gui::Context<ListingPage>& c) { pg.clear_filters(c); });
                                 })
                                 .child("Clear")));
    bar.child(std::move(group));
  }
  return gui::AnyElement(std::move(bar));
}

// ---- pull requests

std::shared_ptr<const gui::RenderImage> avatar_of(const ListingPage& page, const PullRow& r) {
  // Null covers both a request without a picture address and one whose picture `avatars` does not
  // hold. ui::avatar is given the author's name in either case.
  if (!r.avatar_url) return nullptr;
  auto it = page.avatars.find(*r.avatar_url);
  return it != page.avatars.end() ? it->second : nullptr;
}

// Fills the columns in order, like the rows of the other tables, but gets the column list directly
// instead of a frame. The row opens by space and number, and both the request to open it and its
// saved page are made from that pair.
gui::AnyElement pull_cells_row(const ListingPage& page, const Weak& weak, const PullRow& r, const std::vector<ListingColumn>& columns,
                               std::int64_t now, gui::App& cx) {
  const auto& p = ui::pal();
  std::vector<gui::AnyElement> cells;
  std::size_t col = 0;
  static constexpr const char* kWords[] = {"Open", "Draft", "Merged", "Closed"};
  // The status number picks from both tables, so they must follow the order of the enum. The
  // lower-case word is what the colour lookup takes.
  const char* word = kWords[static_cast<int>(r.status)];
  static constexpr const char* kLower[] = {"open", "draft", "merged", "closed"};
  std::string lower = kLower[static_cast<int>(r.status)];
  // A draft does not ask for a state colour; it is drawn in the subtle text colour, icon and word
  // alike.
  gui::Hsla colour = r.status == api::PullRequestStatus::Draft ? p.fg_subtle : ui::pull_request_state_color(lower);
  cells.push_back(cell_box(columns[col++], gui::AnyElement(gui::div().flex().items_center().gap(zpx(6))
                                                               .child(ui::icon("pull-request", colour, 14 * ui::zoom()))
                                                               .child(text(word, 12, colour)))));
  cells.push_back(cell_box(columns[col++], gui::AnyElement(gui::div().min_w_0().truncate().text_size(zpx(13))
                                                               .font_weight(gui::FontWeight::Medium).text_color(p.fg)
                                                               .child(gui::SharedString(r.title)))));
  // Seven columns means that the workspace column is there: the others are state, title,
  // repository, branch, author and age, which make six. A column added to the table has to change
  // this number too.
  if (columns.size() == 7)
    cells.push_back(cell_box(columns[col++], workspace_cell(page, r.workspace ? std::optional<std::string>(r.space_id) : std::nullopt)));
  auto repo = gui::div().flex().items_center().gap(rems(0.25f)).min_w_0();
  if (auto logo = ui::forge_logo(r.url, 14 * ui::zoom())) repo.child(gui::div().flex_none().mr(zpx(2)).child(std::move(*logo)));
  repo.child(text(r.repository, 13, p.fg_subtle));
  repo.child(gui::div().flex_none().text_size(zpx(13)).text_color(p.fg_faint).child(gui::SharedString(r.number_label)));
  cells.push_back(cell_box(columns[col++], gui::AnyElement(std::move(repo))));
  cells.push_back(cell_box(columns[col++], gui::AnyElement(gui::div().flex().items_center().gap(zpx(6)).min_w_0()
                                                               .child(ui::icon("branch", p.fg_faint, 12 * ui::zoom()))
                                                               .child(text(r.branch, 12, p.fg_faint)))));
  if (r.author) {
    cells.push_back(cell_box(columns[col++], gui::AnyElement(gui::div().flex().items_center().gap(rems(0.5f)).min_w_0()
                                                                 .child(ui::avatar(*r.author, avatar_of(page, r)))
                                                                 .child(text(*r.author, 12, p.fg_subtle)))));
  } else {
    // Keeps the author's place filled, so the age that follows still lands in its own column.
    cells.push_back(cell_box(columns[col++], gui::AnyElement(gui::div())));
  }
  cells.push_back(cell_box(columns[col++], text(relative_time::short_age(r.updated_at, now), 12, p.fg_faint)));
  ListingRow row;
  row.cells = std::move(cells);
  row.id = r.id;
  row.open = open_location(weak, state::page::PullRequest{r.space_id, r.number});
  row.page = state::SavedPage(state::saved::PullRequest{r.space_id, r.number});
  // Other rows pass the app's reduced-motion setting here. These pass true, so they are framed as
  // if motion were reduced whatever the setting is.
  return row_frame(std::move(row), page.row_motion, true, cx);
}

gui::AnyElement pull_header_controls(const ListingPage& page, const Weak& weak, std::int64_t now) {
  const auto& p = ui::pal();
  // In a narrow header the notice and the age cut their text; the refresh button keeps its place.
  auto group = gui::div().flex().items_center().gap(rems(0.25f)).min_w_0().text_size(zpx(12)).text_color(p.fg_faint);
  // Each group carries its own error, so one repository that failed does not hide the rest.
  std::vector<std::string> errors;
  for (const auto& g : page.feeds().pull_request_groups)
    if (g.error) errors.push_back(*g.error);
  if (!errors.empty()) {
    // The tooltip lists the reasons one to a line, with a break before each but the first; the
    // label itself gives just their number.
    std::string joined;
    for (std::size_t i = 0; i < errors.size(); ++i) joined += (i ? "\n" : "") + errors[i];
    std::string label = errors.size() == 1 ? std::string("Could not refresh 1 repository")
                                           : "Could not refresh " + std::to_string(errors.size()) + " repositories";
    group.child(gui::div().id("pulls-failed").min_w_0().truncate().text_color(p.danger).tooltip_text(gui::SharedString(joined))
                    .child(gui::SharedString(label)));
  }
  // The age is that of the oldest refresh among the groups, not the newest. Without one, no age is
  // shown.
  if (auto oldest = oldest_refresh(page.feeds().pull_request_groups)) {
    // The answer "now" does not fit before "ago", so it has a wording of its own; other ages go
    // between "Refreshed" and "ago".
    std::string age = relative_time::short_age(*oldest, now);
    group.child(gui::div().id("pulls-age").min_w_0().truncate()
                    .child(gui::SharedString(age == "now" ? std::string("Refreshed now") : "Refreshed " + age + " ago")));
  }
  std::string noun = pull_wording(page.feeds().pull_request_groups, studio()).lower_plural;
  gui::Hsla hover = p.hover;
  group.child(gui::div().id("pulls-page-refresh").flex_none().w(zpx(24)).h(zpx(24)).rounded(zpx(6)).flex().items_center().justify_center()
                  .cursor_pointer().hover([hover](gui::StyleRefinement& s) { s.bg(hover); })
                  .tooltip_text(gui::SharedString("Refresh " + noun))
                  .on_click([weak](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                    request(weak, app, app::page_request::RefreshPullRequests{});
                  })
                  .child(ui::icon("restart", p.fg_subtle, 14 * ui::zoom())));
  return gui::AnyElement(std::move(group));
}

}  // namespace

// Asks for the opposite of the state it was drawn with, and does nothing once the page is gone.
gui::AnyElement history_switch(bool history, gui::WeakEntity<ListingPage> page) {
  return toggle_chip("agents-history", "history", "History", history, [page, on = history](gui::Window&, gui::App& app) {
    page.update(app, [&](ListingPage& pg, gui::Context<ListingPage>& c) { pg.toggle_history(!on, c); });
  });
}

// Works in three stages: the breadcrumb, then the columns, rows and counts of the kind, then one
// body out of several, each with its own return. The values set in the switch decide which body is
// drawn, so a new kind has to set its columns, its row source and `any` there. Rows of the long
// tables are not built here but by callbacks that run later.
gui::AnyElement ListingPage::render(gui::Window& window, gui::Context<ListingPage>& cx) {
  (void)window;
  // A named local, so it lasts until render returns, whichever return that is.
  app::PageTimeScope page_time;  // the FRAME line's page time (CX_FRAMES)
  const auto& p = ui::pal();
  Weak weak = cx.weak_entity();
  // Shared because the table's row callback keeps it after this call has ended.
  auto frame = std::make_shared<Frame>();
  frame->now = agent_status::wall_clock_ms();
  // A page without a filter path never counts as filtered, so its heading has no "of" part and it
  // cannot show "No matches".
  const bool filtered = filters_path.has_value();
  bool workspace_column = kind == ListingKind::Documents ? feeds().workspace_names.has_value() : workspaces_shown();
  frame->workspace = workspace_column;

  // Breadcrumb.
  std::vector<ui::Crumb> crumbs;
  // A folder's path reads: the workspace if its name is known, Documents, the folders above, then
  // the folder itself. Other pages have just Home and their kind.
  if (!folder_id) {
    crumbs.push_back(ui::Crumb::to_page("Home", state::saved::Home{}));
    crumbs.push_back(ui::Crumb::to_page(gui::SharedString(kind_title()), state::saved::List{std::string(kind_word(kind))}));
  } else {
    const auto& documents = feeds().documents;
    // A position in `documents`, or none if the folder is not there. In that case the last crumb
    // reads "Folder" but still leads to folder_id.
    const api::DocumentEntry* folder = kind_items->folder ? &documents[*kind_items->folder] : nullptr;
    if (folder && feeds().workspace_names)
      if (auto n = feeds().workspace_names->find(folder->workspace_id); n != feeds().workspace_names->end())
        crumbs.push_back(ui::Crumb::to_page(gui::SharedString(n->second), state::saved::Home{}));
    crumbs.push_back(ui::Crumb::to_page("Documents", state::saved::List{"documents"}));
    // The chain holds positions in `documents` and is drawn as it stands, so it has to run from
    // the outermost folder inwards.
    for (std::size_t at : kind_items->folder_chain) {
      const api::DocumentEntry& up = documents[at];
      crumbs.push_back(ui::Crumb::to_page(gui::SharedString(up.title.empty() ? "Untitled" : up.title), state::saved::Folder{up.id}));
    }
    std::string last = folder ? (folder->title.empty() ? std::string("Untitled") : folder->title) : std::string("Folder");
    crumbs.push_back(ui::Crumb::to_page(gui::SharedString(last), state::saved::Folder{*folder_id}));
  }

  // Rows, counts and the filter state.
  bool active = false, something = false, any = false;
  // `any` tells whether a row is left to draw and `something` whether there was one before
  // filtering. An active filter with `something` but not `any` reads as "No matches"; a list that
  // had nothing to begin with gets the kind's own empty text. `total` is set only for the kinds
  // whose heading can say "of".
  std::size_t shown = 0;
  std::optional<std::size_t> total;
  gui::AnyElement controls;
  switch (kind) {
    case ListingKind::Agents: {
      // Runs before agent_rows is read, so that any rows it swaps in are the ones this frame
      // counts and draws.
      follow_folds(cx);
      frame->columns = agent_columns(workspace_column);
      frame->motion_keys = true;
      active = filtered && agent_rows->filtering;
      shown = agent_rows->shown;
      total = agent_list->listed;
      any = !agent_rows->rows.empty();
      something = !agent_list->agents.order.empty();
      frame->agents = agent_rows;
      {
        auto group = gui::div().flex().items_center().gap(rems(0.75f));
        if (canvas) {
          using agents_view::AgentsView;
          // Lists all three views in tab order. The tabs leave out Kanban when there is no board,
          // so a tab's position is not always its index here.
          static constexpr AgentsView kViews[] = {AgentsView::List, AgentsView::Kanban, AgentsView::Canvas};
          std::vector<ui::SegmentItem> options = {{"List", "list", std::string("text"), std::nullopt, nullptr, false}};
          if (kanban) options.push_back({"Kanban", "kanban", std::string("board"), std::nullopt, nullptr, false});
          options.push_back({"Canvas", "canvas", std::string("canvas"), std::nullopt, nullptr, false});
          const bool board = kanban.has_value();
          std::size_t selected = 0;
          // `at` counts the tabs on offer. Without a board, Canvas has index 2 in kViews but is
          // tab 1, and so `selected` becomes 1; with a board it is 2 in both.
          for (std::size_t i = 0, at = 0; i < 3; ++i) {
            if (i == 1 && !board) continue;
            if (kViews[i] == view_mode) selected = at;
            ++at;
          }
          group.child(ui::segmented_control("agents-view", options, selected, false, [weak, board](std::size_t i, gui::Window&, gui::App& app) {
            // The way back from tab to view: with a board the tab is the index into kViews, held
            // to 2 at most; without one, tab 1 is Canvas and anything else is List.
            const AgentsView mode = board ? kViews[std::min<std::size_t>(i, 2)] : (i == 1 ? AgentsView::Canvas : AgentsView::List);
            weak.update(app, [&](ListingPage& pg, gui::Context<ListingPage>& c) { pg.set_view_mode(mode, c); });
          }));
        }
        // A view mode counts only if the page has that view. Canvas without a canvas, or Kanban
        // without a board, is treated as the list, and the bodies below make the same test.
        bool list_view = !(canvas && view_mode == agents_view::AgentsView::Canvas) &&
                         !(kanban && view_mode == agents_view::AgentsView::Kanban);
        if (list_view && agents_view_path) group.child(history_switch(history, weak));
        controls = gui::AnyElement(std::move(group));
      }
      break;
    }
    case ListingKind::Conversations: {
      // Conversations and documents set neither `active` nor `total`, so their heading is a plain
      // count and an empty list goes straight to its own text.
      frame->columns = agent_columns(workspace_column);
      frame->kept = kind_items;
      shown = kind_items->items.size();
      any = shown > 0;
      break;
    }
    case ListingKind::Documents: {
      frame->columns = document_columns(workspace_column);
      frame->kept = kind_items;
      shown = kind_items->items.size();
      any = shown > 0;
      break;
    }
    case ListingKind::PullRequests: {
      frame->columns = pull_columns(workspace_column);
      active = filtered && pull_filter_active(effective_pull_filter());
      // pull_order holds the positions of the rows to draw, in drawing order, while `pulls->rows`
      // holds all of them. The difference between the two sizes is what the heading reports.
      shown = pull_order->size();
      total = pulls->rows.size();
      any = shown > 0;
      something = !pulls->rows.empty();
      controls = pull_header_controls(*this, weak, frame->now);
      break;
    }
    // Nothing is gathered here: render_processes below is given the breadcrumb and the filter bar,
    // and not the heading made from these counts.
    case ListingKind::Processes: break;
  }

  // Filters that hide something give "12 of 40"; if all 40 pass, the heading stays at 40.
  std::string heading = feeds().scope_title + " \u00b7 " + std::to_string(shown);
  if (active && total && *total != shown)
    heading = feeds().scope_title + " \u00b7 " + std::to_string(shown) + " of " + std::to_string(*total);
  auto heading_row = gui::div().flex().flex_row().items_center().gap(rems(0.75f)).min_w_0()
                         .child(gui::div().min_w_0().truncate().text_size(zpx(12)).text_color(p.fg_subtle).pr(rems(0.25f))
                                    .child(gui::SharedString(heading)));
  if (controls) heading_row.child(std::move(controls));

  if (kind == ListingKind::Processes)
    return render_processes(*this, std::move(crumbs), search ? filter_bar(*this, weak, cx) : gui::AnyElement(), cx);
  // The bodies below move `crumbs` and `heading_row` into a page header, so a branch that does
  // this has to return before another header is built from the emptied values.
  auto column = gui::div().id("listing-page").flex().flex_col().size_full().min_h(px(0)).bg(p.app);
  if (kind == ListingKind::Agents && canvas && view_mode == agents_view::AgentsView::Canvas) {
    // The canvas takes the page under the header; no chips, no table.
    column.child(ui::page_header(cx.app(), std::move(crumbs), gui::AnyElement(std::move(heading_row))));
    // The minimum sizes of 0 let the canvas take exactly the room that is left; without them its
    // content could push the column past the page.
    column.child(gui::div().flex().flex_col().flex_grow(1).flex_shrink(1).min_w(px(0)).min_h(px(0))
                     .child(gui::AnyView(*canvas)));
    return gui::AnyElement(std::move(column));
  }
  if (kind == ListingKind::Agents && kanban && view_mode == agents_view::AgentsView::Kanban) {
    // The board takes the page under the header, as the canvas does.
    column.child(ui::page_header(cx.app(), std::move(crumbs), gui::AnyElement(std::move(heading_row))));
    column.child(gui::div().flex().flex_col().flex_grow(1).flex_shrink(1).min_w(px(0)).min_h(px(0))
                     .child(gui::AnyView(*kanban)));
    return gui::AnyElement(std::move(column));
  }
  // With embedded_texts set the page header is left out, and the counts and controls go with it.
  // The filter bar does not depend on this, only on the search field.
  if (!embedded_texts) column.child(ui::page_header(cx.app(), std::move(crumbs), gui::AnyElement(std::move(heading_row))));
  if (search) column.child(filter_bar(*this, weak, cx));


  // The filter bar is already in the column at this point, so the filters can be changed or
  // cleared from the empty page.
  if (active && !any && something) {
    column.child(ui::empty_state("search", "No matches", {"Nothing listed matches these filters."}));
    return gui::AnyElement(std::move(column));
  }
  if (!any) {
    std::string icon, title, line;
    std::vector<gui::AnyElement> actions;
    switch (kind) {
      case ListingKind::Agents:
        icon = "canvas";
        title = history ? "No agents yet" : "No agents running";
        line = history ? "Agents that ran in a space, archived ones too, show here." : "Agents you start in a space show here while they work.";
        // The pair holds the title for the running list first and the one for the history second.
        // It is applied before the failure test, so a failure still replaces it.
        if (embedded_texts) title = history ? embedded_texts->second : embedded_texts->first;
        // An empty list for want of an answer says so, not that no agent runs.
        if (const auto& failed = history ? history_error : feeds().conversations_error) {
          title = "The agents could not be loaded";
          line = sentence(*failed);
        }
        break;
      case ListingKind::Conversations:
        icon = "terminal";
        title = "No conversations yet";
        line = "Each conversation is an agent's tab. Start one from Home or in any space.";
        if (const auto& failed = feeds().conversations_error) {
          title = "The conversations could not be loaded";
          line = sentence(*failed);
        }
        break;
      case ListingKind::PullRequests: {
        std::string noun = pull_wording(feeds().pull_request_groups, studio()).lower_plural;
        icon = "pull-request";
        // Failure is tested first, then loading, and "No ..." comes last, so that it is not said
        // while an answer is still missing. While loading, `line` stays empty.
        if (const auto& failed = feeds().pull_requests_error) {
          title = "The " + noun + " could not be loaded";
          line = sentence(*failed);
        } else if (!feeds().pull_requests_loaded) {
          title = "Loading " + noun + "\u2026";
        } else {
          title = "No " + noun;
          line = "Open " + noun + " of this workspace's repositories show here.";
        }
        break;
      }
      // Of the kinds handled above, only documents get here: the others have their own case, and
      // processes have already returned.
      default:
        // A missing workspace goes before the folder test, since documents need one. The button
        // for a new document is added in the last case alone.
        if (feeds().no_workspace) {
          icon = "document";
          title = "No workspace";
          line = "Documents belong to a workspace. Create one to write them.";
        } else if (folder_id) {
          icon = "folder";
          title = "This folder is empty";
          line = "Documents moved into it show here.";
        } else {
          icon = "document";
          title = "No documents yet";
          line = "Notes, specs and plans live here, linked to the groups and spaces they are about.";
          actions.push_back(gui::AnyElement(ui::button("listing-new-document", "plus", "New document", ui::ButtonStyle::Outlined)
                                                .on_click([weak](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                                                  request(weak, app, app::page_request::NewDocument{});
                                                })));
        }
        break;
    }
    // The array has one entry in any case, and the span's length decides whether it is used: 0 for
    // an empty `line`, so no blank line is passed. The view borrows from `line`, which lasts
    // through the call.
    std::string_view lines[] = {line};
    column.child(ui::empty_state_with_actions(icon, title, std::span(lines, line.empty() ? 0 : 1), std::move(actions)));
    return gui::AnyElement(std::move(column));
  }

  if (kind == ListingKind::PullRequests) {
    HeadClick click = [weak](std::size_t i, gui::Window&, gui::App& app) {
      weak.update(app, [&](ListingPage& pg, gui::Context<ListingPage>& c) { pg.on_head_click(i, c); });
    };
    // Copies for the list's callback, which runs after render has returned and so must not refer
    // to the frame's or the page's members directly.
    auto columns = frame->columns;
    auto now = frame->now;
    // The rows and order of this frame: a list swapped in later is drawn by the next.
    auto rows = pulls;
    auto order = pull_order;
    const float least = least_width(columns);
    // The list scrolls up and down itself and builds only the rows in view, its bar riding over
    // its right edge; a table wider than the page scrolls sideways by the bar under it.
    auto list = gui::uniform_list("listing-pulls", order->size(),
                                  [weak, columns, now, rows, order](std::size_t from, std::size_t to, gui::Window&, gui::App& app) {
                                    std::vector<gui::AnyElement> out;
                                    auto page = weak.upgrade();
                                    if (!page) return out;
                                    const ListingPage& me = page->read(app);
                                    // `order` turns a place on the screen into a row: with the
                                    // order 2, 0, 1 the first line drawn is rows[2]. The range
                                    // asked for is cut at the end of the order this callback
                                    // holds.
                                    for (std::size_t i = from; i < to && i < order->size(); ++i)
                                      out.push_back(pull_cells_row(me, weak, rows->rows[(*order)[i]], columns, now, app));
                                    return out;
                                  })
                    .track_scroll(pulls_scroll)
                    .flex_grow(1)
                    .min_h(px(0));
    // The head row and the list share one column inside the sideways scroller, so the titles stay
    // above their cells when the table is moved.
    column.child(sideways("listing-scroll", gui::div().flex().flex_col().child(heads_row(sort, columns, click)).child(std::move(list)),
                          least, table_scroll, "listing-scrollbar",
                          kit::vertical_scrollbar("listing-pulls-scrollbar", kit::scroll_model(pulls_scroll, order->size()))));
    return gui::AnyElement(std::move(column));
  }
  // Reached by the agents' list, conversations and documents. For these the switch above has set
  // the frame's rows, which virtual_table reads at once.
  column.child(virtual_table(*this, weak, frame, cx));
  return gui::AnyElement(std::move(column));
}

}  // namespace listing
