#pragma once
// The view of one live terminal: an agent's or a shell's pane, a free terminal, a canvas card
// preview. It opens the hub's terminal stream for its target, resumes it after a drop, feeds the
// output into a terminal-emulation core, draws its screen and sends what the user types.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "api/client.h"
#include "api/shell_socket.h"
#include "gui/app.h"
#include "gui/element.h"
#include "gui/scene.h"
#include "state/terminal/attach.h"
#include "state/terminal/input.h"
#include "term/terminal.h"
#include "views/terminal/rows.h"

namespace bench {
struct Bench;
}

namespace terminal {
GUI_ACTION(terminal, ZoomIn);
GUI_ACTION(terminal, ZoomOut);
GUI_ACTION(terminal, ZoomReset);
}  // namespace terminal

namespace views {

// What the emulator's listener keeps while bytes are processed.
struct EmulatorEvent {
  struct PtyWrite {
    std::string text;
  };
  struct ColorRequest {
    std::size_t index;
    std::function<std::string(term::Rgb)> formatter;
  };
  // DECCOLM switched the width (132 or 80 columns).
  struct ColumnsChange {
    std::size_t columns;
  };
  std::variant<PtyWrite, ColorRequest, ColumnsChange> v;
};
using EventQueue = std::shared_ptr<std::deque<EmulatorEvent>>;

// Where a pane terminal's paths are checked and opened.
struct PathContext {
  std::string pane_id;
  // The entity whose callback `open_path` is: a view kept across pages outlives the one that set it.
  gui::EntityId owner = 0;
  std::optional<api::ApiClient> api;
  // (path, conversation id, edit)
  std::function<void(const std::string&, const std::optional<std::string>&, bool, gui::Window&, gui::App&)> open_path;
};


class TerminalView {
 public:
  using TargetFactory = std::function<api::ShellTarget(std::uint16_t cols, std::uint16_t rows)>;

  // The view with an 80 × 24 emulator and no socket; the first layout connects it.
  static gui::Entity<TerminalView> create(gui::App& app, TargetFactory target_factory);
  TerminalView(gui::Context<TerminalView>& cx, TargetFactory target_factory);
  ~TerminalView();
  TerminalView(TerminalView&&) noexcept;
  TerminalView& operator=(TerminalView&&) noexcept;

  gui::AnyElement render(gui::Window& w, gui::Context<TerminalView>& cx);

  // Creator options (right after construction).
  bool size_on_focus = false, size_always = false, clear_before_repaint = false;

  // ---- used by the views that show a terminal
  void set_visible(bool shown, gui::Context<TerminalView>& cx);
  void refresh_pty_size(gui::Context<TerminalView>& cx);
  void force_resync(gui::Context<TerminalView>& cx);
  void set_fixed_font(float scale, gui::Context<TerminalView>& cx);
  void set_path_context(PathContext context);
  // The pane the view is bound to by its path context; null before the first.
  const PathContext* path_context() const { return path_context_ ? &*path_context_ : nullptr; }
  bool ended() const { return ended_; }
  bool connected() const { return bool(input_); }
  // The stream dropped (or broke before its first output) and is being opened again: input is
  // discarded until it delivers output.
  bool reconnecting() const { return !ended_ && (dropped_ || (attached_before_ && (!input_ || expect_header_))); }
  bool visible() const { return visible_; }
  const gui::FocusHandle& focus_handle() const { return focus_; }
  const term::Terminal& emulator() const { return *emulator_; }
  // Installs the "Terminal" key context's bindings; run after the application's own.
  static void register_keys(gui::App& app);

  // ---- connection and stream
  void resize(std::uint16_t cols, std::uint16_t rows, gui::Context<TerminalView>& cx);
  void connect(api::ShellTarget target, gui::Context<TerminalView>& cx);
  void reconnect(gui::Context<TerminalView>& cx);
  void apply_output(std::vector<corvex::api::ShellEvent> batch, gui::Context<TerminalView>& cx);
  void feed(std::string_view bytes);
  void sync_pty_size(gui::Context<TerminalView>& cx);
  void schedule_resize(gui::Context<TerminalView>& cx);

  // ---- input
  void send_input(std::string bytes, gui::Context<TerminalView>& cx);
  void paste_text(const std::string& text, gui::Context<TerminalView>& cx);
  void copy_selection(gui::App& app);
  void paste_clipboard(gui::Context<TerminalView>& cx);
  void commit_text(const std::string& text, gui::Context<TerminalView>& cx);
  // false when the view leaves the action to its surroundings (a fixed-size preview).
  bool zoom(int step, gui::Context<TerminalView>& cx);  // +1 in, -1 out, 0 reset
  float font_points() const { return font_points_; }
  float font_px() const;

  // ---- links
  void update_hover(bool link_mode, gui::Point<gui::Pixels> position, gui::Context<TerminalView>& cx);
  bool activate_link(gui::Point<gui::Pixels> position, bool shift, gui::Window& w, gui::Context<TerminalView>& cx);
  void apply_path_hits(std::vector<std::string> paths, api::Result<std::vector<api::TerminalPathHit>> answer,
                       gui::Context<TerminalView>& cx);
  std::u32string line_chars(int grid_line, std::size_t first, std::size_t end) const;
  const std::optional<api::TerminalPathHit>& hovered_path() const { return hovered_path_; }
  const HoverRange& hover_range() const { return *hover_; }

  // The preview of an image path opened from the terminal.
  struct ImagePreview {
    std::string title, age, path;
    std::optional<std::string> conversation_id;
    bool openable = false;
    std::shared_ptr<const gui::RenderImage> image;
  };
  const std::optional<ImagePreview>& image_preview() const { return image_preview_; }
  void close_image_preview(gui::Context<TerminalView>& cx);

  // A paste that holds control characters waits for the user's answer.
  void answer_paste(bool send_raw, gui::Context<TerminalView>& cx);

  // ---- drawing (the grid canvas)
  const GridGeometry& geometry() const { return *geometry_; }
  std::size_t rows_shaped() const { return rows_shaped_; }  // rows shaped afresh, over the view's life
  std::size_t rows_reused() const;  // rows taken from another row with the same cells, over the view's life
  std::uint16_t cols() const { return grid_cols_; }
  std::uint16_t rows() const { return grid_rows_; }

  // Input handlers (wired by the element).
  void on_key_down(const gui::KeyDownEvent& e, gui::Window& w, gui::Context<TerminalView>& cx);
  void on_mouse_down(const gui::MouseDownEvent& e, gui::Window& w, gui::Context<TerminalView>& cx);
  void on_mouse_move(const gui::MouseMoveEvent& e, gui::Window& w, gui::Context<TerminalView>& cx);
  void on_mouse_up(const gui::MouseUpEvent& e, gui::Window& w, gui::Context<TerminalView>& cx);
  void on_scroll(const gui::ScrollWheelEvent& e, gui::Window& w, gui::Context<TerminalView>& cx);

  // Input-method state.
  std::optional<std::string> preedit;

 private:
  friend struct TerminalInputHandler;
  friend struct TerminalCanvas;

  void new_emulator(std::size_t cols, std::size_t rows);
  bool answer_gate() const;
  bool size_gate() const;
  void send_resize(std::uint16_t cols, std::uint16_t rows);
  void send_scheme_report();
  bool scheme_is_dark() const;
  void drain_output(gui::Context<TerminalView>& cx);
  void watch_sync(gui::Context<TerminalView>& cx);
  void claim_focus(gui::Window& w);
  void send_mouse_report(terminal_input::MouseReport r);
  void end_selection(gui::App& app, gui::Context<TerminalView>& cx);
  void frame_reactions(gui::Window& w, gui::Context<TerminalView>& cx);
  void request_paths(const std::vector<std::string>& paths, gui::Context<TerminalView>& cx);
  struct CellAt {
    std::size_t column, row;
    term::Side side;
  };
  CellAt cell_at(gui::Point<gui::Pixels> p) const;
  void scroll_to(std::size_t offset, gui::Context<TerminalView>& cx);
  gui::AnyElement paste_prompt(gui::Context<TerminalView>& cx);
  gui::AnyElement image_card(gui::Context<TerminalView>& cx);
  void open_image(const api::TerminalPathHit& hit, gui::Context<TerminalView>& cx);

  // emulator and its events
  std::shared_ptr<term::Terminal> emulator_;
  EventQueue events_;
  TargetFactory target_factory_;
  // connection
  corvex::remote::Sender<std::string> input_;
  std::shared_ptr<struct OutputPump> pump_;
  std::optional<std::pair<std::string, std::uint64_t>> attach_;
  std::optional<terminal_attach::PtySize> header_size_;
  std::optional<std::pair<std::uint16_t, std::uint16_t>> last_sent_size_;
  std::uint32_t reconnect_attempts_ = 0;
  bool connected_once_ = false, expect_header_ = false, attached_before_ = false, ended_ = false;
  bool dropped_ = false, typed_while_away_ = false;
  // The output being fed is the past of a stream the hub started again for this view.
  bool replaying_ = false;
  bool size_synced_ = false, visible_ = true, focus_claimed_ = false;
  std::uint16_t grid_cols_ = 0, grid_rows_ = 0;
  // Set while the program holds the terminal at 80 or 132 columns (DECCOLM): the grid keeps that
  // width whatever the pane's, drawn narrower to fit, and the pty is told it.
  std::optional<std::uint16_t> column_override_;
  // The pane's size when the override was first drawn: once the user changes it, the pane's own
  // width comes back.
  std::optional<gui::Size<gui::Pixels>> override_bounds_;
  bool columns_changed_ = false;
  // colour scheme reports
  bool window_active_ = true, scheme_reporting_ = false;
  std::optional<bool> dark_;
  std::string carry_;
  // fonts
  float font_points_ = 11;
  std::optional<float> fixed_font_px_;
  float line_height_ = 18;
  std::shared_ptr<GridGeometry> geometry_;
  std::shared_ptr<HoverRange> hover_;
  std::shared_ptr<bench::Bench> bench_;
  gui::Task<void> resize_task_, sync_task_, sync_end_task_;
  gui::FocusHandle focus_;
  std::vector<gui::Subscription> subscriptions_;
  bool subscribed_ = false, sync_timer_on_ = false;
  // input state
  std::optional<std::uint8_t> reported_button_;
  bool selecting_ = false;
  std::optional<std::string> pending_paste_;
  std::optional<ImagePreview> image_preview_;
  gui::Task<void> image_task_;
  // links
  std::optional<std::string> hovered_url_;
  std::optional<api::TerminalPathHit> hovered_path_;
  std::optional<gui::Point<gui::Pixels>> hover_pointer_;
  std::optional<PathContext> path_context_;
  std::map<std::string, std::pair<std::chrono::steady_clock::time_point, std::optional<api::TerminalPathHit>>> path_cache_;
  std::set<std::string> pending_paths_;
  // drawing
  std::shared_ptr<RowCache> rows_;
  std::size_t rows_shaped_ = 0;
};

// "{"type":"input","data":…}" and "{"type":"resize",…}", the socket's control messages.
std::string input_message(std::string_view bytes);
std::string resize_message(std::uint16_t cols, std::uint16_t rows);
// Shell events of one output chunk's connection are applied in batches; this is the reconnect delay.
std::chrono::milliseconds reconnect_delay(std::uint32_t attempts);

}  // namespace views
