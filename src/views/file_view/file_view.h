#pragma once
// The view of one file of a space in a workbench pane: the file as the hub coloured it (code,
// a markdown preview, an image, or a message), editing it with the pane's draft, saving it back
// with conflict handling, and the agent that is writing it. The workbench makes one per pane that
// shows a file, reports the writer and the keep-open state on every redraw and asks it to fetch
// its preview again when the agents behind the shown files change.
//
//   auto view = file_view::FileView::make(cx, {client, pane.id, *pane.file, dark, space_root});
//   sub = cx.subscribe<file_view::KeepOpen>(view, ...);
//   view.update(cx, [&](auto& v, auto& c) { v.set_writer(writer, c); v.set_transient(t, c); });
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "api/client.h"
#include "api/records/pane.h"
#include "gui/app.h"
#include "gui/lists.h"
#include "gui/window.h"
#include "kit/menu.h"
#include "state/file_view/code_view_prefs.h"
#include "state/file_view/model.h"
#include "views/file_view/blocks.h"

namespace file_view {

// Raised by "Keep open" and by the first edit of a transient view.
struct KeepOpen {};

namespace image {
struct None {};
struct Loaded {
  std::shared_ptr<const gui::RenderImage> picture;
};
struct Failed {
  std::string text;
};
}  // namespace image
using ImageState = std::variant<image::None, image::Loaded, image::Failed>;

// The last preview, prepared for drawing.
struct ShownFile {
  api::FilePreview preview;
  std::optional<std::string> whitespace_color;
  ImageState image;
  std::shared_ptr<const PreparedLines> lines;  // shared with the list rows drawn from it
};

class FileView {
 public:
  using Event = KeepOpen;

  struct Options {
    api::ApiClient client;
    std::string pane_id;
    api::PaneFileRef file;
    bool dark = true;
    std::optional<std::string> space_root;
  };
  static gui::Entity<FileView> make(gui::App& cx, Options options);

  // Fetches the preview again; calls while one runs collapse into one more.
  void request_highlight(gui::Context<FileView>& cx);
  void set_writer(std::optional<FileWriter> writer, gui::Context<FileView>& cx);
  void set_transient(bool transient, gui::Context<FileView>& cx);

  // Operations of the header, the keys and the banner.
  void begin_editing(gui::Context<FileView>& cx);
  void load_source(gui::Context<FileView>& cx);
  void save(bool force, gui::Window& w, gui::Context<FileView>& cx);
  void done(gui::Window& w, gui::Context<FileView>& cx);
  void leave_editing(gui::Context<FileView>& cx);
  void keep_mine(gui::Context<FileView>& cx);
  void discard_mine(gui::Context<FileView>& cx);
  void copy_path(gui::Context<FileView>& cx);
  void open_view_menu(gui::Window& w, gui::Context<FileView>& cx);

  gui::AnyElement render(gui::Window& w, gui::Context<FileView>& cx);

  // Read by the drawing and by tests.
  const std::string& pane_id() const { return pane_id_; }
  const std::string& path() const { return path_; }
  const std::optional<ShownFile>& shown() const { return shown_; }
  const std::optional<FileWriter>& writer() const { return writer_; }
  bool editing() const { return editing_; }
  bool saving() const { return saving_; }
  bool copied() const { return copied_; }
  bool transient() const { return transient_; }
  bool menu_open() const { return menu_.has_value(); }
  // The disk version is newer than the draft's base, and the draft has unsaved changes that the
  // user has not chosen to keep against this disk time.
  bool conflict(const gui::App& cx) const;
  bool disk_newer(const gui::App& cx) const;

  FileView(Options options, gui::FocusHandle focus);
  // The answer of a preview request with its image (benchmarks hand one in directly).
  void apply_preview(api::Result<api::FilePreview> answer, ImageState image, gui::Context<FileView>& cx);
  // The answer of a source request (tests hand one in to time it against typing).
  void apply_source(api::Result<api::FileSource> answer, gui::Window* w, gui::Context<FileView>& cx);

 private:
  void subscribe_editor(gui::Context<FileView>& cx);
  void on_prefs_changed(gui::Context<FileView>& cx);
  void redraw_checks(gui::Window& w, gui::Context<FileView>& cx);
  gui::AnyElement header(gui::Window& w, gui::Context<FileView>& cx);
  gui::AnyElement body(gui::Window& w, gui::Context<FileView>& cx);
  gui::AnyElement lines_element(const ShownFile& shown, const code_view::CodeViewPrefs& prefs, gui::Context<FileView>& cx);

  api::ApiClient client_;
  std::string pane_id_;
  std::string path_;
  std::string name_;
  std::optional<std::string> space_root_;
  bool dark_ = true;
  bool local_host_ = false;
  std::optional<ShownFile> shown_;
  std::optional<std::string> show_error_;
  std::optional<std::string> edit_error_;  // the whole sentence the body shows
  std::optional<FileWriter> writer_;
  std::optional<std::string> last_writer_name_;
  std::optional<double> kept_disk_time_;
  std::optional<double> followed_disk_time_;  // the disk time the editor last reloaded for
  bool compare_on_disk_ = false;
  bool editing_ = false;
  bool loading_source_ = false;
  bool discarding_ = false;  // the source being loaded may replace unsaved changes
  bool saving_ = false;
  bool highlighting_ = false;
  bool highlight_again_ = false;
  bool window_was_active_ = true;
  bool copied_ = false;
  bool show_source_ = false;
  bool transient_ = false;
  bool keep_open_asked_ = false;
  bool focus_editor_ = false;  // the editor takes the keys at the next redraw
  std::optional<gui::Subscription> editor_subscription_;
  gui::Subscription prefs_subscription_, theme_subscription_;
  gui::ListState lines_list_;
  gui::UniformListScrollHandle scroll_;
  gui::FocusHandle focus_;
  std::optional<gui::Entity<kit::PopupMenu>> menu_;
  gui::Subscription menu_dismissed_;
  // Where the pointer was when the menu was closed from outside it.
  struct MenuDismissal {
    gui::Instant at;
    gui::Point<gui::Pixels> pointer;
  };
  std::optional<MenuDismissal> menu_dismissal_;
  // What the wrapped list's rows read: the shown lines and how to draw them.
  struct RowSource {
    std::shared_ptr<const PreparedLines> lines;
    LineParams params;
  };
  std::shared_ptr<RowSource> rows_ = std::make_shared<RowSource>();  // what the wrapped list's rows read
  std::shared_ptr<gui::Bounds<gui::Pixels>> options_bounds_ = std::make_shared<gui::Bounds<gui::Pixels>>();
  std::shared_ptr<gui::Size<gui::Pixels>> image_room_ = std::make_shared<gui::Size<gui::Pixels>>();  // the image's room at the last layout
  std::vector<gui::Task<void>> copied_tasks_;
  gui::Task<void> preview_task_;
  gui::Task<void> source_task_;
  gui::Task<void> save_task_;
};

// The header's path: relative to the space when the file lies inside it, else the whole path.
std::string display_path(const std::string& path, const std::optional<std::string>& root);

}  // namespace file_view
