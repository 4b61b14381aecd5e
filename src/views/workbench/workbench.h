#pragma once
// The workbench of one space: the hub's tabs of the space, the selection of a tab and of a pane in
// it, the agents' context usage, and every change the user makes to tabs and panes as one hub
// call whose answer is applied back. The hub owns tabs and panes; the workbench keeps a copy that
// each listing replaces whole. Drawing lives in the workbench view; this is its model.
//
//   views::workbench::Workbench::Options o{client, space, ancestors, tab, pane, conversation};
//   o.services.pool = terminal_pool;    // the application's std::shared_ptr<views::TerminalPool>
//                                       // (panes show their live terminals and chats from it)
//   o.services.context_panel = {...};   // the context panel the details panel shows
//   o.services.drafts = {...};          // the unsaved-file store
//   o.services.confirm = ...;           // the window's confirm dialog
//   auto wb = views::workbench::Workbench::make(cx, std::move(o));
//   subscriptions.push_back(cx.subscribe<views::workbench::WorkbenchEvent>(wb, on_workbench_event));
//   wb.update(cx, [&](auto& me, auto& c) { me.set_details(layout_open, clamped_width, c); });
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "api/client.h"
#include "api/records/agent_context.h"
#include "api/records/conversation.h"
#include "api/records/heavy.h"
#include "api/records/space.h"
#include "api/records/tab.h"
#include "gui/app.h"
#include "gui/channel.h"
#include "gui/window.h"
#include "kit/menu.h"
#include "state/app/tabs.h"
#include "state/workbench/pane_layout_tree.h"
#include "state/workbench/drops.h"
#include "views/workbench/texts.h"

namespace views {
class TerminalPool;
}
namespace chat {
class ChatView;
}

namespace views::workbench {

struct FileViewSlots;
std::shared_ptr<FileViewSlots> make_file_view_slots();

// What the workbench tells the application.
namespace event {
struct Changed {};                  // a hub write of tabs or panes answered, either way
struct OpenDocument { std::string id; };
struct OpenSpace { std::string id; };
struct DetailsOpen { bool open = true; };
struct DetailsWidth { bool custom = false; float width = 264; };
}  // namespace event
using WorkbenchEvent =
    std::variant<event::Changed, event::OpenDocument, event::OpenSpace, event::DetailsOpen, event::DetailsWidth>;

// The shared pool of live terminal and chat views, as far as the workbench uses it.
class PaneViews {
 public:
  virtual ~PaneViews() = default;
  // A live terminal view (not a chat view) is held under the key.
  virtual bool has_terminal(const std::string& key) const = 0;
  // The tab of the key was selected: the terminal re-sends its size to the hub.
  virtual void recheck_connection(const std::string& key) = 0;
  virtual void repaint(const std::string& key) = 0;
  // Drops the key from the pool, releasing its view; an unknown key changes nothing.
  virtual void remove(const std::string& key) = 0;
};

// The unsaved file edits of panes (the application's drafts store).
struct Drafts {
  // A draft exists for the pane and is marked as changed.
  std::function<bool(const std::string& pane)> has_unsaved;
  std::function<void(const std::string& pane)> discard;
  std::function<void(const std::string& pane)> mark;
};

// The canvas that stands in for the pane grid; the canvas entity itself is the canvas view's.
struct CanvasHooks {
  // Records in canvas.json whether the space shows its canvas.
  std::function<void(const std::string& space_id, bool open)> remember;
  // Creates the canvas for "space.{id}"; closing drops it.
  std::function<void(const std::string& key, const std::string& space_name)> open;
  std::function<void()> close;
  // Hands the canvas the current tabs, conversations and agents.
  std::function<void(const std::vector<api::TabSummary>&, const std::vector<api::ConversationSummary>&,
                     const std::vector<api::ShellAgent>&)>
      sync;
  // The canvas's view, drawn in place of the pane grid; none before it was made.
  std::function<std::optional<gui::AnyElement>(gui::Window&, gui::App&)> element;
};

namespace canvas_event {
struct OpenSpace { std::string id; };
struct OpenCanvas {};
struct ShowTab { std::string tab; };
struct ShowPane { std::string tab; std::string pane; };
}  // namespace canvas_event
using CanvasEvent =
    std::variant<canvas_event::OpenSpace, canvas_event::OpenCanvas, canvas_event::ShowTab, canvas_event::ShowPane>;

// The pool as the workbench holds it: the application's `views::TerminalPool` (the grid creates
// and shows its views there) or, in tests, any `PaneViews`.
class PoolHandle {
 public:
  PoolHandle() = default;
  PoolHandle(std::nullptr_t) {}
  PoolHandle(std::shared_ptr<views::TerminalPool> pool);
  template <class T>
    requires(!std::is_same_v<T, views::TerminalPool> && std::is_base_of_v<PaneViews, T>)
  PoolHandle(std::shared_ptr<T> views) : views_(std::move(views)) {}

  explicit operator bool() const { return bool(views_); }
  PaneViews* operator->() const { return views_.get(); }
  // The live pool; none for a stand-in.
  const std::shared_ptr<views::TerminalPool>& live() const { return live_; }
  // The live pool's terminals repaint and reconnect through the application.
  void attach(gui::App& app);

 private:
  std::shared_ptr<PaneViews> views_;
  std::shared_ptr<views::TerminalPool> live_;
};

// The context panel beside the panes, which the application owns; unset: the workbench has none.
struct ContextPanelHooks {
  // The panel has a target and an agent for it.
  std::function<bool(gui::App&)> shows_agent;
  // The panel's view, drawn in the details panel.
  std::function<gui::AnyElement(gui::Window&, gui::App&)> element;
  explicit operator bool() const { return bool(element); }
};

struct Services {
  PoolHandle pool;
  Drafts drafts;
  CanvasHooks canvas;
  // Opens the confirm dialog; `go` runs once when the user confirms. Unset: nothing is asked and
  // nothing is closed.
  std::function<void(gui::Window&, gui::App&, Confirmation, std::function<void()> go)> confirm;
  // The agent-ask preference; unset reads the preference file.
  std::function<bool()> agent_ask;
  ContextPanelHooks context_panel;
  // Where a closed tab that the hub can reopen goes: the window's closed-tab history. Unset: the
  // close is not remembered.
  std::optional<gui::Sender<state::ClosedEntry>> closed_entries;
};

struct SpaceCrumb {
  std::string id;
  std::string name;
};

// The view key of a pane's live view in the pool.
std::string view_key(const api::PaneSummary& pane);
// The key a terminal view of the pane would have ("agent:" or "shell:"), chat or not.
std::string terminal_key(const api::PaneSummary& pane);

using NewTabKind = api::NewTabKind;
using DropSide = api::MoveSide;

struct DividerDrag {
  std::string split_id;
  float origin = 0;  // window pixels along the split's axis
  float extent = 1;  // at least 1
  float ratio = 0.5f;
  api::SplitDirection direction = api::SplitDirection::Right;
};

// Where a dragged pane or tab would land on a pane: kept by the drop zones' drag-move listeners.
struct PaneDropTarget {
  std::string pane;
  DropSide side = DropSide::Center;
  bool operator==(const PaneDropTarget&) const = default;
};

// The agents offered for a new tab, shown as a menu by the view.
struct AgentMenu {
  NewTabKind kind = NewTabKind::Agent;
  std::vector<AgentChoice> choices;
};

class Workbench {
 public:
  using Event = WorkbenchEvent;
  static constexpr float kDefaultDetailsWidth = 264;

  struct Options {
    api::ApiClient api;
    api::SpaceSummary space;
    std::vector<SpaceCrumb> space_path = {};
    std::optional<std::string> tab = {};
    std::optional<std::string> pane = {};
    std::optional<std::string> conversation = {};
    Services services = {};
  };
  static gui::Entity<Workbench> make(gui::App& cx, Options options);

  // ---- model (Workbench::new's steps run in make)
  const api::SpaceSummary& space() const { return space_; }
  const std::vector<SpaceCrumb>& space_path() const { return space_path_; }
  const std::vector<api::TabSummary>& tabs() const { return tabs_; }
  const api::TabSummary* find_tab(const std::string& id) const;
  const api::TabSummary* active() const { return active_tab_ ? find_tab(*active_tab_) : nullptr; }
  bool listed() const { return listed_; }
  const std::optional<std::string>& listing_error() const { return listing_error_; }
  const std::optional<std::string>& active_tab() const { return active_tab_; }
  const std::optional<std::string>& focused_pane() const { return focused_pane_; }
  const std::optional<std::string>& pending_conversation() const { return pending_conversation_; }
  bool focus_pending() const { return focus_pending_; }
  void clear_focus_pending() { focus_pending_ = false; }
  // The focused pane's view takes the keys again at the next frame (after an overlay let go of them).
  void refocus(gui::Context<Workbench>& cx) { focus_pending_ = true; cx.notify(); }
  const std::vector<api::ConversationSummary>& conversations() const { return conversations_; }
  const std::vector<api::ShellAgent>& agents() const { return agents_; }
  const std::vector<std::pair<std::string, std::string>>& linked_documents() const { return linked_documents_; }
  const std::map<std::string, api::AgentContext>& agent_contexts() const { return agent_contexts_; }
  // Conversations the hub said have no context: their footers have nothing to wait for.
  bool has_no_context(const std::string& conversation) const { return no_context_.count(conversation) > 0; }
  const std::string& writers_key() const { return writers_key_; }
  bool default_tool_offers_chat() const { return default_tool_offers_chat_; }
  bool any_chat_offered() const { return any_chat_offered_; }
  bool canvas_shown() const { return canvas_shown_; }
  const PoolHandle& pool() const { return services_.pool; }
  bool details_open() const { return details_open_; }
  // Whether the last frame drew the details panel, and the answer a press in the pane grid holds
  // until the pointer leaves the grid: the panel coming or going with the focused pane's agent
  // would move the panes under the pointer between a press and the next click.
  bool& details_drawn() { return details_drawn_; }
  std::optional<bool>& details_held() { return details_held_; }
  float details_width() const { return details_width_; }
  // The width of the row that holds the panes and the details panel, as last laid out (0 before).
  float row_width() const { return row_width_; }
  void set_row_width(float width) { row_width_ = width; }
  const std::optional<DividerDrag>& divider_drag() const { return divider_drag_; }
  const std::optional<std::string>& switching_conversation() const { return switching_conversation_; }
  const std::optional<AgentMenu>& agent_menu() const { return agent_menu_; }
  void set_grid_bounds(gui::Bounds<gui::Pixels> b) { grid_bounds_ = b; }
  const gui::Bounds<gui::Pixels>& grid_bounds() const { return grid_bounds_; }

  void select_tab(const std::string& tab, std::optional<std::string> pane, gui::Context<Workbench>& cx);
  void set_selection(std::optional<std::string> tab, std::optional<std::string> pane,
                     std::optional<std::string> conversation, gui::Context<Workbench>& cx);
  void settle_selection();
  void apply_tab(api::TabSummary tab);
  void show_tab(api::TabSummary tab, gui::Context<Workbench>& cx);
  // A merge's answer: the merged-away tab leaves the list, the answer is shown.
  void select_tab_after_merge(const std::string& merged_away, api::TabSummary answer, std::optional<std::string> focus,
                              gui::Context<Workbench>& cx);
  // Fresh feeds from the application; `conversation_index_changed` redraws the context panel.
  void apply_space_data(std::optional<api::SpaceSummary> space, const std::vector<api::ConversationSummary>& conversations,
                        const std::vector<api::ShellAgent>& agents,
                        std::vector<std::pair<std::string, std::string>> linked_documents, gui::Context<Workbench>& cx);
  void close_active_tab(gui::Window& w, gui::Context<Workbench>& cx);
  void wake_tabs();
  void wake_context();

  // ---- canvas mode
  void set_canvas(bool open, gui::Context<Workbench>& cx);
  void sync_canvas();
  void on_canvas_event(const CanvasEvent& e, gui::Context<Workbench>& cx);

  // ---- hub calls (each returns at once; the answer is applied when it arrives)
  void detach_pane(const std::string& tab, const std::string& pane, gui::Window& w, gui::Context<Workbench>& cx);
  void move_pane_to_tab(const std::string& tab, const std::string& pane, const std::string& target_tab, gui::Window& w,
                        gui::Context<Workbench>& cx);
  void move_tab(const std::string& tab, std::uint32_t index, gui::Window& w, gui::Context<Workbench>& cx);
  void delete_pane(const std::string& tab, const std::string& pane, std::optional<std::string> focus_after,
                   bool focus_flag, gui::Window& w, gui::Context<Workbench>& cx);
  void open_file_beside(std::optional<std::string> anchor, const std::string& path,
                        std::optional<std::string> conversation, bool mark, gui::Window& w,
                        gui::Context<Workbench>& cx);
  void open_file(const std::string& path, bool keep, gui::Window& w, gui::Context<Workbench>& cx);
  void open_conversation_file(const std::string& path, std::optional<std::string> conversation, gui::Window& w,
                              gui::Context<Workbench>& cx);
  void pin_tab(const std::string& tab, gui::Window& w, gui::Context<Workbench>& cx);
  void split_pane(const std::string& tab, const std::string& pane, api::SplitDirection direction, NewTabKind kind,
                  gui::Window& w, gui::Context<Workbench>& cx);
  void add_agent_beside_conversation(const std::string& conversation, const json::Value& agent, gui::Window& w,
                                     gui::Context<Workbench>& cx);
  void merge_tab(const std::string& tab, const std::string& target, gui::Window& w, gui::Context<Workbench>& cx);
  void drop_tab_on_pane(const std::string& tab, const std::string& target_tab, const std::string& target_pane,
                        DropSide side, gui::Window& w, gui::Context<Workbench>& cx);
  void move_pane(const std::string& tab, const std::string& pane, const std::string& target_pane, DropSide side,
                 gui::Window& w, gui::Context<Workbench>& cx);
  void create_tab(NewTabKind kind, std::optional<std::string> seat, gui::Window& w, gui::Context<Workbench>& cx);
  void new_with_summary(const api::ConversationSummary& conversation, gui::Window& w, gui::Context<Workbench>& cx);
  void pane_to_space(const std::string& tab, const std::string& pane, gui::Window& w, gui::Context<Workbench>& cx);
  void restart_pane_agent(const std::string& tab, const std::string& pane, gui::Window& w, gui::Context<Workbench>& cx);
  void restart_conversation(const std::string& conversation, gui::Window& w, gui::Context<Workbench>& cx);
  void compact_conversation(const std::string& conversation, gui::Window& w, gui::Context<Workbench>& cx);
  void set_conversation_mode(const std::string& conversation, bool chat, gui::Window& w, gui::Context<Workbench>& cx);
  void delete_tab(const std::string& tab, const std::string& label, gui::Window& w, gui::Context<Workbench>& cx);
  void new_tab(NewTabKind kind, gui::Window& w, gui::Context<Workbench>& cx);
  // From the agent menu.
  void choose_agent_entry(const std::string& tool, gui::Window& w, gui::Context<Workbench>& cx);
  // Shows `agent_menu` in the popup slot, under the new-tab button.
  void open_agent_menu(gui::Window& w, gui::Context<Workbench>& cx);
  // GET /api/seats; the answer, failure included, goes to `build` (the seat menu), which shows
  // its own notice. No reload is poked.
  using SeatMenuBuilder = std::function<void(Workbench&, api::Result<std::vector<api::SeatAccount>>, gui::Window&,
                                             gui::Context<Workbench>&)>;
  void show_seat_menu(SeatMenuBuilder build, gui::Window& w, gui::Context<Workbench>& cx);
  // A seat, or none to cancel a pending switch.
  void start_account_switch(const std::string& conversation, std::optional<std::string> seat, bool after_turn,
                            gui::Window& w, gui::Context<Workbench>& cx);

  // ---- pane and tab actions
  void close_pane(const std::string& tab, const std::string& pane, gui::Window& w, gui::Context<Workbench>& cx);
  void close_tab(const std::string& tab, gui::Window& w, gui::Context<Workbench>& cx);
  void resize_focused_pane(bool vertical, bool grow, gui::Window& w, gui::Context<Workbench>& cx);
  // A left press on a divider: the split's rectangle in window pixels.
  void start_divider_drag(const std::string& split_id, api::SplitDirection direction, float ratio,
                          gui::Bounds<gui::Pixels> split_bounds, gui::Context<Workbench>& cx);
  void update_divider_drag(gui::Point<gui::Pixels> pointer, bool left_held, gui::Context<Workbench>& cx);
  void finish_divider_drag(gui::Window& w, gui::Context<Workbench>& cx);
  // The details panel's resize drag: the listening element's right edge and the pointer, in
  // window pixels.
  void drag_details_width(float right_edge, float pointer_x, float zoom_percent, gui::Context<Workbench>& cx);
  void drop_details_width(gui::Context<Workbench>& cx);
  void reset_details_width(gui::Context<Workbench>& cx);
  // The details toggle: flips `details_open` and reports it.
  void toggle_details(gui::Context<Workbench>& cx);
  // The application hands over its layout's details settings (width already clamped).
  void set_details(bool open, float width, gui::Context<Workbench>& cx);
  const ContextPanelHooks& context_panel() const { return services_.context_panel; }
  void open_linked_document(const std::string& id, gui::Context<Workbench>& cx);

  // ---- listener bodies of the grid, the drop zones and the tab bar
  // A left press on a pane's frame focuses it; on the focused pane it changes nothing.
  void press_pane(const std::string& tab, const std::string& pane, gui::Context<Workbench>& cx);
  const std::optional<PaneDropTarget>& pane_drop_target() const { return pane_drop_target_; }
  const std::optional<std::string>& tab_drop_target() const { return tab_drop_target_; }
  bool strip_detach_hover() const { return strip_detach_hover_; }
  void set_pane_drop_target(std::optional<PaneDropTarget> target) { pane_drop_target_ = std::move(target); }
  void set_tab_drop_target(std::optional<std::string> tab) { tab_drop_target_ = std::move(tab); }
  void set_strip_detach_hover(bool hover) { strip_detach_hover_ = hover; }
  // Each drop takes its target first and acts only when the target names the element dropped on.
  void drop_tab_on_zone(const std::string& zone_tab, const std::string& zone_pane, const std::string& dragged_tab,
                        gui::Window& w, gui::Context<Workbench>& cx);
  void drop_pane_on_zone(const std::string& zone_pane, const std::string& dragged_tab, const std::string& dragged_pane,
                         gui::Window& w, gui::Context<Workbench>& cx);
  void drop_pane_on_chip(const std::string& chip_tab, const std::string& dragged_tab, const std::string& dragged_pane,
                         gui::Window& w, gui::Context<Workbench>& cx);
  // Away from every chip: the pane leaves its tab for a tab of its own.
  void drop_pane_on_tab_bar(const std::string& dragged_tab, const std::string& dragged_pane, gui::Window& w,
                            gui::Context<Workbench>& cx);

  // Asks `question` first when there is one; otherwise runs `go` once the current event is handled.
  // Either way `go` runs in the same window, and not at all once the window or the workbench is gone.
  void ask_then(gui::Window& w, gui::Context<Workbench>& cx, std::optional<Confirmation> question,
                std::function<void(Workbench&, gui::Window&, gui::Context<Workbench>&)> go);

  // A draft with unsaved changes exists for one of the tab's panes.
  bool tab_has_unsaved(const api::TabSummary& tab) const;
  void mark_seen(const api::TabSummary& tab, gui::Context<Workbench>& cx);
  // The page's own focus stop, which holds the keys while no pane view does; made at first render.
  const std::optional<gui::FocusHandle>& focus_handle() const { return focus_; }
  gui::ScrollHandle& tab_scroll() { return tab_scroll_; }
  // What the strip last scrolled into view (the active tab, or the end while a drop would go
  // there); the strip scrolls again only when this changes, so the user's own scrolling stays.
  std::string& tab_strip_revealed() { return tab_strip_revealed_; }

  // ---- the popup slot: at most one workbench menu is open
  bool popup_open() const { return popup_menu_.has_value(); }
  // The plus button of the tab bar: closes any open workbench menu, else opens the New menu.
  void toggle_new_menu(gui::Window& w, gui::Context<Workbench>& cx);
  // Replaces whatever the slot holds with `menu`, opened at `at`.
  void place_popup(gui::Entity<kit::PopupMenu> menu, gui::Point<gui::Pixels> at, gui::Window& w, gui::Context<Workbench>& cx);
  void close_popup(gui::Context<Workbench>& cx);
  // A click whose anchor lies within 24 px (times the zoom) of where the last popup was dismissed, less than 500 ms
  // ago, is the click that dismissed it: it consumes the record and opens nothing. So is the click
  // of a menu entry chosen there (the shared menus' mark), and a click whose press closed the menu
  // from anywhere else.
  bool take_repeat_click(gui::Point<gui::Pixels> anchor, gui::App& cx);
  void open_linked_docs_menu(gui::Point<gui::Pixels> click, gui::Window& w, gui::Context<Workbench>& cx);
  // The linked-documents menu's entries, one per (id, title) in order; choosing one opens that
  // document, and does nothing once the workbench is gone.
  static std::vector<kit::MenuItem> linked_document_menu_items(const std::vector<std::pair<std::string, std::string>>& documents,
                                                               gui::WeakEntity<Workbench> workbench);
  const std::shared_ptr<gui::Bounds<gui::Pixels>>& linked_docs_bounds() const { return linked_docs_bounds_; }
  // Pane id to the last laid-out bounds of its usage footer's account element.
  const std::shared_ptr<std::map<std::string, gui::Bounds<gui::Pixels>>>& footer_element_bounds() const {
    return footer_element_bounds_;
  }
  // The account element of a footer was clicked: the seat menu, fetched, unless a menu is open
  // (then it only closes) or a switch is in flight.
  void open_seat_menu(const std::string& conversation, const std::string& pane, gui::Window& w, gui::Context<Workbench>& cx);
  // The seats request's answer: the menu at `at`, while the pane whose account element was
  // clicked is still on screen.
  void build_seat_menu(const std::string& conversation, const std::string& pane, gui::Point<gui::Pixels> at,
                       api::Result<std::vector<api::SeatAccount>> seats, gui::Window& w, gui::Context<Workbench>& cx);
  enum class SeatSwitch { AfterTurn, Now, Cancel };
  void switch_account(const std::string& conversation, SeatSwitch what, const std::string& seat, const std::string& label,
                      gui::Window& w, gui::Context<Workbench>& cx);
  // The menu reported its dismissal.
  void clear_popup_menu(gui::Context<Workbench>& cx);

  // ---- view state of the grid and the strip (drawing lives in views/workbench/)
  const std::optional<std::string>& hovered_pane() const { return hovered_pane_; }
  // The pointer entered or left a pane's frame; leaving a pane that is not the hovered one changes
  // nothing, so the order of leave and enter between two panes does not matter.
  void hover_pane(const std::string& pane, bool entered, gui::Context<Workbench>& cx);
  const std::optional<workbench_drops::TabDropHint>& tab_drop_hint() const { return tab_drop_hint_; }
  // Bounds the strip records while it is laid out (window pixels): the chips in strip order, and
  // the new-tab button (zero width until laid out).
  const std::shared_ptr<std::vector<gui::Bounds<gui::Pixels>>>& tab_chip_bounds() const { return tab_chip_bounds_; }
  const std::shared_ptr<gui::Bounds<gui::Pixels>>& new_tab_button_bounds() const { return new_tab_button_bounds_; }
  // Drag-move bodies: the listening element's bounds and the pointer, in window pixels.
  void pane_drag_over_zone(const std::string& zone_tab, const std::string& zone_pane, const std::string& dragged_tab,
                           const std::string& dragged_pane, gui::Bounds<gui::Pixels> zone, gui::Point<gui::Pixels> at,
                           gui::Context<Workbench>& cx);
  void tab_drag_over_zone(const std::string& zone_tab, const std::string& zone_pane, const std::string& dragged_tab,
                          gui::Bounds<gui::Pixels> zone, gui::Point<gui::Pixels> at, gui::Context<Workbench>& cx);
  void pane_drag_over_chip(const std::string& chip_tab, const std::string& dragged_tab, gui::Bounds<gui::Pixels> chip,
                           gui::Point<gui::Pixels> at, gui::Context<Workbench>& cx);
  void tab_drag_over_bar(const std::string& dragged_tab, gui::Bounds<gui::Pixels> bar, gui::Point<gui::Pixels> at,
                         gui::Context<Workbench>& cx);
  void pane_drag_over_bar(const std::string& dragged_tab, gui::Bounds<gui::Pixels> bar, gui::Point<gui::Pixels> at,
                          gui::Context<Workbench>& cx);
  // A tab dropped on the strip: moved into the hinted gap, merged into the hinted tab, or, dropped
  // back on its own chip, selected.
  void drop_tab_on_bar(const std::string& dragged_tab, gui::Point<gui::Pixels> at, gui::Window& w,
                       gui::Context<Workbench>& cx);
  // With no drag in progress every drop target of the last drag is forgotten.
  void forget_drag_targets();

  // The layout shown for the active tab: a dragged divider's ratio in place of the split's own.
  std::optional<api::PaneLayout> shown_layout() const;

  gui::AnyElement render(gui::Window& w, gui::Context<Workbench>& cx);
  // The file views of its panes, made as they are first drawn (views/workbench/pane_views.cpp).
  const std::shared_ptr<FileViewSlots>& file_views() const { return file_views_; }

  // The two loops' steps: the client, one listing of GET /api/spaces/{id}/tabs, the
  // conversations whose context to fetch, and their answers.
  const api::ApiClient& api_client() const { return api_; }
  void apply_listing(api::Result<std::vector<api::TabSummary>> listing, gui::Context<Workbench>& cx);
  std::vector<std::string> context_targets() const;
  void apply_contexts(std::vector<std::pair<std::string, api::Result<std::optional<api::AgentContext>>>> results,
                      gui::Context<Workbench>& cx);

 private:
  friend struct Calls;
  Workbench(Options options, gui::Sender<std::monostate> tabs_wake, gui::Sender<std::monostate> context_wake);
  void remove_tab(const std::string& id);
  void close_canvas_views();
  void close_tab_now(const api::TabSummary& tab, gui::Window& w, gui::Context<Workbench>& cx);
  void send_tab_close(const api::TabSummary& tab, std::optional<std::string> was_active,
                      std::optional<std::string> was_focused, gui::Window& w, gui::Context<Workbench>& cx);
  bool has_unsaved(const std::string& pane) const;
  void set_local_ratio(const std::string& tab, const std::string& split, float ratio);
  void send_ratio(const std::string& tab, const std::string& split, float ratio, float previous, gui::Window& w,
                  gui::Context<Workbench>& cx);

  api::ApiClient api_;
  api::SpaceSummary space_;
  std::vector<SpaceCrumb> space_path_;
  Services services_;
  std::vector<api::TabSummary> tabs_;
  bool listed_ = false;
  std::optional<std::string> listing_error_;
  std::optional<std::string> active_tab_;
  std::optional<std::string> focused_pane_;
  std::optional<std::string> pending_conversation_;
  // A tab (and pane) asked for before this copy lists it; the next listing shows it if it has it.
  std::optional<std::pair<std::string, std::optional<std::string>>> awaited_tab_;
  bool focus_pending_ = true;
  std::vector<api::ConversationSummary> conversations_;
  std::vector<api::ShellAgent> agents_;
  std::vector<std::pair<std::string, std::string>> linked_documents_;
  std::string writers_key_;
  std::map<std::string, api::AgentContext> agent_contexts_;
  std::set<std::string> no_context_;
  bool default_tool_offers_chat_ = false;
  bool any_chat_offered_ = false;
  bool canvas_shown_ = false;
  gui::Sender<std::monostate> tabs_wake_;
  gui::Sender<std::monostate> context_wake_;
  gui::Task<void> tabs_task_;
  gui::Task<void> context_task_;
  std::optional<DividerDrag> divider_drag_;
  gui::Bounds<gui::Pixels> grid_bounds_{};
  std::optional<std::string> switching_conversation_;
  std::optional<AgentMenu> agent_menu_;
  std::optional<PaneDropTarget> pane_drop_target_;
  std::optional<std::string> tab_drop_target_;
  bool strip_detach_hover_ = false;
  gui::ScrollHandle tab_scroll_;
  std::string tab_strip_revealed_;
  std::optional<gui::FocusHandle> focus_;
  struct PopupSlot {
    gui::Entity<kit::PopupMenu> menu;
    gui::Subscription dismissed;
  };
  std::optional<PopupSlot> popup_menu_;
  gui::Subscription inbox_watch_;  // a pane's waiting badge follows the inbox
  // Where and when the last popup menu was dismissed: a click that dismissed it must not reopen it.
  // `pointer`: where the pointer was in `window` when a press outside closed it, so that the click
  // of that press on another menu's button opens nothing either.
  struct Dismissal {
    gui::Point<gui::Pixels> anchor;
    gui::Instant at;
    std::optional<gui::Point<gui::Pixels>> pointer = {};
    gui::WindowId window = {};
  };
  bool take_dismissal(gui::Point<gui::Pixels> anchor, bool by_pointer, gui::App& cx);
  std::optional<Dismissal> last_dismissal_;
  gui::Point<gui::Pixels> popup_anchor_{};
  std::shared_ptr<gui::Bounds<gui::Pixels>> linked_docs_bounds_ = std::make_shared<gui::Bounds<gui::Pixels>>();
  std::shared_ptr<std::map<std::string, gui::Bounds<gui::Pixels>>> footer_element_bounds_ =
      std::make_shared<std::map<std::string, gui::Bounds<gui::Pixels>>>();
  std::optional<std::string> hovered_pane_;
  std::optional<workbench_drops::TabDropHint> tab_drop_hint_;
  std::shared_ptr<std::vector<gui::Bounds<gui::Pixels>>> tab_chip_bounds_ =
      std::make_shared<std::vector<gui::Bounds<gui::Pixels>>>();
  std::shared_ptr<gui::Bounds<gui::Pixels>> new_tab_button_bounds_ = std::make_shared<gui::Bounds<gui::Pixels>>();
  bool details_open_ = true;
  bool details_drawn_ = false;
  std::optional<bool> details_held_;
  float details_width_ = kDefaultDetailsWidth;
  float row_width_ = 0;
  std::shared_ptr<FileViewSlots> file_views_ = make_file_view_slots();
};

// DELETE /api/tabs/{id}; a closed tab the hub can reopen is handed to `closed` (any thread may
// send on it), to be reopened from the window's closed-tab history. `space`, the tab's space as the
// caller knows it, fills a "spaceId" the hub's answer leaves empty.
api::Result<void> close_tab_request(const api::ApiClient& client, const std::string& tab, const std::string& label,
                                    const std::optional<gui::Sender<state::ClosedEntry>>& closed,
                                    const std::optional<std::string>& space = std::nullopt);

}  // namespace views::workbench
