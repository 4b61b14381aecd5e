// The file view's state and its operations: previews, the source for editing, saves, the draft
// and the writer.
#include "views/file_view/file_view.h"

#include <chrono>
#include <cmath>

#include "gui/image/image_decoder.h"
#include "kit/root.h"
#include "kit/text_editor.h"
#include "remote/connection.h"
#include "state/documents/file_drafts.h"
#include "state/image_format.h"
#include "theme/palette.h"
#include "views/dialogs/dialogs.h"
#include "views/ui/common.h"
#include "views/file_view/code_view.h"
#include "views/markdown/fetch.h"
#include "views/documents/file_save.h"

namespace file_view {

namespace {

using Self = gui::WeakEntity<FileView>;

// Runs `f` in an update of the view with its window, when both are still there.
template <class F>
void in_view(gui::AsyncApp& acx, const Self& self, std::optional<gui::WindowId> window, F&& f) {
  // The upgraded handle keeps the view alive for the length of the update. When the application or
  // the view is gone, `f` does not run at all.
  gui::App* app = acx.app();
  auto entity = self.upgrade();
  if (!app || !entity) return;
  auto run = [&](gui::Window* w, gui::App& a) {
    entity->update(a, [&](FileView& me, gui::Context<FileView>& c) { f(me, w, c); });
  };
  // If the window cannot be updated, `f` still runs with a null window, so state such as a busy
  // flag can be cleared. Every `f` that needs the window must test it.
  if (window && app->update_window(*window, [&](gui::Window& w, gui::App& a) { run(&w, a); })) return;
  run(nullptr, *app);
}

// The image of a preview: decoded off the main thread, or why it cannot be shown.
ImageState fetch_image(const api::ApiClient& client, const std::string& pane, const api::FilePreview& preview) {
  // Waits for the whole file, so it belongs in a background job, as request_highlight calls it.
  auto raw = client.get_pane_file_raw(pane);
  if (!raw.ok()) return image::Failed{raw.error().message};
  const auto* data = reinterpret_cast<const std::uint8_t*>(raw->bytes.data());
  std::span<const std::uint8_t> bytes(data, raw->bytes.size());
  // The preview's media type has priority; the content type of the download is used when there is
  // none.
  const std::string type = preview.media_type.value_or(raw->content_type);
  if (!ui::image_format(type, bytes)) return image::Failed{"This image format cannot be shown."};
  auto picture = gui::decode_image(bytes);
  if (!picture) return image::Failed{"This image format cannot be shown."};
  return image::Loaded{*picture};
}

}  // namespace

// A path for which relative_path has no answer is shown in full.
std::string display_path(const std::string& path, const std::optional<std::string>& root) {
  return relative_path(path, root).value_or(path);
}

// Starts with an empty list whose row builder is a stub; make puts the real one in place once
// rows_ exists.
FileView::FileView(Options o, gui::FocusHandle focus)
    : client_(std::move(o.client)),
      pane_id_(std::move(o.pane_id)),
      path_(std::move(o.file.path)),
      name_(std::move(o.file.name)),
      space_root_(std::move(o.space_root)),
      dark_(o.dark),
      lines_list_(0, [](std::size_t, gui::Window&, gui::App&) { return gui::AnyElement(gui::div()); }),
      focus_(std::move(focus)) {
  local_host_ = client_.connection() && client_.connection()->is_local();
}

gui::Entity<FileView> FileView::make(gui::App& app, Options options) {
  // Has to happen before `options` is moved into the view below.
  forge_text::set_diagram_client(std::make_shared<const api::ApiClient>(options.client));
  return app.new_entity<FileView>([&](gui::Context<FileView>& cx) {
    FileView v(std::move(options), cx.focus_handle());
    const float overdraw = 400.f * ui::zoom();
    // The builder captures a copy of rows_ and not the view, because `v` is a local that is
    // returned by value from this function.
    v.lines_list_ = gui::ListState(
        0,
        [rows = v.rows_](std::size_t ix, gui::Window&, gui::App&) -> gui::AnyElement {
          // The list may ask for a row when no lines are set or the index is past their end; it
          // then gets an empty element.
          if (!rows->lines || ix >= rows->lines->lines.size()) return gui::AnyElement(gui::div());
          return wrapped_row(rows->lines->lines[ix], ix, rows->params);
        },
        gui::px(overdraw));
    v.prefs_subscription_ = cx.observe_global<code_view::CodeView>([](FileView& me, gui::Context<FileView>& c) { me.on_prefs_changed(c); });
    // The blanks' marker is the theme's faint colour: a new theme draws them again.
    v.theme_subscription_ = cx.observe_global<theme::KitTheme>([](FileView& me, gui::Context<FileView>& c) { me.on_prefs_changed(c); });
    // A draft left from earlier reopens the editor directly. Otherwise a pending request to edit
    // is taken and decides the mode.
    if (file_drafts::get(cx.app(), v.pane_id_, v.path_))
      v.editing_ = true;
    else
      v.editing_ = file_drafts::take_editing_request(cx.app(), v.pane_id_);
    v.request_highlight(cx);
    return v;
  });
}

// At most one fetch runs at a time. Calls made meanwhile only set a flag, so three requests during
// one fetch lead to a single further fetch when it ends.
void FileView::request_highlight(gui::Context<FileView>& cx) {
  if (highlighting_) {
    highlight_again_ = true;
    return;
  }
  highlighting_ = true;
  // The job gets copies of what is shown, since it runs in the background and must not read the
  // view.
  std::optional<api::FilePreview> earlier;
  ImageState earlier_image;
  if (shown_) {
    earlier = shown_->preview;
    earlier_image = shown_->image;
  }
  preview_task_ = cx.spawn([client = client_, pane = pane_id_, scheme = std::string(dark_ ? "dark" : "light"), earlier,
                            earlier_image](Self self, gui::AsyncApp acx) -> gui::Task<void> {
    auto job = acx.background_spawn([client, pane, scheme, earlier, earlier_image] {
      auto answer = client.get_pane_file(pane, scheme);
      ImageState picture;
      if (answer.ok()) {
        // The same file keeps its decoded image and saves a second download. Otherwise only
        // previews of the image kind fetch one.
        if (earlier && earlier->same_file_as(*answer))
          picture = earlier_image;
        else if (answer->kind == api::FilePreviewKind::Image)
          picture = fetch_image(client, pane, *answer);
      }
      return std::make_pair(std::move(answer), std::move(picture));
    });
    auto got = co_await std::move(job);
    in_view(acx, self, std::nullopt, [&](FileView& me, gui::Window*, gui::Context<FileView>& c) {
      me.apply_preview(std::move(got.first), std::move(got.second), c);
    });
  });
}

// A failed refresh leaves the file on screen as it was; the error is kept only if nothing has been
// shown yet.
void FileView::apply_preview(api::Result<api::FilePreview> answer, ImageState picture, gui::Context<FileView>& cx) {
  highlighting_ = false;
  if (!answer.ok()) {
    // The reader's own message ("missing field `kind` at line 1 column 9") is not for the user.
    if (!shown_) show_error_ = answer.error().unreadable ? "the server's answer could not be read." : answer.error().message;
  } else {
    show_error_.reset();
    // An unchanged preview is not installed again, so the regular refreshes do not throw the
    // reader back to the top.
    if (!(shown_ && same_preview(shown_->preview, *answer))) {
      const code_view::CodeViewPrefs prefs = code_view::prefs(cx.app());
      ShownFile s;
      if (prefs.whitespace) s.whitespace_color = whitespace_color();
      // The lines are prepared from the answer before the next statement moves it away.
      s.lines = std::make_shared<const PreparedLines>(prepare_lines(*answer, s.whitespace_color));
      s.preview = std::move(answer.value());
      s.image = std::move(picture);
      lines_list_.reset(s.preview.lines.size());
      scroll_.set_offset(gui::px(0));
      shown_ = std::move(s);
    }
  }
  // highlighting_ is already false here; were it still set, the new request would only raise the
  // flag again and never start.
  if (highlight_again_) {
    highlight_again_ = false;
    request_highlight(cx);
  }
  cx.notify();
}

// Also called on a theme change. The lines are prepared again only if the marker colour differs,
// where nullopt stands for hidden whitespace; other preference changes leave them alone.
void FileView::on_prefs_changed(gui::Context<FileView>& cx) {
  if (!shown_) return;
  std::optional<std::string> marker;
  if (code_view::prefs(cx.app()).whitespace) marker = whitespace_color();
  if (marker == shown_->whitespace_color) return;
  shown_->whitespace_color = marker;
  shown_->lines = std::make_shared<const PreparedLines>(prepare_lines(shown_->preview, marker));
  cx.notify();
}

void FileView::set_writer(std::optional<FileWriter> writer, gui::Context<FileView>& cx) {
  if (writer == writer_) return;
  // The name outlasts the writer, which may be reset to nothing in the next step.
  if (writer) last_writer_name_ = writer->name;
  writer_ = std::move(writer);
  if (auto draft = file_drafts::get(cx.app(), pane_id_, path_)) {
    // While somebody else is writing, an open editor is locked; it is released when the writer
    // goes.
    const bool disabled = writer_.has_value();
    draft->editor.update(cx.app(), [&](kit::TextEditor& e, gui::Context<kit::TextEditor>& c) { e.set_disabled(disabled, c); });
  }
  cx.notify();
}

void FileView::set_transient(bool transient, gui::Context<FileView>& cx) {
  if (transient == transient_) return;
  transient_ = transient;
  cx.notify();
}

// The old error must go, because redraw_checks starts no loading while one is set. An existing
// draft is taken up again with its text and needs no fetch.
void FileView::begin_editing(gui::Context<FileView>& cx) {
  editing_ = true;
  edit_error_.reset();
  if (file_drafts::get(cx.app(), pane_id_, path_))
    subscribe_editor(cx);
  else
    load_source(cx);
  cx.notify();
}

void FileView::load_source(gui::Context<FileView>& cx) {
  // A load already on its way serves later callers as well, which lets redraw_checks call this on
  // every frame.
  if (loading_source_) return;
  loading_source_ = true;
  source_task_ = cx.spawn([client = client_, pane = pane_id_](Self self, gui::AsyncApp acx) -> gui::Task<void> {
    auto job = acx.background_spawn([client, pane] { return client.get_pane_file_source(pane); });
    api::Result<api::FileSource> answer = co_await std::move(job);
    in_view(acx, self, std::nullopt, [&](FileView& me, gui::Window*, gui::Context<FileView>& c) {
      me.apply_source(std::move(answer), nullptr, c);
    });
  });
}

// Decides what the disk's text may do to the draft: it creates one, refreshes an untouched one, or
// replaces a changed one only after discard_mine.
void FileView::apply_source(api::Result<api::FileSource> answer, gui::Window*, gui::Context<FileView>& cx) {
  loading_source_ = false;
  // Read and cleared before any return, so a discard cannot carry over to a later, unrelated load.
  const bool discarding = std::exchange(discarding_, false);
  // Editing was left while the text was on its way: a draft made now would outlive the editor.
  if (!editing_) return;
  auto existing = file_drafts::get(cx.app(), pane_id_, path_);
  if (answer.ok() && existing && existing->modified && !discarding) {
    // Typed while the disk's text was on its way: keep the keystrokes, the banner offers the choice.
    cx.notify();
    return;
  }
  if (!answer.ok()) {
    edit_error_ = api::failure_text("This file cannot be edited", answer.error());
  } else if (!answer->text || !answer->editable) {
    edit_error_ = answer->not_editable_text();
    file_drafts::set(cx.app(), pane_id_, std::nullopt);
  } else {
    edit_error_.reset();
    kept_disk_time_.reset();
    compare_on_disk_ = false;
    // An existing editor is kept and only gets new text. A new one takes wrapping and line numbers
    // from the preferences at this moment.
    gui::Entity<kit::TextEditor> editor = existing ? existing->editor : [&] {
      const code_view::CodeViewPrefs prefs = code_view::prefs(cx.app());
      kit::EditorOptions o = kit::EditorOptions::code_editor();
      o.soft_wrap = prefs.wrap;
      o.line_numbers = prefs.line_numbers;
      return kit::TextEditor::make(cx.app(), o);
    }();
    const std::string text = *answer->text;
    const bool disabled = writer_.has_value();
    editor.update(cx.app(), [&](kit::TextEditor& e, gui::Context<kit::TextEditor>& c) {
      e.set_text(text, c);
      // Open at the top of the file, where the preview was read from.
      e.select(0, 0, c);
      e.set_disabled(disabled, c);
    });
    file_drafts::FileDraft draft;
    draft.path = path_;
    // The text and time of the disk version the edits start from: subscribe_editor compares
    // against the first, save sends the second along.
    draft.base_text = text;
    draft.editor = editor;
    draft.base_mtime_ms = answer->mtime_ms;
    draft.modified = false;
    file_drafts::set(cx.app(), pane_id_, std::move(draft));
    // The old subscription is dropped and a new one made only after the draft is stored, because
    // subscribe_editor looks the editor up there.
    editor_subscription_.reset();
    subscribe_editor(cx);
    // Focusing needs a window and there is none here, so redraw_checks does it at the next redraw.
    focus_editor_ = true;
  }
  cx.notify();
}

void FileView::subscribe_editor(gui::Context<FileView>& cx) {
  auto draft = file_drafts::get(cx.app(), pane_id_, path_);
  if (!draft) return;
  editor_subscription_ = cx.subscribe(draft->editor, [](FileView& me, gui::Entity<kit::TextEditor>& editor,
                                                          const kit::EditorEvent& e, gui::Context<FileView>& c) {
    if (e.kind != kit::EditorEvent::Kind::Change) return;
    auto current = file_drafts::get(c.app(), me.pane_id_, me.path_);
    if (!current) return;
    // Compared by content and not by the fact of typing: undoing back to the base text makes the
    // draft unmodified again.
    const bool changed = editor.read(c.app()).text() != current->base_text;
    file_drafts::set_modified(c.app(), me.pane_id_, changed);
    // The first real change in a transient view asks its owner once to keep it open; the flag
    // stops later keystrokes from repeating the event.
    if (changed && me.transient_ && !me.keep_open_asked_) {
      me.keep_open_asked_ = true;
      c.emit(KeepOpen{});
    }
    c.notify();
  });
}

// Does nothing without a draft, during another save or while a writer holds the file. `force` is
// passed on with the request.
void FileView::save(bool force, gui::Window& w, gui::Context<FileView>& cx) {
  auto draft = file_drafts::get(cx.app(), pane_id_, path_);
  if (!draft || saving_ || writer_) return;
  saving_ = true;
  // Text, base time and base text are copied now, so typing during the save changes neither what
  // is sent nor what the answer is judged against.
  const std::string text = draft->editor.read(cx.app()).text();
  const double base = draft->base_mtime_ms;
  const std::string path = draft->path;
  const std::string base_text = draft->base_text;
  save_task_ = cx.spawn([client = client_, pane = pane_id_, text, base, path, base_text, force,
                         window = w.id()](Self self, gui::AsyncApp acx) -> gui::Task<void> {
    auto job = acx.background_spawn([client, pane, text, base, path, force] {
      return client.put_pane_file(pane, text, base, path, force);
    });
    api::Result<api::FileSaveResult> answer = co_await std::move(job);
    in_view(acx, self, window, [&](FileView& me, gui::Window* win, gui::Context<FileView>& c) {
      // Without a window finish_save cannot run; only the busy flag is cleared, so that a later
      // save is possible.
      if (!win) {
        me.saving_ = false;
        c.notify();
        return;
      }
      file_save::SavingView saving{me.pane_id_, me.path_, base_text, true, false};
      file_save::ViewActions actions;
      // The actions hold weak handles, since they may be called after the view has closed. This
      // one saves again with `force` set.
      actions.save_overwriting = [weak = c.weak_entity()](gui::Window& sw, gui::App& app) {
        weak.update(app, [&](FileView& v, gui::Context<FileView>& vc) { v.save(true, sw, vc); });
      };
      actions.request_highlight = [weak = c.weak_entity()](gui::App& app) {
        weak.update(app, [&](FileView& v, gui::Context<FileView>& vc) {
          v.kept_disk_time_.reset();
          v.request_highlight(vc);
        });
      };
      // Cleared before finish_save, because save returns at once while it is set and the
      // overwriting action would have no effect.
      me.saving_ = false;
      file_save::finish_save(saving, actions, answer, text, *win, c.app());
      c.notify();
    });
  });
}

// Asks only when unsaved changes would be lost; an untouched draft is dropped without a question.
void FileView::done(gui::Window& w, gui::Context<FileView>& cx) {
  auto draft = file_drafts::get(cx.app(), pane_id_, path_);
  if (draft && draft->modified) {
    dialogs::confirm(w, cx.app(), "Discard your changes?", "The file has changes that are not saved.", "Discard changes",
                     [weak = cx.weak_entity()](gui::Window&, gui::App& app) {
                       weak.update(app, [](FileView& v, gui::Context<FileView>& c) { v.leave_editing(c); });
                     });
    return;
  }
  leave_editing(cx);
}

void FileView::leave_editing(gui::Context<FileView>& cx) {
  file_drafts::set(cx.app(), pane_id_, std::nullopt);
  // A source answer that arrives after this is ignored by apply_source, so it cannot bring the
  // draft back.
  editing_ = false;
  editor_subscription_.reset();
  edit_error_.reset();
  cx.notify();
}

void FileView::keep_mine(gui::Context<FileView>& cx) {
  // Remembers which disk version was declined. With a draft based on time 100 and the disk at 200,
  // conflict stays silent at 200 and returns when the disk reaches 300.
  kept_disk_time_ = shown_ ? std::optional<double>(shown_->preview.mtime_ms) : std::nullopt;
  compare_on_disk_ = false;
  cx.notify();
}

void FileView::discard_mine(gui::Context<FileView>& cx) {
  // Set before load_source, so even an answer already under way is allowed to replace the changed
  // draft.
  discarding_ = true;
  load_source(cx);
}

void FileView::copy_path(gui::Context<FileView>& cx) {
  cx.app().platform().write_to_clipboard(path_);
  copied_ = true;
  cx.notify();
  copied_tasks_.push_back(cx.spawn([](Self self, gui::AsyncApp acx) -> gui::Task<void> {
    co_await acx.timer(std::chrono::milliseconds(1200));
    in_view(acx, self, std::nullopt, [](FileView& me, gui::Window*, gui::Context<FileView>& c) {
      me.copied_ = false;
      c.notify();
    });
  }));
  // Keeps no more than eight task handles; the ninth drops the oldest.
  if (copied_tasks_.size() > 8) copied_tasks_.erase(copied_tasks_.begin());
}

// True only for a strictly later disk time than the draft's base. A missing file does not count as
// newer.
bool FileView::disk_newer(const gui::App& cx) const {
  if (!editing_ || !shown_ || shown_->preview.kind == api::FilePreviewKind::Missing) return false;
  auto draft = file_drafts::get(cx, pane_id_, path_);
  return draft && shown_->preview.mtime_ms > draft->base_mtime_ms;
}

// The case that needs the user: the disk is newer, the draft is changed and this disk version was
// not declined. A newer disk under an unchanged draft is handled by redraw_checks without asking.
bool FileView::conflict(const gui::App& cx) const {
  if (writer_ || !disk_newer(cx)) return false;
  auto draft = file_drafts::get(cx, pane_id_, path_);
  return draft && draft->modified && kept_disk_time_ != std::optional<double>(shown_->preview.mtime_ms);
}

void FileView::redraw_checks(gui::Window& w, gui::Context<FileView>& cx) {
  const bool active = w.is_active();
  // Fetches only on the step from inactive to active, not on each redraw of an active window.
  if (active && !window_was_active_) request_highlight(cx);
  window_was_active_ = active;
  if (!editing_ && file_drafts::take_editing_request(cx.app(), pane_id_)) editing_ = true;
  // Editing without subscription or error means that the editor is not set up yet: attach to a
  // draft if there is one, otherwise load the text.
  if (editing_ && !edit_error_ && !editor_subscription_) {
    if (file_drafts::get(cx.app(), pane_id_, path_))
      subscribe_editor(cx);
    else
      load_source(cx);
  }
  // An untouched draft follows the disk by itself. It waits while a writer is active or a load is
  // running.
  if (disk_newer(cx) && !writer_ && !loading_source_ && followed_disk_time_ != shown_->preview.mtime_ms) {
    auto draft = file_drafts::get(cx.app(), pane_id_, path_);
    if (draft && !draft->modified) {
      // Once per disk time: a hub whose source lags its preview must not be asked on every frame.
      followed_disk_time_ = shown_->preview.mtime_ms;
      load_source(cx);
    }
  }
  if (focus_editor_) {
    // Cleared first, so the focus is taken once and not pulled back on later redraws.
    focus_editor_ = false;
    if (auto draft = file_drafts::get(cx.app(), pane_id_, path_)) draft->editor.read(cx.app()).focus(w);
  }
}

}  // namespace file_view
