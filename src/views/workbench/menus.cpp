/*
 * Builds the entries of the tab context menu and the new-tab menu, and prepares the dialog that
 * renames a tab. Destructive and copy entries share one hand-drawn row, because their colour or
 * label differs from a plain entry's. The name a tab falls back to is worked out in one place, and
 * the dialog's description is worded from that name and its source. Actions that need the
 * workbench reach it through a weak handle when they run.
 */
#include "views/workbench/menus.h"

#include "json/json.h"
#include "kit/icons.h"
#include "kit/theme.h"
#include "base/unicode_text.h"
#include "views/workbench/workbench.h"
#include "views/workbench/dialogs.h"
#include "views/workbench/view.h"

namespace views::workbench {

namespace {

// An entry row drawn by the workbench: the icon column, then the label under
// "menu-item-{id}.label"; no colour of its own unless `color` is given, so it takes the row's.
gui::AnyElement entry_row(const std::string& id, gui::SharedString label, const std::string& icon,
                          std::optional<gui::Hsla> color, gui::App& cx) {
  // The slot keeps its 16 px even when no icon is found, so the labels stay in one column.
  auto slot = gui::div().size(zoomed(16)).flex_none();
  if (auto path = kit::icon_path(cx, gui::SharedString(icon))) slot.child(gui::svg(*path).size(zoomed(16)));
  auto text = gui::div().id(gui::SharedString("menu-item-" + id + ".label")).flex_1().min_w_0().truncate();
  if (color) text.text_color(*color);
  return gui::AnyElement(
      gui::div().flex().flex_1().min_w_0().items_center().gap(zoomed(8)).child(std::move(slot)).child(std::move(text.child(label))));
}

}  // namespace

kit::MenuItem destructive_item(std::string id, std::string label, std::string icon, MenuAction act) {
  // Captures copies, because id and label are still needed for the item below and label is moved
  // from there.
  auto render = [id, label, icon](bool, gui::Window&, gui::App& cx) {
    return entry_row(id, gui::SharedString(label), icon, kit::theme(cx).danger, cx);
  };
  auto item = kit::MenuItem::custom(gui::SharedString(id), std::move(render), std::move(act));
  // A custom item draws itself, so its label text is set separately here.
  item.label = gui::SharedString(std::move(label));
  // The icon keeps the menu's icon column for the other entries.
  return std::move(item).with_icon(gui::SharedString(icon));
}

// With an empty menu id this is a plain entry. With an id it stays open after the click, shows
// "Copied" and closes that menu about 0.7 seconds later.
kit::MenuItem copy_item(std::string id, std::string label, std::string text, std::string menu_id) {
  if (menu_id.empty())
    return kit::MenuItem::action(gui::SharedString(id), gui::SharedString(std::move(label)),
                                 [text](gui::Window&, gui::App& a) { a.platform().write_to_clipboard(text); })
        .with_icon("copy");
  // Shared by the drawing and the action: the click sets it and the next draw reads it. It starts
  // false for each entry built, so a newly built menu shows the normal label.
  auto copied = std::make_shared<bool>(false);
  auto render = [id, label, copied](bool, gui::Window&, gui::App& cx) {
    return entry_row(id, gui::SharedString(*copied ? std::string("Copied") : label), "copy", std::nullopt, cx);
  };
  auto act = [text, copied, menu = gui::SharedString(menu_id)](gui::Window&, gui::App& a) {
    // Further clicks while "Copied" shows neither write again nor start a second timer.
    if (*copied) return;
    a.platform().write_to_clipboard(text);
    *copied = true;
    // The text is already on the clipboard here. If the menu is not open, there is just nothing to
    // redraw or close.
    auto open = kit::open_menu_of(menu, a);
    if (!open) return;
    // The label says what happened for a moment, then the menu closes as after any other entry.
    gui::WeakEntity<kit::PopupMenu> weak = open->downgrade();
    a.defer([weak](gui::App& app) { weak.update(app, [](kit::PopupMenu&, gui::Context<kit::PopupMenu>& c) { c.notify(); }); });
    a.spawn([weak](gui::AsyncApp acx) -> gui::Task<void> {
       co_await acx.timer(std::chrono::milliseconds(700));
       if (gui::App* app = acx.app())
         weak.update(*app, [](kit::PopupMenu& m, gui::Context<kit::PopupMenu>& c) { m.dismiss(true, c); });
     }).detach();
  };
  auto item = kit::MenuItem::custom(gui::SharedString(id), std::move(render), std::move(act));
  item.label = gui::SharedString(std::move(label));
  // Closing on the click would take the menu away before "Copied" could be read.
  item.stays_open = true;
  return std::move(item).with_icon("copy");
}

std::vector<kit::MenuItem> tab_context_menu(const api::TabSummary& tab, bool long_labels, TabMenuActions actions) {
  // Long labels name the tab: "Split tab right" and "Copy tab ID" instead of "Split right" and
  // "Copy ID".
  auto label = [long_labels](const char* verb, const char* rest) {
    return std::string(verb) + (long_labels ? " tab" : "") + rest;
  };
  std::vector<kit::MenuItem> out;
  // A preview tab offers to be kept where others offer the splits, and those appear just when the
  // caller has supplied a split action.
  if (tab.preview) {
    out.push_back(kit::MenuItem::action("tab-menu-keep", "Keep open", actions.keep).with_icon("check"));
    out.push_back(kit::MenuItem::separator());
  } else if (actions.split) {
    auto split = actions.split;
    out.push_back(kit::MenuItem::action("tab-menu-split-right", label("Split", " right"),
                                        [split](gui::Window& w, gui::App& a) { split(api::SplitDirection::Right, w, a); })
                      .with_icon("split-right"));
    out.push_back(kit::MenuItem::action("tab-menu-split-down", label("Split", " down"),
                                        [split](gui::Window& w, gui::App& a) { split(api::SplitDirection::Down, w, a); })
                      .with_icon("split-down"));
    out.push_back(kit::MenuItem::separator());
  }
  out.push_back(kit::MenuItem::action("tab-menu-rename", label("Rename", "\u2026"), actions.rename).with_icon("pencil"));
  // The caller's menu id decides which kind of copy entry this is; left empty, it gives the plain
  // one.
  out.push_back(copy_item("tab-menu-copy-id", label("Copy", " ID"), tab.id, actions.menu));
  out.push_back(kit::MenuItem::separator());
  out.push_back(destructive_item("tab-menu-close", label("Close", ""), "close", actions.close));
  return out;
}

// Tries the panes' titles in order, then the file of the first pane, then the tab's number. Number
// naming skips the titles but not the file.
AutoTabName automatic_tab_name(const api::TabSummary& tab) {
  if (tab.naming != api::TabNaming::Number) {
    for (const auto& p : tab.panes) {
      if (!p.title) continue;
      const std::string_view t = unicode_text::trim(*p.title);
      // A blank title or the placeholder "New conversation" doesn't count, so the search goes on
      // to the next pane. The view points into the pane's title, hence the copy on return.
      if (!t.empty() && t != "New conversation") return {std::string(t), AutoNameSource::Agent};
    }
  }
  if (!tab.panes.empty() && tab.panes.front().file) return {tab.panes.front().file->name, AutoNameSource::File};
  return {std::to_string(tab.number), AutoNameSource::Number};
}

std::string rename_tab_description(const api::TabSummary& tab) {
  const std::string lead = "Name this tab yourself. Leave it empty to use the automatic name again:";
  const AutoTabName name = automatic_tab_name(tab);
  switch (name.source) {
    case AutoNameSource::Agent: return lead + " \u201c" + name.text + "\u201d, which follows its agent's title.";
    case AutoNameSource::File: return lead + " \u201c" + name.text + "\u201d, the file it shows.";
    // The number needs a longer sentence, which is put together below.
    case AutoNameSource::Number: break;
  }
  bool agent = false;
  for (const auto& p : tab.panes) agent = agent || p.conversation_id.has_value();
  // The hint that a title will take over is given just when that can happen: titles are in use and
  // some pane has a conversation. For tab 3 it ends "its number, 3, until its agent has a title."
  const bool until = tab.naming != api::TabNaming::Number && agent;
  return lead + " its number, " + name.text + (until ? ", until its agent has a title" : "") + ".";
}

void rename_tab(const Workbench& me, const api::TabSummary& tab, gui::Window& w, gui::Context<Workbench>& cx) {
  // The new label shows once the tabs are read again, here and in the sidebar.
  auto done = [weak = cx.weak_entity()](gui::Window&, gui::App& a) {
    weak.update(a, [](Workbench& wb, gui::Context<Workbench>& c) {
      wb.wake_tabs();
      c.emit(WorkbenchEvent{event::Changed{}});
    });
  };
  dialogs::open_prompt(rename_tab_dialog(me.api_client(), tab, std::move(done)), w, cx.app());
}

std::vector<kit::MenuItem> new_menu_entries(const Workbench& me, gui::WeakEntity<Workbench> self) {
  auto with = [self](NewTabKind kind) {
    // The kind is captured by value, so one helper serves all the entries.
    return [self, kind](gui::Window& w, gui::App& a) {
      self.update(a, [&](Workbench& wb, gui::Context<Workbench>& c) { wb.new_tab(kind, w, c); });
    };
  };
  std::vector<kit::MenuItem> out;
  out.push_back(kit::MenuItem::action("new-menu-terminal", "New terminal", with(NewTabKind::Shell)).with_icon("terminal"));
  out.push_back(kit::MenuItem::action("new-menu-agent", "New agent", with(NewTabKind::Agent)).with_icon("plus"));
  // Chat is listed if any is offered at all, while the split menu of a pane asks about the default
  // tool alone.
  if (me.any_chat_offered())
    out.push_back(kit::MenuItem::action("new-menu-chat", "New chat", with(NewTabKind::Chat)).with_icon("comment"));
  return out;
}

}  // namespace views::workbench
