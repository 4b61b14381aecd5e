/*
 * Draws the settings of one workspace and turns edits in it into hub calls. Data comes in by two
 * ways, set_workspaces for the record and apply_discovery for the repository search; both leave
 * new editor text in pending_name or pending_folders, and render moves it into the editors. Writes
 * leave through run, which does the call off the page and then hands the result back to it; after
 * a write the page asks for a sidebar refresh instead of changing its own record. name_in_flight
 * and roots_in_flight let send_unsaved, which runs when the page is released, skip text that was
 * already sent.
 */
#include "views/settings/workspace_page.h"

#include "gui/window.h"
#include "kit/menu.h"
#include "kit/text_editor.h"
#include "state/changes.h"
#include "state/settings/nav.h"
#include "base/unicode_text.h"
#include "views/dialogs/dialogs.h"
#include "views/pickers/icon_picker.h"
#include "views/menu/menu.h"
#include "views/settings/lines.h"
#include "views/settings/rows.h"
#include "views/ui/common.h"
#include "views/ui/entity_icons.h"
#include "views/ui/extras.h"
#include "views/ui/location_chips.h"
#include "views/ui/page_header.h"
#include "views/ui/rows.h"
#include "views/ui/zoomed_input.h"

namespace settings_page {

using gui::AnyElement;
using gui::rems;
using ui::zpx;

namespace {

std::string trimmed(std::string_view s) { return std::string(unicode_text::trim(s)); }

// When an appearance is present it decides alone: one without a custom part gives false even if
// `icon` is set. The `icon` value counts only for a record with no appearance at all. The icon
// menu uses the answer to choose whether to offer a reset.
bool has_own_icon(const api::WorkspaceSummary& w) {
  if (w.appearance) return w.appearance->custom.has_value();
  return w.icon.has_value();
}

AnyElement field_box(const gui::Entity<kit::TextEditor>& input, const std::string& id, float width, bool error) {
  return settings::field_box(gui::AnyView(input), id, width, error);
}

}  // namespace

// Builds the page in two steps: the first callback makes the value with its two editors, the
// second works on the finished entity to hook up events and start the discovery load. The name and
// folders editors start empty and show only their placeholders until the first record and listing
// arrive.
gui::Entity<SettingsPage> SettingsPage::make(gui::App& cx, api::ApiClient client, std::string workspace_id) {
  auto page = cx.new_entity<SettingsPage>([&](gui::Context<SettingsPage>& c) {
    SettingsPage p(std::move(client), std::move(workspace_id));
    kit::EditorOptions name = kit::EditorOptions::input(gui::SharedString("Personal"));
    name.frameless = true;
    p.name_input = ui::zoomed_input(c.app(), std::move(name), {.font_size = 13});
    kit::EditorOptions folders = kit::EditorOptions::text_area(2, 8, gui::SharedString("~/projects"));
    folders.frameless = true;
    p.folders_input = ui::zoomed_input(c.app(), std::move(folders), {.font_size = 13});
    return p;
  });
  page.update(cx, [](SettingsPage& p, gui::Context<SettingsPage>& c) {
    // Typing only clears a shown refusal; Enter or blur sends the name. Enter followed by leaving
    // the field calls commit_name twice, and its busy check stops the second call while the first
    // request is still out.
    p.subscriptions_.push_back(c.subscribe(p.name_input, [](SettingsPage& me, gui::Entity<kit::TextEditor>&, const kit::EditorEvent& e,
                                                            gui::Context<SettingsPage>& pc) {
      using K = kit::EditorEvent::Kind;
      if (e.kind == K::Change) {
        if (me.name_error) {
          me.name_error.reset();
          pc.notify();
        }
      } else if (e.kind == K::Enter || e.kind == K::Blur) {
        me.commit_name(pc);
      }
    }));
    // This editor holds several lines, so Enter is ordinary input here and only blur commits the
    // folders.
    p.subscriptions_.push_back(c.subscribe(p.folders_input, [](SettingsPage& me, gui::Entity<kit::TextEditor>&, const kit::EditorEvent& e,
                                                               gui::Context<SettingsPage>& pc) {
      if (e.kind == kit::EditorEvent::Kind::Blur) me.commit_folders(pc);
    }));
    // A page left for another one is dropped before its field's blur reaches it.
    p.release_ = c.on_release([](SettingsPage& me, gui::App& app) { me.send_unsaved(app); });
    p.load_discovery(c);
  });
  return page;
}

SettingsPage::SettingsPage(api::ApiClient c, std::string id) : client(std::move(c)), workspace_id(std::move(id)) {}

// Runs `job` on the background executor and `done` on the page with its result. A job must
// therefore capture copies and never touch the page, while `done` may change page state freely and
// needs no notify of its own, as one follows it here.
template <class Job, class Done>
void SettingsPage::run(Job job, Done done, gui::Context<SettingsPage>& cx) {
  auto task = cx.background_spawn(std::move(job));
  // The page is held weakly, so a slow answer does not keep a closed page alive, and `done` is
  // skipped when the app or the page is gone. State that must be reset after a call, such as busy,
  // is reset in `done`.
  cx.spawn([task = std::move(task), done = std::move(done)](gui::WeakEntity<SettingsPage> self,
                                                            gui::AsyncApp acx) mutable -> gui::Task<void> {
      auto result = co_await std::move(task);
      gui::App* app = acx.app();
      if (!app) co_return;
      self.update(*app, [&](SettingsPage& me, gui::Context<SettingsPage>& c) {
        done(me, std::move(result), c);
        c.notify();
      });
    }).detach();
}

// One pass finds both this page's record and the first workspace that is not it. With the list A,
// B, C, the page of B gets B as its record and A as other_workspace_id; the page of A gets B. With
// A alone there is no other, which takes away the delete button.
void SettingsPage::set_workspaces(const std::vector<api::WorkspaceSummary>& list, bool loaded, gui::Context<SettingsPage>& cx,
                                  std::shared_ptr<const api::Image> row_picture) {
  picture = std::move(row_picture);
  const api::WorkspaceSummary* found = nullptr;
  // Cleared before the pass, as the neighbour picked from an earlier list may no longer exist.
  other_workspace_id.reset();
  for (const auto& w : list) {
    if (w.id == workspace_id) found = &w;
    else if (!other_workspace_id) other_workspace_id = w.id;
  }
  if (found) {
    // The field is rewritten only for a first record or a changed name, so an ordinary refresh
    // does not wipe half-typed text. With "Personal" stored and "Pers" typed, a list that still
    // says "Personal" leaves the field alone; one that says "Work" replaces the text at the next
    // render.
    if (!workspace || workspace->name != found->name) pending_name = found->name;
    workspace = *found;
  } else {
    // Without a record, commit_name, toggle_icon_menu and confirm_delete all return at once, and a
    // name still waiting for the field is dropped.
    workspace.reset();
    pending_name.reset();
  }
  // Lets render tell a list that has not come yet, shown as an empty box, from a workspace that is
  // really gone.
  workspaces_loaded = loaded;
  cx.notify();
}

// Sends the trimmed name when it differs from the stored one. "Personal " against a stored
// "Personal" trims to the same text and sends nothing. An empty name is refused here without a hub
// call, but only when no other write is out, as the busy check comes first.
void SettingsPage::commit_name(gui::Context<SettingsPage>& cx) {
  if (!workspace) return;
  std::string name = trimmed(name_input.read(cx).text());
  if (name == workspace->name || busy) return;
  if (name.empty()) {
    name_error = "Workspace names cannot be empty.";
    cx.notify();
    return;
  }
  busy = true;
  // Recorded before the request starts, so that a page released while it is out finds the name
  // here and does not send it again.
  name_in_flight = name;
  cx.notify();
  run([client = client, id = workspace_id, name] { return client.patch_workspace(id, name); },
      [](SettingsPage& me, api::Result<void> r, gui::Context<SettingsPage>& c) {
        me.busy = false;
        // After a success the record still holds the old name; it changes when the refresh asked
        // for below brings a new list to set_workspaces. Until then name_in_flight is what marks
        // the typed name as sent.
        if (!r) me.name_in_flight.reset();
        if (r) me.name_error.reset();
        else me.name_error = r.error().message;
        c.emit(app::PageRequest(app::page_request::RefreshSidebar{}));
      },
      cx);
}

// The page does not touch its own record or picture here. Both change when the refreshed sidebar
// list comes back through set_workspaces, and the refresh is asked for after a failure too.
void SettingsPage::reset_icon(gui::Context<SettingsPage>& cx) {
  busy = true;
  cx.notify();
  run([client = client, id = workspace_id] { return client.delete_icon("workspaces", id); },
      [](SettingsPage& me, api::Result<void> r, gui::Context<SettingsPage>& c) {
        me.busy = false;
        if (r) me.icon_error.reset();
        else me.icon_error = r.error().message;
        c.emit(app::PageRequest(app::page_request::RefreshSidebar{}));
      },
      cx);
}

void SettingsPage::toggle_icon_menu(gui::Window& window, gui::Context<SettingsPage>& cx) {
  // The same id must be used to open, to close and, in render, to draw the menu layer; with a
  // different one there the opened menu would not be found.
  const gui::SharedString id("workspace-icon-menu");
  if (icon_menu) {
    kit::close_menu(id, cx.app());
    icon_menu.reset();
    cx.notify();
    return;
  }
  if (!workspace) return;
  // Places the menu under the button with right edges in line; the 200 is the same as in
  // set_options below. At zoom 1, a 40 by 40 button at x 500, y 100 gives x = 500 + 40 - 200 = 340
  // and y = 100 + 40 + 4 = 144, so a menu 200 wide ends at 540, where the button ends. The bounds
  // are those the probe in render measured last.
  gui::Point<gui::Pixels> anchor{icon_bounds->origin.x + icon_bounds->size.width - zpx(200),
                                 icon_bounds->origin.y + icon_bounds->size.height + zpx(4)};
  if (menu::is_repeat_click(anchor)) {
    cx.notify();
    return;
  }
  auto weak = cx.weak_entity();
  std::vector<menu::MenuEntry> entries;
  // The entry carries a copy of the record as it was when the menu opened, so the picker keeps its
  // subject even if a new list replaces or clears `workspace` meanwhile.
  entries.push_back(menu::MenuEntry::item("Change icon\u2026")
                        .with_icon(menu::icon::Named{"image-plus"})
                        .click([weak, client = client, ws = *workspace](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
                          icon_picker::Subject subject;
                          subject.appearance = ws.appearance;
                          subject.name = ws.name;
                          subject.kind = icon_picker::Kind::Workspace;
                          icon_picker::inputs(
                              std::move(subject),
                              icon_picker::apply_to_item(std::make_shared<const api::ApiClient>(client), icon_picker::Kind::Workspace, ws.id),
                              [weak](gui::Window&, gui::App& a) {
                                weak.update(a, [](SettingsPage&, gui::Context<SettingsPage>& c) {
                                  c.emit(app::PageRequest(app::page_request::RefreshSidebar{}));
                                });
                              },
                              w, app);
                        }));
  // Offered only when there is an icon to remove, so a workspace on its default icon has a menu of
  // one entry.
  if (has_own_icon(*workspace))
    entries.push_back(menu::MenuEntry::item("Reset icon")
                          .with_icon(menu::icon::Named{"archive"})
                          .click([weak](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                            weak.update(app, [](SettingsPage& me, gui::Context<SettingsPage>& c) { me.reset_icon(c); });
                          }));
  auto popup = menu::popup_menu(entries, window, cx.app());
  popup.update(cx, [](kit::PopupMenu& m, gui::Context<kit::PopupMenu>&) { m.set_options({zpx(200), zpx(200)}); });
  kit::open_menu(id, popup, anchor, window, cx.app());
  icon_menu = popup;
  // One subscription for the menu open now: a menu closed later must not clear a newer one.
  icon_menu_dismissed_ = cx.subscribe(popup, [](SettingsPage& me, gui::Entity<kit::PopupMenu>& m, const kit::MenuDismissed&,
                                                gui::Context<SettingsPage>& c) {
    if (me.icon_menu && me.icon_menu->id() == m.id()) me.icon_menu.reset();
    c.notify();
  });
  cx.notify();
}

// ---- discovery

void SettingsPage::load_discovery(gui::Context<SettingsPage>& cx) {
  run([client = client, id = workspace_id] { return client.get_discovery(id, false); },
      [](SettingsPage& me, api::Result<api::DiscoveryListing> r, gui::Context<SettingsPage>&) {
        if (r) me.apply_discovery(std::move(*r));
        else me.discovery_error = api::shown_reason(r.error());
      },
      cx);
}

void SettingsPage::apply_discovery(api::DiscoveryListing listing) {
  // The folders field is rewritten only for the first listing or for changed roots, so an answer
  // to a depth or mode change keeps folders the user is still typing. The comparison has to come
  // before `discovery` is replaced at the end.
  if (!discovery || discovery->config.roots != listing.config.roots) {
    std::string text;
    // Puts a line break before every root but the first: "~/a" and "~/b" become two lines with no
    // empty line at the end, and no roots give an empty text.
    for (std::size_t i = 0; i < listing.config.roots.size(); ++i) text += (i ? "\n" : "") + listing.config.roots[i];
    pending_folders = std::move(text);
  }
  discovery_error.reset();
  discovery = std::move(listing);
}

// `change` holds only the settings to alter, such as {"depth": 3}. The write and the read after it
// share one background job, so the listing is asked for only once the hub has taken the change. A
// refused write skips the read; if just the read fails, the old listing stays on the page with the
// error above it.
void SettingsPage::save_discovery(json::Value change, gui::Context<SettingsPage>& cx) {
  run(
      [client = client, id = workspace_id, change = std::move(change)]() -> api::Result<api::DiscoveryListing> {
        auto put = client.put_discovery(id, change);
        if (!put) return put.take_error();
        return client.get_discovery(id, true);
      },
      [](SettingsPage& me, api::Result<api::DiscoveryListing> r, gui::Context<SettingsPage>& c) {
        // Refused folders stay the last sent: leaving the page is no new attempt with them.
        if (r) me.apply_discovery(std::move(*r));
        else me.discovery_error = api::shown_reason(r.error());
        c.emit(app::PageRequest(app::page_request::RefreshSidebar{}));
      },
      cx);
}

namespace {
// Builds the whole list, not a difference: "~/a" and "~/b" give {"roots": ["~/a", "~/b"]}, and no
// folders give an empty array.
json::Value roots_change(const std::vector<std::string>& roots) {
  json::Value list = json::Value::array();
  for (const std::string& r : roots) list.push(r);
  return json::Value::object({{"roots", std::move(list)}});
}
}  // namespace

void SettingsPage::commit_folders(gui::Context<SettingsPage>& cx) {
  // Before the first listing there are no stored roots to compare with, and the field's empty text
  // is not the user's choice.
  if (!discovery) return;
  std::optional<std::vector<std::string>> roots = api::changed_discovery_roots(folders_input.read(cx).text(), discovery->config.roots);
  if (!roots) return;
  // Must be set before the save starts, as send_unsaved compares against it when the page is
  // released with the answer still out.
  roots_in_flight = *roots;
  save_discovery(roots_change(*roots), cx);
}

// Runs as the page is released, so it cannot use run, whose `done` needs a living page. It reads
// the editors now and gives the background job copies of all it needs.
void SettingsPage::send_unsaved(gui::App& cx) {
  std::optional<std::string> name;
  // A name shown refused under the field is what the hub would not take (typing clears the
  // refusal): going is no new attempt.
  if (workspace && !name_error) {
    std::string typed = trimmed(name_input.read(cx).text());
    // Four conditions keep a name from being sent: empty, unchanged, already sent, or refused, as
    // tested above. If "Work" was sent with Enter and the page closes before the answer, typed
    // equals name_in_flight and is dropped; "Work 2" typed after it goes out. When nothing is in
    // flight the empty optional differs from any text.
    if (!typed.empty() && typed != workspace->name && typed != name_in_flight) name = std::move(typed);
  }
  std::optional<std::vector<std::string>> roots;
  if (discovery) {
    roots = api::changed_discovery_roots(folders_input.read(cx).text(), discovery->config.roots);
    if (roots && roots == roots_in_flight) roots.reset();
  }
  if (!name && !roots) return;
  // No page is left to show a failure; the topics move so the sidebar, and this page opened
  // again, read what the hub now holds.
  cx.background_spawn([client = client, id = workspace_id, name = std::move(name), roots = std::move(roots)] {
      // The two writes are independent: a failed rename does not hold back the folders, and each
      // topic moves only after its own write succeeded.
      if (name && client.patch_workspace(id, *name)) changes::bump(changes::ChangeTopic::Workspaces);
      if (roots && client.put_discovery(id, roots_change(*roots))) changes::bump(changes::ChangeTopic::Spaces);
    }).detach();
}

// ---- deletion

void SettingsPage::confirm_delete(gui::Window& window, gui::Context<SettingsPage>& cx) {
  if (!workspace || !other_workspace_id) return;
  const std::string name = workspace->name;
  const std::string other = *other_workspace_id;
  auto weak = cx.weak_entity();
  auto options =
      dialogs::PromptOptions::make(gui::SharedString("Delete " + name + "?"),
                                   [client = client, id = workspace_id, name](std::string typed) -> api::Result<void> {
                                     // Spaces around the typed text are forgiven, but case is not:
                                     // for "Work", " Work " passes and "work" is refused. A
                                     // mismatch returns before any hub call.
                                     if (trimmed(typed) != name) return api::Failure("Type the workspace name exactly to confirm.");
                                     return client.delete_workspace(id);
                                   })
          .with_placeholder(gui::SharedString(name))
          .with_confirm_label("Delete workspace")
          .with_hint(gui::SharedString("This permanently deletes the workspace. It must have no spaces, groups or conversations in "
                                       "Documents left. Type \u201c" + name + "\u201d to confirm."))
          .with_done([weak, other](gui::Window&, gui::App& app) {
            weak.update(app, [&](SettingsPage&, gui::Context<SettingsPage>& c) {
              c.emit(app::PageRequest(app::page_request::SwitchWorkspace{other}));
            });
          });
  dialogs::open_prompt(std::move(options), window, cx.app());
}

// ---- render

gui::AnyElement SettingsPage::render(gui::Window& window, gui::Context<SettingsPage>& cx) {
  const auto& p = ui::pal();
  // The exchange empties the pending value as it is taken, so each new text reaches its editor
  // once. Left in place, it would overwrite the user's typing on every later render.
  if (auto name = std::exchange(pending_name, std::nullopt))
    name_input.update(cx, [&](kit::TextEditor& e, gui::Context<kit::TextEditor>& c) { e.set_text(*name, c); });
  if (auto folders = std::exchange(pending_folders, std::nullopt))
    folders_input.update(cx, [&](kit::TextEditor& e, gui::Context<kit::TextEditor>& c) { e.set_text(*folders, c); });

  auto weak = cx.weak_entity();
  auto crumb = [&](std::string label, state::PageLocation location) {
    return ui::Crumb::with_action(gui::SharedString(label), [weak, location](gui::Window&, gui::App& app) {
      weak.update(app, [&](SettingsPage&, gui::Context<SettingsPage>& c) { c.emit(app::PageRequest(app::page_request::Open{location})); });
    });
  };
  std::vector<ui::Crumb> crumbs;
  // The crumb has a plain label until the record arrives, and again if the workspace disappears
  // from the list.
  crumbs.push_back(crumb(workspace ? workspace->name : "Workspace", state::page::Home{}));
  crumbs.push_back(crumb("Settings", location()));

  // The same scroll handle goes to the scroll column at the end; being a member, it also outlives
  // the elements, which are built anew on each render.
  settings::current_highlight(scroll, window, cx.app());
  const settings_nav::Page* nav_page = settings_nav::find_page(settings_nav::nav(), "workspace");
  // The header's label, description and scope come from the navigation data, so its "workspace"
  // entry is required; without it the program stops with a message.
  if (!nav_page) {
    std::fprintf(stderr, "settings-nav.json has the workspace page\n");
    std::abort();
  }
  // The cast carries the bare value over, so the scope values in the navigation data and those of
  // settings::Scope have to agree.
  settings::Page header{nav_page->label, nav_page->description, static_cast<settings::Scope>(nav_page->scope)};
  auto content = gui::div().flex().flex_col().flex_none().w_full().max_w(zpx(640)).mx_auto().pt(zpx(64)).pb(zpx(80)).px_(rems(1.5f));
  content.child(settings::page_header(header, std::string("Workspace")));

  if (!workspace) {
    auto box = gui::div().id("workspace-missing").min_h(zpx(66)).flex().items_center();
    if (workspaces_loaded) box.text_size(zpx(13)).text_color(p.fg_subtle).child("This workspace no longer exists.");
    content.child(std::move(box));
  } else {
    // Details.
    auto icon = gui::div()
                    .id("workspace-icon")
                    .relative_()
                    .w(zpx(40))
                    .h(zpx(40))
                    .rounded(zpx(8))
                    .border_1()
                    .border_color(p.line)
                    .bg(p.panel)
                    .flex()
                    .items_center()
                    .justify_center()
                    .overflow_hidden()
                    .cursor_pointer()
                    .on_click([weak](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
                      weak.update(app, [&](SettingsPage& me, gui::Context<SettingsPage>& c) { me.toggle_icon_menu(w, c); });
                    })
                    .child(entity_icon::icon_element(
                        entity_icon::EntityIcon{workspace->appearance.value_or(api::IconAppearance{}), workspace->name,
                                                ui::decoded_picture(picture.get()),
                                                entity_icon::EntityIconKind::Workspace},
                        38 * ui::zoom()));
    // busy is shared by renaming and resetting the icon, so the icon is dimmed during either.
    if (busy) icon.opacity(0.5f);
    // The probe covers the whole button, border included: the menu opens under it, not under its middle.
    auto icon_box = gui::div().relative_().flex_none().child(std::move(icon)).child(
        ui::bounds_probe(icon_bounds).absolute().top(gui::px(0)).left(gui::px(0)).size_full());
    // The icon's menu is drawn where it was opened, over the page; in the button's box, not in the
    // gapped column below, so that opening it moves no row.
    if (icon_menu) icon_box.child(kit::open_menu_layer(cx.app(), "workspace-icon-menu"));
    auto icon_control = gui::div().flex().flex_col().items_end().gap(zpx(4)).child(std::move(icon_box));
    if (icon_error) icon_control.child(settings::error_line(*icon_error));
    auto name_control = gui::div().flex().flex_col().items_end().min_w_0().gap(zpx(4)).child(field_box(name_input, "workspace-name", 240, name_error.has_value()));
    if (name_error) name_control.child(settings::error_line(*name_error));
    std::vector<AnyElement> details;
    // The last argument is true only for the final row of a card, here and in the cards below; a
    // row added at the end has to take it over from the one before.
    details.push_back(settings::setting_row("Icon", "Any image, or a favicon (.ico). Shown in the workspace switcher", AnyElement(std::move(icon_control)), false));
    details.push_back(settings::setting_row("Name", std::nullopt, AnyElement(std::move(name_control)), false));
    details.push_back(settings::setting_row(
        "Spaces", "Top-level spaces in this workspace",
        AnyElement(gui::div().id("workspace-spaces").text_size(zpx(13)).text_color(p.fg_muted).child(gui::SharedString(std::to_string(workspace->space_count)))),
        true));
    content.child(settings::group("Details", "How this workspace shows in the workspace switcher and the sidebar", true, std::nullopt,
                                  settings::card(std::move(details))));

    // Repositories.
    auto repos = gui::div().flex().flex_col();
    // The error stands above the card and does not replace it: after a failed save the last good
    // listing is still shown and can be edited.
    if (discovery_error) repos.child(gui::div().px_(rems(1)).pt(rems(0.5f)).child(settings::error_line(*discovery_error)));
    if (!discovery) {
      // Placeholder rows mean a load is under way, so they are left out once it has failed. Their
      // order and last-row flag follow the real rows below.
      if (!discovery_error) {
        std::vector<AnyElement> rows;
        rows.push_back(settings::loading_row("roots", 240 * ui::zoom(), 66 * ui::zoom(), false));
        rows.push_back(settings::loading_row("depth", 120 * ui::zoom(), 26 * ui::zoom(), false));
        rows.push_back(settings::loading_row("mode", 260 * ui::zoom(), 26 * ui::zoom(), true));
        repos.child(settings::card(std::move(rows)));
      }
    } else {
      const api::DiscoveryConfig& config = discovery->config;
      // Both option tables are static, so they are built once and shared by all pages; they must
      // hold nothing that belongs to one workspace.
      static const std::vector<settings::Option<std::uint32_t>> depths = {{1, "1"}, {2, "2"}, {3, "3"}, {4, "4"}};
      static const std::vector<settings::Option<api::DiscoveryMode>> modes = {
          {api::DiscoveryMode::Curated, "My spaces"}, {api::DiscoveryMode::Both, "Both"}, {api::DiscoveryMode::All, "Every repository"}};
      // `was` is true for a click on the option already chosen, which needs no request. The
      // selection is drawn from the stored config, so a new choice shows only when save_discovery
      // has brought back a listing.
      auto on_depth = [weak](bool was, std::uint32_t depth, gui::Window&, gui::App& app) {
        if (was) return;
        weak.update(app, [&](SettingsPage& me, gui::Context<SettingsPage>& c) {
          me.save_discovery(json::Value::object({{"depth", json::Value(static_cast<std::uint64_t>(depth))}}), c);
        });
      };
      // Sends the mode's wire name and not its label, so labels such as "My spaces" can be
      // reworded without changing the request.
      auto on_mode = [weak](bool was, api::DiscoveryMode mode, gui::Window&, gui::App& app) {
        if (was) return;
        weak.update(app, [&](SettingsPage& me, gui::Context<SettingsPage>& c) {
          me.save_discovery(json::Value::object({{"mode", json::Value(std::string(api::wire_name(mode)))}}), c);
        });
      };
      std::vector<AnyElement> rows;
      rows.push_back(settings::setting_row("Folders", "One per line, e.g. ~/projects", field_box(folders_input, "discovery-folders", 280, false), false));
      rows.push_back(settings::setting_row("Depth", "How many levels below a folder a repository may be",
                                           settings::option_group<std::uint32_t>(cx.app(), "discovery-depth", depths, config.depth, on_depth), false));
      rows.push_back(settings::setting_row("Sidebar", "A repository becomes a space when you first open it",
                                           settings::option_group<api::DiscoveryMode>(cx.app(), "discovery-mode", modes, config.mode, on_mode), true));
      repos.child(settings::card(std::move(rows)));
      std::vector<std::string> lines;
      // The count is left out when no folders are set, so such a page does not report 0
      // repositories. Each root with a problem adds a line: 12 repositories and one bad root out
      // of two give two lines.
      if (!config.roots.empty()) lines.push_back(std::to_string(discovery->repositories.size()) + " repositories found.");
      for (const api::DiscoveryRoot& root : discovery->roots)
        if (!root.is_sound()) lines.push_back(root.problem_text());
      auto notes = gui::div().id("discovery-notes").flex().flex_col().px_(rems(1));
      for (AnyElement& row : settings::line_rows(lines)) notes.child(std::move(row));
      repos.child(std::move(notes));
    }
    content.child(settings::group("Repositories",
                                  "Folders on this host whose git repositories are listed in the sidebar without adding each one as a space",
                                  false, std::nullopt, AnyElement(std::move(repos))));

    // Danger zone.
    std::optional<AnyElement> delete_button;
    // Without another workspace the optional stays empty and the row shows its explanation alone.
    // confirm_delete tests the same condition again, as the list may have changed between drawing
    // and click.
    if (other_workspace_id)
      delete_button = gui::div()
                          .id("delete-workspace")
                          .h(zpx(32))
                          .px_(rems(0.75f))
                          .flex()
                          .items_center()
                          .rounded(gui::px(9999))
                          .text_size(zpx(13))
                          .font_weight(gui::FontWeight::Medium)
                          .text_color(p.danger)
                          .cursor_pointer()
                          .hover([d = p.danger](gui::StyleRefinement& s) { s.bg(ui::with_alpha(d, 0.1f)); })
                          .on_click([weak](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
                            weak.update(app, [&](SettingsPage& me, gui::Context<SettingsPage>& c) { me.confirm_delete(w, c); });
                          })
                          .child("Delete workspace");
    std::vector<AnyElement> danger;
    danger.push_back(settings::setting_row("Delete workspace",
                                           other_workspace_id ? "Permanently delete this workspace. It must be empty first"
                                                              : "The only workspace can't be deleted; create another one first",
                                           std::move(delete_button), true));
    content.child(settings::group("Danger zone", "What cannot be undone", false, std::nullopt, settings::card(std::move(danger))));
  }

  return gui::div()
      .id("workspace-settings")
      .size_full()
      .flex()
      .flex_col()
      .bg(p.app)
      .child(ui::page_header(cx.app(), std::move(crumbs)))
      .child(ui::scroll_column("settings-scroll", scroll, std::move(content)));
}

}  // namespace settings_page
