// The issue's properties panel: status, priority, labels, due date and parent rows, the links,
// who made the issue and the archive switch; and the popup menus and prompts behind them. Every
// change goes through the page's single-field writes.
#include "views/issue_page/properties.h"

#include <variant>

#include "gui/window.h"
#include "json/value.h"
#include "state/agent_status.h"
#include "state/issue_page/links.h"
#include "state/issues/grouping.h"
#include "state/relative_time.h"
#include "state/shell_prefs.h"
#include "views/dialogs/dialogs.h"
#include "views/dialogs/requests.h"
#include "views/issue_page/page.h"
#include "views/issues/parts.h"
#include "views/ui/buttons.h"
#include "views/ui/common.h"
#include "views/ui/extras.h"
#include "views/ui/rows.h"
#include "views/ui/tooltips.h"

using menu::MenuEntry;

namespace issue_labels {

// Works in three round trips: create the label, read the issue, then patch the issue with the
// longer label list. The first step that fails ends the run with its message, so a failure after
// the POST leaves a label that exists but is not on the issue.
api::Result<void> create_and_assign(const api::ApiClient& client, const std::string& issue_id, const std::string& workspace_id,
                                    const std::string& color, const std::string& typed_name) {
  // The typed name is checked before the first request, so a refused name creates nothing and its
  // message goes straight back to the prompt.
  auto name = label_name(typed_name);
  if (!name) return api::Failure(name.error().message);
  const std::string path = "/api/issue-labels";
  auto answer = client.send_json("POST", path,
                                 json::Value::object({{"workspaceId", workspace_id}, {"name", name.value()}, {"color", color}}));
  // Two layers are tested in turn: here the request itself failed, while below an answer that
  // succeeded may still carry no value.
  if (!answer) return api::Failure(api::failure_text("Could not create the label", answer.error()));
  // The hub took the label but gave no label back: creating it again would make a second one.
  const char* unread = "The label was created, but the server's answer could not be read, so it is not on this issue yet.";
  if (!answer->has_value()) return api::Failure(unread);
  // A body that is there but does not read as a label ends with the same message as a missing one,
  // since the label has been created either way.
  auto label = api::IssueLabel::from_value(**answer);
  if (!label) return api::Failure(unread);
  // The labels as the hub holds them now: ones an agent put on while the dialog was open stay.
  auto current = client.get_issue(issue_id);
  if (!current) return current.take_error();
  // Only the label field of the patch is filled. The list goes out whole, so the new id is added
  // to the ones just read: with a and b on the issue, the patch carries a, b and the new id.
  api::IssuePatch patch;
  patch.label_ids = current->issue.label_ids;
  patch.label_ids->push_back(label->id);
  auto assigned = client.patch_issue(issue_id, patch);
  if (!assigned) return assigned.take_error();
  return {};
}

}  // namespace issue_labels

namespace issue_links {

// Runs when the prompt is submitted: checks the text, reads the issue, then sends the whole link
// list with the new URL at its end. Text that is not accepted returns its message before any
// request is made.
api::Result<void> link_url(const api::ApiClient& client, const std::string& issue_id, const std::string& typed) {
  auto url = typed_url(typed);
  if (!url) return api::Failure(url.error().message);
  // The links as the hub holds them now, not as they were when the prompt opened.
  auto current = client.get_issue(issue_id);
  if (!current) return current.take_error();
  api::IssuePatch patch;
  patch.links = current->issue.links;
  patch.links->push_back(api::IssueLink(api::IssueUrlLink{url.value(), std::nullopt}));
  auto answer = client.patch_issue(issue_id, patch);
  if (!answer) return answer.take_error();
  return {};
}

}  // namespace issue_links

namespace {

using gui::px;
using Self = IssuePage::Self;

// Runs `f` on the page when it is still there.
template <class F>
void on_page(const Self& self, gui::Window& w, gui::App& app, F f) {
  // The lambda borrows `f` and `w` by reference, so neither may be kept for a later turn; `f` has
  // to do its work within this call.
  self.update(app, [&](IssuePage& p, gui::Context<IssuePage>& c) { f(p, w, c); });
}

// Turns a function on the page into a menu click handler. The handler owns copies of the weak
// handle and of `f`, because it runs long after the method that built the menu has returned.
// Whatever `f` captures must therefore be held by value, such as an id.
template <class F>
menu::ClickFn page_click(Self self, F f) {
  return [self, f](const gui::ClickEvent&, gui::Window& w, gui::App& app) { on_page(self, w, app, f); };
}

// After a prompt's own patch: the page reloads to catch up.
dialogs::WindowAction reload_page(Self self) {
  // Fetches nothing itself: it raises the page's flag and notifies. The prompts that use it write
  // straight to the hub and not through the page's setters, so the page would otherwise go on
  // showing its old copy of the issue.
  return [self](gui::Window&, gui::App& app) {
    self.update(app, [](IssuePage& p, gui::Context<IssuePage>& c) {
      p.reload_requested = true;
      c.notify();
    });
  };
}

// Read anew at each render, so a change of mode shows at the next one. The panel uses it to leave
// out branch links and to word the empty links hint.
bool studio_mode() { return state::app_mode::current() == api::AppMode::Studio; }

// Where a row's menu opens: under the row's left edge, 4 px below it.
gui::Point<gui::Pixels> menu_point(const ui::BoundsCell& anchor) {
  // At zoom 1, a row at y 100 that is 28 px high gives 100 + 28 + 4 = 132. The bounds are used as
  // measured and only the gap is scaled, so at zoom 1.5 it is 6 px.
  return {anchor->origin.x, anchor->origin.y + anchor->size.height + px(4 * ui::zoom())};
}

// The press that closed a menu opened from `anchor` reaches the row beneath it as a click: that
// click closes the menu rather than opening it again. A menu records where it was opened when it
// closes, so the test is on that point, wherever on the row the pointer was.
bool closed_its_menu(const gui::ClickEvent& e, const ui::BoundsCell& anchor) {
  // A keyboard activation is let through, since no pointer press came before it to close a menu.
  // For a pointer click the point must be computed exactly as `show_menu` computes it, or the two
  // would not match and the menu would open again.
  return !e.keyboard && menu::is_repeat_click(menu_point(anchor));
}

// A line of text standing in for an empty list. It is disabled and has no click handler, so it
// cannot be chosen.
MenuEntry plain_item(std::string label) {
  MenuEntry e = MenuEntry::item(gui::SharedString(std::move(label)));
  e.disabled = true;
  return e;
}

}  // namespace

// ---- menus

void IssuePage::show_menu(std::vector<MenuEntry> items, const ui::BoundsCell& anchor, float width, gui::Window& w,
                          gui::Context<IssuePage>& cx) {
  // Shared end of the menu methods below: builds the popup, fixes its width, listens for its
  // dismissal and opens it under `anchor`. `width` is given before zoom, so 220 becomes 330 px at
  // zoom 1.5.
  const float z = ui::zoom();
  auto popup = menu::popup_menu(items, w, cx.app());
  const gui::Pixels wpx = px(width * z);
  // Both values are the same width, so the menu does not change size with the length of its
  // labels.
  popup.update(cx, [wpx](kit::PopupMenu& m, gui::Context<kit::PopupMenu>&) { m.set_options({wpx, wpx}); });
  // The subscription is stored in the page, and each new menu replaces the one before. On
  // dismissal the page lets go of the popup and redraws.
  menu_dismissed = cx.subscribe(popup, [](IssuePage& me, const gui::Entity<kit::PopupMenu>&, const kit::MenuDismissed&,
                                          gui::Context<IssuePage>& c) {
    me.open_menu.reset();
    c.notify();
  });
  // This is the same point that `closed_its_menu` tests later, so a change to where menus open
  // belongs in `menu_point` and not here.
  menu_at = menu_point(anchor);
  kit::open_menu("issue-properties-menu", popup, menu_at, w, cx.app());
  // Held from here until the dismissal handler above resets it.
  open_menu = popup;
  cx.notify();
}

// Does nothing until an issue is loaded. The callback holds the page weakly, and the chosen status
// is written by the page's own setter rather than here.
void IssuePage::show_status_menu(gui::Window& w, gui::Context<IssuePage>& cx) {
  if (!issue) return;
  Self self = cx.weak_entity();
  show_menu(issue_menu::status_items(issue_menu::all_statuses(), issue->issue.status,
                                     [self](api::IssueStatus s, gui::Window& win, gui::App& app) {
                                       on_page(self, win, app, [s](IssuePage& p, gui::Window&, gui::Context<IssuePage>& c) { p.set_status(s, c); });
                                     }),
            anchors[StatusRow], 220, w, cx);
}

// The same path as the status menu, with the priorities and their setter, opened under the
// priority row.
void IssuePage::show_priority_menu(gui::Window& w, gui::Context<IssuePage>& cx) {
  if (!issue) return;
  Self self = cx.weak_entity();
  show_menu(issue_menu::priority_items(issue_menu::all_priorities(), issue->issue.priority,
                                       [self](api::IssuePriority pr, gui::Window& win, gui::App& app) {
                                         on_page(self, win, app, [pr](IssuePage& p, gui::Window&, gui::Context<IssuePage>& c) { p.set_priority(pr, c); });
                                       }),
            anchors[PriorityRow], 220, w, cx);
}

// Lists the ungrouped labels first, then each group under a separator and a heading, and the entry
// for a new label last. With Bug, a group Area and UI inside Area, the menu reads Bug, separator,
// Area, UI, separator, New label.
void IssuePage::show_labels_menu(gui::Window& w, gui::Context<IssuePage>& cx) {
  if (!issue) return;
  Self self = cx.weak_entity();
  // A reference into the page's issue, used only while the entries are built. The click handlers
  // must not capture it, as they run later, when the issue may have been replaced.
  const auto& has = issue->issue.label_ids;
  auto item = [&](const api::IssueLabel& l) {
    MenuEntry e = MenuEntry::item(gui::SharedString(l.name))
                      .with_icon(menu::icon::Dot{ui::issue_label_color(l)})
                      .click(page_click(self, [id = l.id](IssuePage& p, gui::Window&, gui::Context<IssuePage>& c) { p.toggle_label(id, c); }));
    // The tick shows what the issue had when the menu was built. The click passes just the id to
    // `toggle_label`, so it does not depend on this tick.
    e.checked = std::find(has.begin(), has.end(), l.id) != has.end();
    return e;
  };
  // A label whose group is not in the set goes with the ungrouped ones, or it could never be chosen.
  auto grouped = [&](const api::IssueLabel& l) {
    // Both tests are needed: an id that matches a label which is not a group does not count,
    // because the loop below makes headings for groups alone and the label would be listed
    // nowhere.
    return l.group_id && std::any_of(labels.begin(), labels.end(), [&](const api::IssueLabel& g) { return g.is_group && g.id == *l.group_id; });
  };
  std::vector<MenuEntry> items;
  for (const auto& l : labels)
    if (!l.is_group && !grouped(l)) items.push_back(item(l));
  // Headings follow the order of `labels`, and so do the entries under each. A group with no
  // labels in it still gets its heading.
  for (const auto& g : labels) {
    if (!g.is_group) continue;
    items.push_back(MenuEntry::sep());
    MenuEntry heading = MenuEntry::item(gui::SharedString(g.name));
    heading.header = true;
    items.push_back(std::move(heading));
    for (const auto& l : labels)
      if (l.group_id && *l.group_id == g.id) items.push_back(item(l));
  }
  items.push_back(MenuEntry::sep());
  items.push_back(MenuEntry::item("New label\u2026").with_icon(menu::icon::Named{"plus"})
                      .click(page_click(self, [](IssuePage& p, gui::Window& win, gui::Context<IssuePage>& c) { p.open_new_label(win, c); })));
  show_menu(std::move(items), anchors[LabelsRow], 220, w, cx);
}

// Offers three presets, a prompt for any other date and, when a date is set, an entry to clear it.
void IssuePage::show_due_menu(gui::Window& w, gui::Context<IssuePage>& cx) {
  if (!issue) return;
  Self self = cx.weak_entity();
  std::vector<MenuEntry> items;
  // Each number is the count of days handed to `due_date_in`, both for the date shown beside the
  // entry and for the one written on a click.
  const std::pair<const char*, int> presets[] = {{"Today", 0}, {"Tomorrow", 1}, {"Next week", 7}};
  for (const auto& preset : presets) {
    // Copied into a local so that the handler keeps the number itself; `presets` is gone by the
    // time the entry is clicked.
    const int d = preset.second;
    MenuEntry e = MenuEntry::item(gui::SharedString(std::string(preset.first))).click(page_click(self, [d](IssuePage& p, gui::Window&, gui::Context<IssuePage>& c) {
      // The day is counted when it is chosen, not when the menu opened.
      p.set_due_date(issues::due_date_in(d), c);
    }));
    // This date is worked out while the menu is being built. The click works it out again, so a
    // menu left open past midnight writes the newer date.
    e.suffix = gui::SharedString(issue_view::short_date(issues::due_date_in(d)));
    items.push_back(std::move(e));
  }
  items.push_back(MenuEntry::item("Custom\u2026").with_icon(menu::icon::Named{"pencil"})
                      .click(page_click(self, [](IssuePage& p, gui::Window& win, gui::Context<IssuePage>& c) { p.open_custom_due(win, c); })));
  // Clearing is offered only when there is a date to clear, and is written as an empty optional
  // through the same setter as the presets.
  if (issue->issue.due_date) {
    items.push_back(MenuEntry::sep());
    items.push_back(MenuEntry::item("Clear").with_icon(menu::icon::Named{"close"})
                        .click(page_click(self, [](IssuePage& p, gui::Window&, gui::Context<IssuePage>& c) { p.set_due_date(std::nullopt, c); })));
  }
  show_menu(std::move(items), anchors[DueRow], 220, w, cx);
}

// Reached from the row shown when no parent is drawn; taking a parent away is the remove button's
// job, so there is no entry for it here. The menu is wider than the others because its entries
// hold an identifier and a title.
void IssuePage::show_parent_menu(gui::Window& w, gui::Context<IssuePage>& cx) {
  if (!issue) return;
  Self self = cx.weak_entity();
  std::vector<MenuEntry> items;
  // The status glyph as the row's icon, centred on its label like the status menu's.
  for (const auto* c : issues::parent_candidates(issue->issue, issues))
    items.push_back(MenuEntry::item(gui::SharedString(c->identifier + " " + c->title))
                        .with_icon(issue_menu::status_icon(c->status))
                        .click(page_click(self, [id = c->id](IssuePage& p, gui::Window&, gui::Context<IssuePage>& cx2) { p.set_parent(id, cx2); })));
  // Keeps the menu from opening with nothing in it when there are no candidates.
  if (items.empty()) items.push_back(plain_item("No open issues to pick"));
  show_menu(std::move(items), anchors[ParentRow], 300, w, cx);
}

// Builds the two submenus first, because they are moved into their entries at the end. A URL goes
// through a prompt that patches the issue itself, while a document or a space is written through
// the page's `set_links`.
void IssuePage::show_link_menu(gui::Window& w, gui::Context<IssuePage>& cx) {
  if (!issue) return;
  Self self = cx.weak_entity();
  // Choosing appends to the links as the page holds them then, so a link that arrived with a reload
  // while the menu was open is kept.
  std::vector<MenuEntry> docs;
  // The choices depend on the issue's workspace. A document without a title is listed as Untitled,
  // so its entry is never blank.
  for (const auto* d : issue_links::document_choices(documents, issue->issue.workspace_id))
    docs.push_back(MenuEntry::item(gui::SharedString(d->title.empty() ? std::string("Untitled") : d->title))
                       .click(page_click(self, [id = d->id](IssuePage& p, gui::Window&, gui::Context<IssuePage>& c) {
                         // Checked again although the menu opens only with an issue loaded: the
                         // page may have lost it between the opening and the choice.
                         if (!p.issue) return;
                         auto links = p.issue->issue.links;
                         links.push_back(api::IssueLink::Document{id});
                         p.set_links(std::move(links), c);
                       })));
  if (docs.empty()) docs.push_back(plain_item("No documents yet"));
  std::vector<MenuEntry> spaces_menu;
  // The handler copies the id, since `s` points at a space held elsewhere and is not to be used
  // after this loop.
  for (const auto* s : issue_links::space_choices(spaces))
    spaces_menu.push_back(MenuEntry::item(gui::SharedString(s->name))
                              .click(page_click(self, [id = s->id](IssuePage& p, gui::Window&, gui::Context<IssuePage>& c) {
                                if (!p.issue) return;
                                auto links = p.issue->issue.links;
                                links.push_back(api::IssueLink::Space{id});
                                p.set_links(std::move(links), c);
                              })));
  if (spaces_menu.empty()) spaces_menu.push_back(plain_item("No spaces yet"));
  std::vector<MenuEntry> items;
  items.push_back(MenuEntry::item("URL\u2026").with_icon(menu::icon::Named{"link"})
                      .click(page_click(self, [](IssuePage& p, gui::Window& win, gui::Context<IssuePage>& c) { p.open_link_url(win, c); })));
  items.push_back(MenuEntry::item("Document").with_icon(menu::icon::Named{"document"}).submenu(std::move(docs)));
  items.push_back(MenuEntry::item("Space").with_icon(menu::icon::Named{"space"}).submenu(std::move(spaces_menu)));
  show_menu(std::move(items), anchors[AddLink], 220, w, cx);
}

// ---- prompts

void IssuePage::open_new_label(gui::Window& w, gui::Context<IssuePage>& cx) {
  if (!issue) return;
  // Chosen from the number of labels when the prompt opens and kept for that prompt, so the colour
  // does not shift if labels arrive before it is submitted.
  const std::string color(issue_labels::new_label_color(labels.size()));
  // Everything the request needs is copied in, and the page is not touched. The label therefore
  // goes to the issue the prompt was opened for, whatever the page shows when it is submitted.
  auto submit = [client = client, id = issue->issue.id, workspace = issue->issue.workspace_id, color](std::string text) {
    return issue_labels::create_and_assign(client, id, workspace, color, text);
  };
  dialogs::open_prompt(dialogs::PromptOptions::make("New label", std::move(submit))
                           .with_placeholder("Bug")
                           .with_confirm_label("Create label")
                           .with_done(reload_page(cx.weak_entity())),
                       w, cx.app());
}

void IssuePage::open_custom_due(gui::Window& w, gui::Context<IssuePage>& cx) {
  if (!issue) return;
  // The prompt takes its own shared copy of the client, along with the issue's id and its current
  // due date, so it holds no reference into the page. As with the other prompts, the page catches
  // up through `reload_page`.
  dialogs::open_prompt(dialogs::due_date_prompt(std::make_shared<const api::ApiClient>(client), issue->issue.id, issue->issue.due_date,
                                                reload_page(cx.weak_entity())),
                       w, cx.app());
}

void IssuePage::open_link_url(gui::Window& w, gui::Context<IssuePage>& cx) {
  if (!issue) return;
  // Copies the client and the issue's id for the same reason as the new label prompt. The existing
  // links are left out on purpose: `link_url` reads them when the text is submitted.
  auto submit = [client = client, id = issue->issue.id](std::string text) { return issue_links::link_url(client, id, text); };
  dialogs::open_prompt(dialogs::PromptOptions::make("Link a URL", std::move(submit))
                           .with_placeholder("https://")
                           .with_confirm_label("Link")
                           .with_done(reload_page(cx.weak_entity())),
                       w, cx.app());
}

// ---- the panel

namespace {

// A label 80 px wide, then the row's clickable value.
gui::Div property(const char* label, gui::AnyElement value) {
  // The value takes the width left beside the label, and its zero minimum lets it shrink below its
  // content, without which a long title could push the row wider than the panel. Sizes in px are
  // multiplied by the zoom: the 80 px label is 100 px at zoom 1.25.
  const auto& p = ui::pal();
  const float z = ui::zoom();
  return gui::div().flex().items_center().min_h(px(32 * z)).gap(gui::rems(0.5f))
      .child(gui::div().w(px(80 * z)).h(px(28 * z)).flex_none().flex().items_center().text_size(px(12 * z)).text_color(p.fg_subtle).child(label))
      .child(gui::div().flex_1().min_w(px(0)).child(std::move(value)));
}

// A row's value that opens its menu; a click just after a menu item ran opens nothing.
gui::Div menu_row(const char* id, const ui::BoundsCell& anchor, Self self,
                  void (IssuePage::*open)(gui::Window&, gui::Context<IssuePage>&)) {
  // One line: a value that does not fit is cut rather than wrapped under its icon.
  auto row = ui::property_row(gui::SharedString(std::string(id)), anchor).flex_nowrap().whitespace_nowrap();
  // The handler keeps the anchor and not a point worked out now, so the row's position is read
  // when the click comes. The repeat test has to run first, or pressing the row to close its menu
  // would open it again.
  row.on_click([self, open, anchor](const gui::ClickEvent& e, gui::Window& w, gui::App& app) {
    if (closed_its_menu(e, anchor)) return;
    on_page(self, w, app, [open](IssuePage& p, gui::Window& win, gui::Context<IssuePage>& c) { (p.*open)(win, c); });
  });
  return row;
}

// Gives the page that a link's context menu is about. Links other than documents and spaces have
// none, which the caller passes on as an empty optional.
std::optional<state::SavedPage> link_page(const api::IssueLink& link) {
  if (const auto* d = std::get_if<api::IssueLink::Document>(&link)) return state::SavedPage(state::saved::Document{d->id});
  if (const auto* s = std::get_if<api::IssueLink::Space>(&link)) return state::SavedPage(state::saved::Space{s->id, std::nullopt, std::nullopt});
  return std::nullopt;
}

}  // namespace

// Draws from the page's state and changes nothing directly: each handler goes back to the page
// through `on_page`. With the page gone or no issue loaded, it returns the empty box.
gui::AnyElement IssueProperties::render(gui::Window&, gui::Context<IssueProperties>& cx) {
  auto box = gui::div().id("issue-properties-box").size_full();
  auto strong = page.upgrade();
  if (!strong) return gui::AnyElement(std::move(box));
  const IssuePage& pg = strong->read(cx);
  if (!pg.issue) return gui::AnyElement(std::move(box));
  const api::IssueEntry issue = pg.issue->issue;  // this frame's copy
  const auto& p = ui::pal();
  const float z = ui::zoom();
  const bool studio = studio_mode();
  Self self = page;
  auto panel = gui::div().id("issue-properties").w_full().flex().flex_col();

  // Status and priority.
  panel.child(property("Status", gui::AnyElement(menu_row("issue-status", pg.anchors[IssuePage::StatusRow], self, &IssuePage::show_status_menu)
                                                     .child(ui::issue_state_icon(issue.status, 14 * z))
                                                     .child(std::string(issue_view::status_title(issue.status))))));
  panel.child(property("Priority", gui::AnyElement(menu_row("issue-priority", pg.anchors[IssuePage::PriorityRow], self, &IssuePage::show_priority_menu)
                                                       .child(ui::issue_priority_icon(issue.priority, 16 * z))
                                                       .child(std::string(issue_view::priority_title(issue.priority))))));
  // Labels: the known ones, in the issue's order.
  auto labels_row = menu_row("issue-labels", pg.anchors[IssuePage::LabelsRow], self, &IssuePage::show_labels_menu).flex_wrap();
  // Set when a chip is really drawn. An id with no entry in `pg.labels` draws nothing, so an issue
  // whose ids are all unknown shows the "Add label" text, just like one with no labels.
  bool any_chip = false;
  for (const auto& id : issue.label_ids)
    for (const auto& l : pg.labels)
      if (l.id == id) {
        labels_row.child(ui::issue_label_chip(l));
        any_chip = true;
        break;
      }
  if (!any_chip) labels_row.child("Add label");
  panel.child(property("Labels", gui::AnyElement(std::move(labels_row))));
  // Due date.
  panel.child(property("Due date", gui::AnyElement(menu_row("issue-due", pg.anchors[IssuePage::DueRow], self, &IssuePage::show_due_menu)
                                                       .child(ui::icon("clock", p.fg_subtle, 14 * z))
                                                       .child(issue.due_date ? issue_view::short_date(*issue.due_date) : std::string("Set due date")))));
  // Parent: the listed parent with its remove button, else the picker.
  const api::IssueEntry* parent = nullptr;
  if (issue.parent_id)
    for (const auto& e : pg.issues)
      if (e.id == *issue.parent_id) {
        // Points into the page's own list and is good for this render only, which is why the
        // handlers below copy the id out of it.
        parent = &e;
        break;
      }
  if (parent) {
    // Unlike the other rows, a click here opens the parent issue and no menu. The identifier keeps
    // its full width, and a title that is too long ends in an ellipsis.
    auto value = gui::div().id("issue-parent").flex().items_center().gap(gui::rems(0.5f)).min_h(px(28 * z)).px_(gui::rems(0.5f))
                     .rounded(px(6 * z)).text_size(px(13 * z)).text_color(p.fg_muted).cursor_pointer().min_w(px(0))
                     .hover([h = p.hover](gui::StyleRefinement& s) { s.bg(h); })
                     .child(ui::bounds_probe(pg.anchors[IssuePage::ParentRow]).absolute().top(px(0)).left(px(0)).size_full())
                     .child(ui::issue_state_icon(parent->status, 14 * z))
                     .child(gui::div().flex_none().child(parent->identifier))
                     .child(gui::div().flex_1().min_w(px(0)).whitespace_nowrap().overflow_x_hidden().text_ellipsis().text_color(p.fg).child(parent->title));
    // The bounds probe is placed absolutely and fills its nearest positioned ancestor. Without
    // this it would measure some outer element instead of the row.
    value.relative_();
    value.on_click([self, id = parent->id](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
      // The panel does not navigate on its own: the page emits a request to open the issue, and
      // whoever listens to the page acts on it.
      on_page(self, w, app, [&](IssuePage&, gui::Window&, gui::Context<IssuePage>& c) {
        c.emit(app::PageRequest(app::page_request::Open{state::page::Issue{id}}));
      });
    });
    // Placed beside the clickable value and not inside it, so that a click on it removes the
    // parent without also opening it.
    auto remove = ui::icon_button("issue-parent-remove", "close", 24 * z).tooltip(ui::text_tooltip("Remove parent", ""));
    remove.on_click([self](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
      on_page(self, w, app, [](IssuePage& pp, gui::Window&, gui::Context<IssuePage>& c) { pp.set_parent(std::nullopt, c); });
    });
    panel.child(property("Parent", gui::AnyElement(gui::div().flex().items_center().gap(gui::rems(0.25f))
                                                       .child(gui::div().flex_1().min_w(px(0)).child(menu::with_context_menu(
                                                           cx.app(), "issue-parent", std::move(value),
                                                           state::SavedPage(state::saved::Issue{parent->id}),
                                                           gui::SharedString(parent->identifier))))
                                                       .child(std::move(remove)))));
  } else {
    // Uses the same element id as the branch above. The two never meet, since one render draws
    // just one of them.
    panel.child(property("Parent", gui::AnyElement(menu_row("issue-parent", pg.anchors[IssuePage::ParentRow], self, &IssuePage::show_parent_menu)
                                                       .child("Set parent"))));
  }

  // Links.
  auto header = gui::div().flex().items_center().gap(gui::rems(0.5f))
                    .child(gui::div().h(px(28 * z)).flex().items_center().flex_1().text_size(px(12 * z)).font_weight(gui::FontWeight::Medium)
                               .text_color(p.fg_muted).child("Links"));
  if (issue_links::opens_together(issue.links)) {
    auto together = ui::button("issue-links-open-together", std::nullopt, "Open together", ui::ButtonStyle::Ghost);
    together.on_click([self](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
      on_page(self, w, app, [](IssuePage& pp, gui::Window& win, gui::Context<IssuePage>& c) { pp.open_linked_requests(win, c); });
    });
    header.child(std::move(together));
  }
  // The probe records this button's bounds as the anchor of the link menu. The button is made
  // relative so that the probe covers it and nothing else.
  auto add = ui::icon_button("issue-link-add", "plus", 24 * z).tooltip(ui::text_tooltip("Add link", "")).relative_()
                 .child(ui::bounds_probe(pg.anchors[IssuePage::AddLink]).absolute().top(px(0)).left(px(0)).size_full());
  // This button is not built by `menu_row`, so it needs its own repeat test before opening the
  // menu.
  add.on_click([self, anchor = pg.anchors[IssuePage::AddLink]](const gui::ClickEvent& e, gui::Window& w, gui::App& app) {
    if (closed_its_menu(e, anchor)) return;
    on_page(self, w, app, [](IssuePage& pp, gui::Window& win, gui::Context<IssuePage>& c) { pp.show_link_menu(win, c); });
  });
  header.child(std::move(add));
  auto links = gui::div().id("issue-links").flex().flex_col().mt(gui::rems(1.5f)).child(std::move(header));
  if (issue.links.empty()) {
    links.child(gui::div().id("issue-links-empty").text_size(px(12 * z)).text_color(p.fg_faint)
                    .child(studio ? std::string("Documents and links this request is about.")
                                  : std::string("Documents, spaces, branches and pull & merge requests this issue is about.")));
  }
  // `i` is the link's place in the whole stored list, not among the rows drawn. With a branch and
  // then a URL in studio mode, the branch is skipped and the URL's row still carries 1, the index
  // its remove button hands to `without`. Numbering the drawn rows would point at the branch.
  for (std::size_t i = 0; i < issue.links.size(); ++i) {
    const api::IssueLink& link = issue.links[i];
    if (studio && std::holds_alternative<api::IssueLink::Branch>(link)) continue;
    const auto label = issue_links::link_label(link, pg.documents, pg.spaces, studio);
    const std::string n = std::to_string(i);
    auto open = gui::div().id(gui::SharedString("issue-link-open-" + n)).w_full().min_w(px(0)).h(px(28 * z)).flex().items_center()
                    .gap(gui::rems(0.5f)).px_(gui::rems(0.5f)).rounded(px(6 * z)).text_size(px(13 * z)).text_color(p.fg).cursor_pointer()
                    .hover([h = p.hover](gui::StyleRefinement& s) { s.bg(h); })
                    .child(ui::icon(label.icon, p.fg_muted, 14 * z))
                    .child(gui::div().flex_1().min_w(px(0)).whitespace_nowrap().overflow_x_hidden().text_ellipsis().child(label.title));
    // The link is captured by value, because `link` refers to this render's copy of the issue,
    // which is gone when the click comes.
    open.on_click([self, link](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
      on_page(self, w, app, [&](IssuePage& pp, gui::Window&, gui::Context<IssuePage>& c) { pp.open_issue_link(link, c); });
    });
    auto remove = ui::icon_button(gui::SharedString("issue-link-remove-" + n), "close", 24 * z).tooltip(ui::text_tooltip("Remove link", ""));
    remove.on_click([self, i](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
      on_page(self, w, app, [i](IssuePage& pp, gui::Window&, gui::Context<IssuePage>& c) {
        if (pp.issue) pp.set_links(issue_links::without(pp.issue->issue.links, i), c);
      });
    });
    // The open part and the remove button are siblings, so a click on one does not trigger the
    // other. The context menu wraps the open part alone.
    links.child(gui::div().id(gui::SharedString("issue-link-" + n)).w_full().flex().items_center().gap(gui::rems(0.25f))
                    .child(gui::div().flex_1().min_w(px(0)).child(menu::with_context_menu(
                        cx.app(), gui::SharedString("issue-link-open-" + n), std::move(open), link_page(link), gui::SharedString(label.title))))
                    .child(std::move(remove)));
  }
  panel.child(std::move(links));

  // Who made it, when it last changed, and the archive switch.
  const std::int64_t now = std::max<std::int64_t>(0, agent_status::wall_clock_ms());
  // The wording follows the issue as drawn, while the click asks the page to toggle, so one button
  // serves both directions.
  auto archive = ui::button("issue-archive", std::nullopt, issue.archived_at ? "Restore issue" : "Archive issue", ui::ButtonStyle::Outlined);
  archive.on_click([self](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
    on_page(self, w, app, [](IssuePage& pp, gui::Window&, gui::Context<IssuePage>& c) { pp.toggle_archived(c); });
  });
  // Both ages are counted from the one `now` read above, so the two lines agree with each other.
  // That reading is held at zero or more.
  panel.child(gui::div().id("issue-footer").flex().flex_col().items_start().gap(gui::rems(0.5f)).mt(gui::rems(1.5f))
                  .text_size(px(12 * z)).text_color(p.fg_subtle)
                  .child(gui::div().id("issue-created").child("Created by " + issue_page::creator_word(issue.created_by) + " \u00B7 " +
                                                               relative_time::short_age(issue.created_at, now)))
                  .child(gui::div().id("issue-updated").child("Updated " + relative_time::short_age(issue.updated_at, now)))
                  .child(std::move(archive)));
  box.child(std::move(panel));
  return gui::AnyElement(std::move(box));
}
