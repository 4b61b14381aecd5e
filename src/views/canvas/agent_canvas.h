#pragma once
// The agent canvas: a surface that pans and zooms, on which a space's tabs and panes are drawn as
// cards, placed by one of four layouts, with lines from each creating agent to what it created.
// The workbench hands it its tabs; the card menus act on the hub and report back with events.
#include <array>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "api/client.h"
#include "api/records/conversation.h"
#include "api/records/heavy.h"
#include "api/records/tab.h"
#include "gui/app.h"
#include "gui/channel.h"
#include "gui/element.h"
#include "gui/window.h"
#include "kit/menu.h"
#include "state/app/tabs.h"
#include "state/canvas/card.h"
#include "state/canvas/layout.h"
#include "state/canvas/model.h"
#include "state/canvas/prefs.h"
#include "state/canvas/provenance.h"

namespace views {
class TerminalView;
}
namespace menu {
struct MenuEntry;
}

namespace canvas {

// The id the canvas's popup menus open under.
inline constexpr char kCardMenu[] = "canvas-popup";

struct LineCache;
struct FarImage;

// A card resize in progress: the card, and the pointer and the card's size when it began.
struct CardResize {
  std::string key;
  gui::Point<gui::Pixels> pointer;  // window coordinates
  float width = 0, height = 0;      // canvas units
};

// A card drag in progress.
struct CardDrag {
  std::string key;
  Pt start;                         // the card's position when the drag began, canvas units
  gui::Point<gui::Pixels> pointer;  // window coordinates
  Pt offset;                        // canvas units
  bool moved = false;
};

// A short-lived arc from one card to another.
struct Flight {
  Pt from, c1, c2, to;
  gui::Instant start;
};

namespace event {
struct Changed {};
struct Open {
  std::string space;
  std::optional<std::string> tab, pane, conversation;
  bool operator==(const Open&) const = default;
};
}  // namespace event
using CanvasEvent = std::variant<event::Changed, event::Open>;

// One agent waiting for the user: the menu's label and the card key it reveals.
struct NeedsYouItem {
  std::string label;
  std::string value;
};

// A canvas's items made ready on any thread: in the order the canvas keeps them and with the index
// of their conversations, so that the main thread only swaps them in. Move only: the index views
// the conversations' ids where they lie.
struct PreparedItems {
  std::vector<CanvasCard> items;
  std::vector<api::ConversationSummary> conversations;
  std::unordered_map<std::string_view, std::size_t> conversation_index;
  std::vector<api::ShellAgent> agents;
  std::vector<api::TabSummary> tabs;  // the tabs of the cards, for the tab entries of their menus

  PreparedItems() = default;
  PreparedItems(PreparedItems&&) = default;
  PreparedItems& operator=(PreparedItems&&) = default;
  PreparedItems(const PreparedItems&) = delete;
  PreparedItems& operator=(const PreparedItems&) = delete;
};
PreparedItems prepare_items(std::vector<CanvasCard> items, std::vector<api::ConversationSummary> conversations,
                            std::vector<api::ShellAgent> agents);

// The placement that a render draws and a fit measures.
struct ComputedLayout {
  CanvasLayout scene;
  std::vector<std::vector<std::string>> islands;  // top keys of each island (grid and free)
};

class AgentCanvas {
 public:
  using Event = CanvasEvent;

  struct Options {
    std::optional<api::ApiClient> api;
    std::string key;  // "space.{id}": names its entries in canvas.json
    std::string title;
    std::filesystem::path prefs_path = canvas_prefs::path();
    // The window's closed-tab history, which a card's "Close tab" feeds.
    std::optional<gui::Sender<state::ClosedEntry>> closed_entries;
  };

  explicit AgentCanvas(gui::Context<AgentCanvas>& cx);
  AgentCanvas(gui::Context<AgentCanvas>& cx, Options options);
  static gui::Entity<AgentCanvas> make(gui::App& app, Options options);

  // Key of the selected card.
  std::optional<std::string> selected;
  // Set by a card's resize grip; the pointer handling of the canvas reads and clears it.
  std::optional<CardResize> resizing;

  // ---- data
  // The canvas's items, conversations and shell agents; a change redraws (and fits the first time).
  void set_items(std::vector<CanvasCard> items, std::vector<api::ConversationSummary> conversations,
                 std::vector<api::ShellAgent> agents, gui::Context<AgentCanvas>& cx);
  // The same made ready elsewhere; `differs` tells whether its items differ from those of the last
  // set_items or take_items (the canvas's own marks since then count as a difference).
  void take_items(PreparedItems prepared, bool differs, gui::Context<AgentCanvas>& cx);
  // The workbench's tabs: the space card built from them, and the tabs the card menus act on.
  void sync_tabs(const CanvasSource& source, std::vector<api::TabSummary> tabs, std::vector<api::ConversationSummary> conversations,
                 std::vector<api::ShellAgent> agents, gui::Context<AgentCanvas>& cx);
  // A new space: the canvas's settings are read again and its first layout fits.
  void retarget(std::string key, std::string title, gui::Context<AgentCanvas>& cx);
  const std::vector<CanvasCard>& items() const { return items_; }
  const std::vector<api::ConversationSummary>& conversations() const { return conversations_; }
  // The first conversation of the list with that id; null when none. Cards read theirs on every
  // frame, so it is found through an index rather than a walk of the list.
  const api::ConversationSummary* conversation(std::string_view id) const;
  const api::ConversationSummary* conversation_of(const CanvasCard& card) const {
    return card.conversation_id ? conversation(*card.conversation_id) : nullptr;
  }
  const std::vector<api::ShellAgent>& shell_agents() const { return shell_agents_; }
  const std::vector<api::TabSummary>& tabs() const { return tabs_; }
  const std::string& key() const { return key_; }
  std::size_t preview_count() const { return previews_.size(); }

  // ---- view state
  Pt pan() const { return pan_; }
  float zoom() const { return zoom_; }
  void set_view(Pt pan, float zoom) { pan_ = pan, zoom_ = zoom; }
  bool expert() const { return expert_; }
  bool select_tool() const { return select_tool_; }
  bool space_held() const { return space_held_; }
  bool fitted() const { return fitted_; }
  // Whether the view is still where the last fit put it (the user has not zoomed or panned since).
  bool shows_fit() const { return fitted_ && pan_ == fit_pan_ && zoom_ == fit_zoom_; }
  CanvasLayoutKind layout() const { return scope_.layout; }
  const canvas_prefs::ScopePrefs& scope() const { return scope_; }
  const std::set<std::string>& highlighted() const { return highlighted_; }
  const std::optional<std::string>& hovered_link() const { return hovered_link_; }
  const std::optional<CardDrag>& dragging() const { return dragging_; }
  bool panning() const { return panning_; }
  const std::vector<Flight>& flights() const { return flights_; }
  // The viewport's bounds in window coordinates, written during layout.
  const gui::Bounds<gui::Pixels>& viewport() const { return *viewport_; }

  // ---- layout and settings
  // What a render draws: the layout's placement (kept until the items, the settings or the
  // viewport's aspect change), then free positions and a drag in progress.
  ComputedLayout compute_layout() const;
  void fit_to_window(gui::Context<AgentCanvas>& cx);
  void reset_layout(gui::Context<AgentCanvas>& cx);
  void toggle_collapsed(const std::string& key, gui::Context<AgentCanvas>& cx);
  void set_layout(CanvasLayoutKind layout, gui::Context<AgentCanvas>& cx);
  void set_expert(bool expert, gui::Context<AgentCanvas>& cx);
  void set_tool(bool select, gui::Context<AgentCanvas>& cx);
  // Writes the canvas's entries (and the expert flag) into canvas.json, off the main thread.
  void save_prefs(gui::Context<AgentCanvas>& cx);

  // ---- cards
  // A left press on a card: focuses the canvas, pans with space held, starts a drag with the
  // Select tool in the grid and free layouts, selects the card and marks it seen.
  void press_card(std::string_view key, const gui::MouseDownEvent& event, float card_x, float card_y, gui::Window& w,
                  gui::Context<AgentCanvas>& cx);
  void drop_card(gui::Context<AgentCanvas>& cx);
  void open_card(const CanvasCard& card, gui::Context<AgentCanvas>& cx);
  // The same by key; nothing for a card that is gone.
  void open_card(std::string_view key, gui::Context<AgentCanvas>& cx);
  void open_card_menu(std::string_view key, gui::Point<gui::Pixels> at, gui::Window& w, gui::Context<AgentCanvas>& cx);
  // The card drawn small or as its glyph alone under a window point, topmost first; none before
  // the first frame. Items changed since the last frame are laid out for it as the next frame
  // draws them. The canvas takes the presses and clicks of such cards, which carry no handlers.
  const PlacedCard* glyph_card_at(gui::Point<gui::Pixels> at);
  // The cards the last frame drew, in any form.
  std::size_t cards_drawn() const { return cards_drawn_; }
  // The far view's last image (see FarImage), and whether the last frame drew from it.
  const std::shared_ptr<const FarImage>& far_image() const { return far_; }
  bool drew_far_image() const { return far_drawn_; }
  void mark_seen(std::string_view key, gui::Context<AgentCanvas>& cx);
  // Brings the card into view, centred, and selects it (a needs-you menu entry).
  void reveal(std::string_view key, gui::Context<AgentCanvas>& cx);
  // The entries of the needs-you chip's menu: one per waiting agent, in order, marked blocked;
  // choosing one reveals its card, and does nothing once the canvas is gone.
  static std::vector<::menu::MenuEntry> needs_you_menu_items(const std::vector<NeedsYouItem>& items,
                                                             gui::WeakEntity<AgentCanvas> canvas);
  void add_flight(std::string_view from, std::string_view to, gui::Context<AgentCanvas>& cx);
  // A message between two agents: a flight between the cards that show them, when both are here.
  void add_message(const MessageEnd& from, const MessageEnd& to, gui::Context<AgentCanvas>& cx);
  void open_card_menu(const CanvasCard& card, gui::Point<gui::Pixels> at, gui::Window& w, gui::Context<AgentCanvas>& cx);

  // ---- hub actions (each reports a failure as a notice and then emits Changed)
  void restart_conversation(std::string id, gui::Window& w, gui::Context<AgentCanvas>& cx);
  void restart_pane_agent(std::string tab, std::string pane, gui::Window& w, gui::Context<AgentCanvas>& cx);
  void close_tab(const api::TabSummary& tab, gui::Window& w, gui::Context<AgentCanvas>& cx);
  void close_tab_confirmed(std::string tab, std::string label, gui::Window& w, gui::Context<AgentCanvas>& cx);
  void pin_tab(std::string tab, gui::Window& w, gui::Context<AgentCanvas>& cx);
  void archive_conversation(std::string id, gui::Window& w, gui::Context<AgentCanvas>& cx);
  void split_pane(const api::TabSummary& tab, const api::PaneSummary& pane, bool down, gui::Window& w,
                  gui::Context<AgentCanvas>& cx);
  void rename_tab(const api::TabSummary& tab, gui::Window& w, gui::Context<AgentCanvas>& cx);

  // ---- pointer, wheel and keys of the root element
  void on_key_down(const gui::KeyDownEvent& e, gui::Window& w, gui::Context<AgentCanvas>& cx);
  void on_key_up(const gui::KeyUpEvent& e, gui::Window& w, gui::Context<AgentCanvas>& cx);
  // The keys went elsewhere: a space let go there never comes back as a key up.
  void on_blur(gui::Context<AgentCanvas>& cx);
  void on_left_mouse_down(const gui::MouseDownEvent& e, gui::Window& w, gui::Context<AgentCanvas>& cx);
  void on_middle_mouse_down(const gui::MouseDownEvent& e, gui::Window& w, gui::Context<AgentCanvas>& cx);
  void on_mouse_move(const gui::MouseMoveEvent& e, gui::Window& w, gui::Context<AgentCanvas>& cx);
  void on_mouse_up(gui::MouseButton button, gui::Context<AgentCanvas>& cx);
  void on_scroll_wheel(const gui::ScrollWheelEvent& e, gui::Window& w, gui::Context<AgentCanvas>& cx);
  void on_hover_change(bool hovered, gui::Context<AgentCanvas>& cx);

  // Shows `menu` at `at` in place of the canvas's open menu, which is dropped. `clicked` is where
  // the click that opened it landed (`at` when not given): a click there right after the menu goes
  // away is its repeat.
  void place_menu(gui::Entity<kit::PopupMenu> menu, gui::Point<gui::Pixels> at, gui::Window& w,
                  gui::Context<AgentCanvas>& cx, std::optional<gui::Point<gui::Pixels>> clicked = std::nullopt);
  bool menu_open() const { return menu_.has_value(); }
  std::optional<gui::Entity<kit::PopupMenu>> open_menu() const {
    if (!menu_) return std::nullopt;
    return menu_->menu;
  }
  // A click at `at` right after a menu was chosen from or dismissed there: true once.
  bool take_repeat_click(gui::Point<gui::Pixels> at, gui::App& cx);

  const std::optional<gui::FocusHandle>& focus() const { return focus_; }

  gui::AnyElement render(gui::Window& w, gui::Context<AgentCanvas>& cx);

 private:
  friend struct CanvasRender;
  friend struct CardRender;
  void clear_menu(gui::Context<AgentCanvas>& cx);
  void swap_in(PreparedItems prepared, bool items_changed, gui::Context<AgentCanvas>& cx);
  void load_scope();
  const char* mode_name() const { return expert_ ? "expert" : "simple"; }
  // The hub call of an action on the background executor; its outcome comes back on the main
  // thread as a notice on failure, then Changed.
  template <class Call>
  void run_action(Call call, gui::Window& w, gui::Context<AgentCanvas>& cx);

  // What the layout placed, and the card tree's parent map, for one generation of the inputs.
  struct Placement {
    std::uint64_t generation = 0;
    float aspect = 0;
    CanvasLayout layout;
    ParentMap parents;
    std::set<std::string> present;
  };
  mutable std::optional<Placement> placement_;
  // The layout that frames draw, with `links_` made from it: kept while the placement stands and
  // no card moves under a drag (a frame of a still canvas lays nothing out again).
  struct FrameLayout {
    std::uint64_t generation = 0;
    float aspect = 0;
    ComputedLayout layout;
    std::vector<std::array<float, 4>> path_boxes;  // of layout.scene.paths, for the frames' culling
    std::vector<std::uint64_t> path_ids;           // of layout.scene.paths, the lines' in `line_cache_`
    std::uint64_t stamp = 0;                       // new with every frame layout made
  };
  std::uint64_t last_layout_stamp_ = 0;
  std::optional<FrameLayout> frame_layout_;
  // A drag in progress moves its cards over a copy of the frame layout.
  ComputedLayout drag_layout_;
  std::vector<std::uint64_t> drag_path_ids_;  // of drag_layout_'s paths: a moved line's renewed each step
  std::optional<DragScene> drag_scene_;
  ComputedLayout compute_layout(bool with_drag) const;
  void make_links(const ComputedLayout& layout);
  // The box around each top card's placed cards, made with the frame layout (grid and free).
  struct IslandBox {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool any = false;
  };
  std::vector<IslandBox> island_boxes_;
  std::vector<std::size_t> card_island_;  // each frame card's island; past the end: none
  std::vector<std::size_t> path_island_;  // each frame line's island (its upper card's); -1: none
  void make_island_boxes(const CanvasLayout& scene);
  // Makes `frame_layout_` and `links_` again when their inputs changed; during a drag, moves its
  // cards over the still layout.
  const ComputedLayout& frame_layout();
  std::uint64_t generation_ = 0;
  // The items or the settings that place them changed.
  void replaced() { ++generation_; }
  const Placement& placement() const;

  std::optional<api::ApiClient> api_;
  std::optional<gui::Sender<state::ClosedEntry>> closed_entries_;
  std::string key_;
  std::string title_;
  std::filesystem::path prefs_path_;

  std::vector<CanvasCard> items_;
  std::vector<api::ConversationSummary> conversations_;
  std::unordered_map<std::string_view, std::size_t> conversation_index_;  // views into conversations_' ids
  std::vector<api::ShellAgent> shell_agents_;
  std::vector<api::TabSummary> tabs_;
  std::vector<canvas_provenance::ProvenanceLink> links_;
  std::vector<std::array<float, 4>> link_boxes_;  // of links_' paths
  std::vector<std::uint64_t> link_ids_;           // of links_' paths, the lines' in `line_cache_`
  std::uint64_t last_line_id_ = 0;
  // Live terminal previews of expert mode by preview key, and the font scale each was given.
  struct Preview {
    gui::Entity<views::TerminalView> view;
    float font_px = 0;
  };
  std::map<std::string, Preview> previews_;
  std::vector<Flight> flights_;
  std::shared_ptr<LineCache> line_cache_;  // made at the first render
  std::optional<CardDrag> dragging_;
  std::optional<std::string> hovered_link_;
  std::optional<std::string> hovered_small_;  // the small or glyph-only card under the pointer
  std::size_t cards_drawn_ = 0, small_drawn_ = 0, glyph_drawn_ = 0;
  // Zoomed far out, the small cards, island frames and unlit lines come as one image made off the
  // main thread (see FarImage): the last one made, whether one is being made, and whether the last
  // frame drew from it. One is asked for once a zoom has stood for a frame, or a while after.
  std::shared_ptr<const FarImage> far_;
  bool far_making_ = false, far_drawn_ = false, far_settling_ = false;
  float far_zoom_ = 0;  // the last frame's
  gui::Task<void> far_task_, far_settle_;
  // The scene the last frame drew while it still stands.
  const CanvasLayout* drawn_scene() const;
  // The topmost small card under `at`, or with `glyphs` the topmost small or glyph-only one.
  const PlacedCard* card_at(gui::Point<gui::Pixels> at, bool glyphs);
  std::set<std::string> highlighted_;
  // The top bar's counts and its waiting agents, kept while the items stand.
  struct Tally {
    std::uint64_t generation = 0;
    std::size_t agents = 0, working = 0;
    std::shared_ptr<const std::vector<NeedsYouItem>> waiting;
  };
  std::optional<Tally> tally_;
  std::map<std::string, std::string> lit_members_;

  canvas_prefs::ScopePrefs scope_;
  bool expert_ = false;
  // The settings as last loaded or written: a save lays over the file only what changed since,
  // so what another program changed meanwhile stays. Shared with the saves in flight.
  struct SavedPrefs {
    std::mutex mutex;
    canvas_prefs::ScopePrefs scope;
    bool expert = false;
  };
  std::shared_ptr<SavedPrefs> saved_ = std::make_shared<SavedPrefs>();
  bool loaded_ = false;
  bool marked_ = false;  // the items were changed here since they were given
  bool fitted_ = false;
  bool select_tool_ = false;
  bool space_held_ = false;
  bool panning_ = false;
  gui::Point<gui::Pixels> pan_pointer_{};
  Pt pan_start_{};
  Pt pan_{};
  float zoom_ = 1;
  Pt fit_pan_{};  // the view the last fit made
  float fit_zoom_ = 1;
  std::shared_ptr<gui::Bounds<gui::Pixels>> viewport_ = std::make_shared<gui::Bounds<gui::Pixels>>();

  std::optional<gui::FocusHandle> focus_;  // made at the first render
  struct MenuSlot {
    gui::Entity<kit::PopupMenu> menu;
    gui::Subscription dismissed;
  };
  std::optional<MenuSlot> menu_;
  gui::Point<gui::Pixels> menu_at_{};
  gui::Point<gui::Pixels> menu_clicked_at_{};
  // Where and when the canvas's last menu went away: the click that dismissed it must not reopen it.
  struct Dismissal {
    gui::Point<gui::Pixels> at;
    gui::Instant when;
  };
  std::optional<Dismissal> last_dismissal_;
};

}  // namespace canvas
