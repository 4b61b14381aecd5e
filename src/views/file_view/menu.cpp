// The file view's view menu: code-view preferences, copying the path, and the local file.
#include <chrono>
#include <utility>

#include "gui/clipboard.h"
#include "kit/menu.h"
#include "views/file_view/code_view.h"
#include "views/file_view/file_view.h"
#include "views/menu/menu.h"
#include "views/ui/common.h"

namespace file_view {

namespace {

// Builds one copy entry. The text is copied into the click handler, so the entry does not depend
// on the view once the menu is open. Without a text it returns early: disabled, with a detail line
// and no click handler. Copy path always has a text, while relative_path may give none.
menu::MenuEntry copy_item(gui::SharedString label, std::optional<std::string> text) {
  auto e = menu::MenuEntry::item(std::move(label)).with_icon(menu::icon::Named{"copy"});
  if (!text) {
    e.disabled = true;
    e.detail = gui::SharedString("Outside the space");
    return e;
  }
  return std::move(e).click([text = *text](const gui::ClickEvent&, gui::Window&, gui::App& app) {
    app.platform().write_to_clipboard(text);
  });
}

}  // namespace

// Works as a toggle together with the MenuDismissed handler below, which notes when and where the
// menu was closed; the next call reads that note to tell a closing click from an opening one. It
// reads options_bounds_, which header() hands to the options button.
void FileView::open_view_menu(gui::Window& w, gui::Context<FileView>& cx) {
  const auto& b = *options_bounds_;
  // The lower right corner of the button, 4 zoomed pixels down. The menu opens at anchor.x minus
  // its width, so the right edges meet: for a button ending at x 700, a 240 wide menu starts at
  // 460.
  const gui::Point<gui::Pixels> anchor{b.origin.x + b.size.width, b.origin.y + b.size.height + ui::zpx(4)};
  if (menu::is_repeat_click(anchor)) return;
  gui::App& app = cx.app();
  // The press that closed the menu from outside was on this button: its click leaves it closed.
  if (auto d = std::exchange(menu_dismissal_, std::nullopt);
      d && app.now() - d->at < std::chrono::milliseconds(500) && menu::near_repeat_point(d->pointer, w.mouse_position())) {
    // The exchange has already emptied the note, so one dismissal swallows at most one click.
    cx.notify();
    return;
  }
  std::vector<menu::MenuEntry> entries;
  entries.push_back(code_view::toggle_item("Wrap lines", code_view::toggles::wrap, code_view::toggles::set_wrap, false, app));
  entries.push_back(code_view::toggle_item("Show whitespace", code_view::toggles::whitespace, code_view::toggles::set_whitespace,
                                           false, app));
  entries.push_back(code_view::toggle_item("Line numbers", code_view::toggles::line_numbers,
                                           code_view::toggles::set_line_numbers, false, app));
  entries.push_back(menu::MenuEntry::sep());
  for (auto& e : code_view::options_menu(app)) entries.push_back(std::move(e));
  entries.push_back(menu::MenuEntry::sep());
  entries.push_back(copy_item("Copy path", path_));
  entries.push_back(copy_item("Copy relative path", relative_path(path_, space_root_)));
  if (local_host_) {
    entries.push_back(menu::MenuEntry::sep());
    entries.push_back(menu::MenuEntry::item("Reveal in folder")
                          .with_icon(menu::icon::Named{"folder"})
                          .click([path = path_](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                            a.platform().reveal_path(path);
                          }));
    entries.push_back(menu::MenuEntry::item("Open in default app")
                          .with_icon(menu::icon::Named{"open"})
                          .click([path = path_](const gui::ClickEvent&, gui::Window&, gui::App& a) {
                            a.platform().open_url(gui::clipboard_format::file_uri(path));
                          }));
  }
  auto popup = menu::popup_menu(entries, w, app);
  const gui::Pixels width = ui::zpx(240);
  popup.update(app, [&](kit::PopupMenu& m, gui::Context<kit::PopupMenu>&) { m.set_options({width, width}); });
  // Must equal the id render() passes to open_menu_layer; the pane id keeps the menus of two panes
  // apart.
  const gui::SharedString id("file-view-menu-" + pane_id_);
  kit::open_menu(id, popup, {anchor.x - width, anchor.y}, w, app);
  menu_ = popup;
  menu_dismissed_ = cx.subscribe(popup, [window = w.id()](FileView& me, gui::Entity<kit::PopupMenu>&, const kit::MenuDismissed& e,
                                                          gui::Context<FileView>& c) {
    me.menu_.reset();
    // Choosing an entry leaves no note, so a click on the button right afterwards opens the menu
    // again.
    me.menu_dismissal_.reset();
    if (!e.activated)
      if (gui::Window* win = c.app().window(window)) me.menu_dismissal_ = MenuDismissal{c.app().now(), win->mouse_position()};
    c.notify();
  });
  cx.notify();
}

}  // namespace file_view
