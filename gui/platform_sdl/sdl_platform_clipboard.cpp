// The clipboard and the primary selection: text through SDL, images and files through our
// own X11 selection servers and Wayland data sources.
#include "gui/platform_sdl/sdl_platform_impl.h"

namespace gui {

// Slot 0 of `servers_` is the clipboard's and slot 1 the primary selection's, the same choice
// `write_clipboard_item` makes. Both our X11 server and our Wayland source let go first, so that
// an older image or file list of ours does not compete with the new text.
void SdlPlatformImpl::write_to_clipboard(std::string_view text) {
  ensure_video_or_exit();
  servers_[0].reset();  // gives the selection up before SDL takes it
  if (wl_seat_) wl_seat_->withdraw(ClipboardKind::Clipboard);
  SDL_SetClipboardText(std::string(text).c_str());
}

std::optional<std::string> SdlPlatformImpl::read_from_clipboard() {
  ensure_video_or_exit();
  // When SDL sees no text the Wayland seat is asked instead, which can block the caller for up to
  // 1.5 seconds.
  if (!SDL_HasClipboardText()) return wayland_text(ClipboardKind::Clipboard);
  char* t = SDL_GetClipboardText();
  std::optional<std::string> out;
  if (t) out = std::string(t);
  SDL_free(t);
  return out;
}

void SdlPlatformImpl::write_to_primary(std::string_view text) {
  ensure_video_or_exit();
  servers_[1].reset();
  if (wl_seat_) wl_seat_->withdraw(ClipboardKind::Primary);
  SDL_SetPrimarySelectionText(std::string(text).c_str());
}

std::optional<std::string> SdlPlatformImpl::read_from_primary() {
  ensure_video_or_exit();
  if (!SDL_HasPrimarySelectionText()) return wayland_text(ClipboardKind::Primary);
  char* t = SDL_GetPrimarySelectionText();
  std::optional<std::string> out;
  if (t) out = std::string(t);
  SDL_free(t);
  return out;
}

// Turns the seat's asynchronous read into a blocking one. The read is told to give up after 1000
// ms and the wait lasts 1500 ms, so a read that times out can still report back before the wait
// ends.
std::optional<std::string> SdlPlatformImpl::wayland_text(ClipboardKind kind) {
  if (!wl_seat_) return std::nullopt;
  // Shared with the callback, so that an answer arriving after the wait has given up still has a
  // live promise to write to.
  auto answer = std::make_shared<std::promise<std::optional<ClipboardItem>>>();
  auto got = answer->get_future();
  wayland::ReadOptions o;
  o.text_only = true;
  o.timeout = std::chrono::milliseconds(1000);
  wl_seat_->read(kind, [answer](std::optional<ClipboardItem> item) { answer->set_value(std::move(item)); }, o);
  if (got.wait_for(std::chrono::milliseconds(1500)) != std::future_status::ready) return std::nullopt;
  auto item = got.get();
  if (!item || !item->text()) return std::nullopt;
  return *item->text();
}

void SdlPlatformImpl::read_clipboard_item(ClipboardKind kind, ClipboardReadDone done) {
  ensure_video_or_exit();
  if (wl_seat_) {
    auto dispatcher = dispatcher_;
    // The seat's answer is passed on to the main thread, where `done` runs.
    wl_seat_->read(kind, [this, dispatcher, kind, done = std::move(done)](std::optional<ClipboardItem> item) mutable {
      dispatcher->dispatch_on_main([this, kind, done = std::move(done), item = std::move(item)]() mutable {
        // Nothing offered to us (no keyboard focus): SDL may still have its own text.
        if (item) done(std::move(item));
        else Platform::read_clipboard_item(kind, std::move(done));
      });
    });
    return;
  }
  std::optional<std::string> display;
  for (auto* w : windows_)
    if (w->window_ && (display = sdl::x11_display_name(w->window_))) break;
  if (!display) return Platform::read_clipboard_item(kind, std::move(done));
  auto dispatcher = dispatcher_;
  // The selection is read off the main thread, with the display's name moved in, so the job uses
  // neither the windows nor `this`.
  dispatcher_->dispatch_background([dispatcher, kind, name = std::move(*display), done = std::move(done)]() mutable {
    auto item = x11::read_selection(name, kind);
    dispatcher->dispatch_on_main([done = std::move(done), item = std::move(item)]() mutable { done(std::move(item)); });
  });
}

void SdlPlatformImpl::write_clipboard_item(ClipboardKind kind, ClipboardItem item) {
  ensure_video_or_exit();
  // Plain text leaves `display` empty and so takes the base class's path below.
  const bool typed = item.image() || item.paths();
  if (typed && wl_seat_ && wl_seat_->offer(kind, item)) return;
  std::optional<std::string> display;
  if (typed)
    for (auto* w : windows_)
      if (w->window_ && (display = sdl::x11_display_name(w->window_))) break;
  if (!display) return Platform::write_clipboard_item(kind, std::move(item));
  auto& server = servers_[kind == ClipboardKind::Primary ? 1 : 0];
  // The old server is destroyed before the new one starts; assignment alone would start the new
  // one first.
  server.reset();
  server = x11::SelectionServer::start(*display, kind, std::move(item));
}

}  // namespace gui
