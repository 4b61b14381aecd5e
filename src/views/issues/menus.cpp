// The issues page's popup menus: a row's status and priority, the "Filter" menu with each field's
// choices, the display menu and a view's menu. One is open at a time, 8 px below the click.
#include "gui/window.h"
#include "kit/menu.h"
#include "state/forge_wording.h"
#include "theme/palette.h"
#include "views/issues/page.h"
#include "views/issues/parts.h"
#include "views/ui/common.h"

using issue_view::FilterField;
using issue_view::Grouping;
using issue_view::Ordering;
using issue_view::Property;
using issue_view::ViewState;
using menu::MenuEntry;

namespace issue_menu {

namespace {
// Canceled leaves the switch and shares the last return with any value outside the enumeration.
// There is no default case, so a compiler that checks enum switches can point out a status added
// later.
gui::Hsla status_color(api::IssueStatus s) {
  const auto& p = ui::pal();
  switch (s) {
    case api::IssueStatus::Backlog: return p.status_backlog_glyph;
    case api::IssueStatus::Todo: return p.status_todo_glyph;
    case api::IssueStatus::InProgress: return p.in_progress;
    case api::IssueStatus::InReview: return p.in_review;
    case api::IssueStatus::Done: return p.issue_done;
    case api::IssueStatus::Canceled: break;
  }
  return p.canceled;
}
// Indexed by the numeric value of the status, as kPriorityIcons is by that of the priority. The
// order must follow the enumerators, and a new enumerator needs an entry here, since the lookups
// below check no bounds.
constexpr std::string_view kStatusIcons[] = {"issue-backlog", "issue-todo", "issue-in-progress", "issue-in-review", "issue-done", "issue-canceled"};
constexpr std::string_view kPriorityIcons[] = {"priority-none", "priority-urgent", "priority-high", "priority-medium", "priority-low"};
}  // namespace

menu::MenuIcon status_icon(api::IssueStatus s) {
  return menu::icon::Tinted{kStatusIcons[static_cast<std::size_t>(s)], status_color(s)};
}

// Makes one entry per status, in the order of `list`. Each entry's click handler owns a copy of
// `pick`, so the caller's function need not outlive the call. An empty `pick` is acceptable only
// if the entries are never clicked, as in filter_choices, which takes just their icons.
std::vector<MenuEntry> status_items(const std::vector<api::IssueStatus>& list, std::optional<api::IssueStatus> current,
                                    std::function<void(api::IssueStatus, gui::Window&, gui::App&)> pick) {
  std::vector<MenuEntry> out;
  for (api::IssueStatus s : list) {
    MenuEntry e = MenuEntry::item(gui::SharedString(std::string(issue_view::status_title(s))))
                      .with_icon(status_icon(s))
                      .click([pick, s](const gui::ClickEvent&, gui::Window& w, gui::App& app) { pick(s, w, app); });
    // Compares an optional with a plain value: an empty `current` equals no status, so no entry is
    // checked then.
    e.checked = current == s;
    out.push_back(std::move(e));
  }
  return out;
}

// The counterpart of status_items for priorities, with the same rules for `pick` and for an empty
// `current`.
std::vector<MenuEntry> priority_items(const std::vector<api::IssuePriority>& list, std::optional<api::IssuePriority> current,
                                      std::function<void(api::IssuePriority, gui::Window&, gui::App&)> pick) {
  std::vector<MenuEntry> out;
  for (api::IssuePriority p : list) {
    MenuEntry e = MenuEntry::item(gui::SharedString(std::string(issue_view::priority_title(p))))
                      .with_icon(menu::icon::Tinted{kPriorityIcons[static_cast<std::size_t>(p)], ui::issue_priority_color(p)})
                      .click([pick, p](const gui::ClickEvent&, gui::Window& w, gui::App& app) { pick(p, w, app); });
    e.checked = current == p;
    out.push_back(std::move(e));
  }
  return out;
}

// Built on the first call and kept from then on, so the returned reference stays good after the
// call. The order is the one a row's status menu shows; the filter menu has an order of its own.
const std::vector<api::IssueStatus>& all_statuses() {
  static const std::vector<api::IssueStatus> k = {api::IssueStatus::Backlog,  api::IssueStatus::Todo, api::IssueStatus::InProgress,
                                                  api::IssueStatus::InReview, api::IssueStatus::Done, api::IssueStatus::Canceled};
  return k;
}
const std::vector<api::IssuePriority>& all_priorities() {
  static const std::vector<api::IssuePriority> k = {api::IssuePriority::None, api::IssuePriority::Urgent, api::IssuePriority::High,
                                                    api::IssuePriority::Medium, api::IssuePriority::Low};
  return k;
}

}  // namespace issue_menu

namespace {

using Self = gui::WeakEntity<IssuesPage>;

// Runs `f` on the page when it is still there.
template <class F>
menu::ClickFn on_page(Self weak, F f) {
  return [weak, f](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
    weak.update(app, [&](IssuesPage& me, gui::Context<IssuesPage>& c) { f(me, w, c); });
  };
}

MenuEntry checkable(std::string label, bool checked, menu::ClickFn f) {
  MenuEntry e = MenuEntry::item(gui::SharedString(std::move(label))).click(std::move(f));
  e.checked = checked;
  return e;
}

// Indexed by the numeric value of FilterField in filter_menu_items, so the eleven names must stay
// in the order of its enumerators.
constexpr std::string_view kFieldIcons[] = {"issue-in-progress", "priority-high", "link", "issues", "space", "user",
                                            "pull-request", "bot", "info", "clock", "clock"};

}  // namespace

// The one way by which this page's menus are opened. It builds the popup, listens for its
// dismissal, opens it and only then records it in `menu` and `menu_at` for drawing. For a point
// that menu::is_repeat_click accepts it returns before touching any of these.
void IssuesPage::show_menu(std::vector<MenuEntry> items, gui::Point<gui::Pixels> at, float width, gui::Window& w,
                           gui::Context<IssuesPage>& cx) {
  if (menu::is_repeat_click(at)) return;
  auto popup = menu::popup_menu(items, w, cx.app());
  // Callers pass plain numbers such as 220; the conversion to pixels is made here once for all
  // menus.
  gui::Pixels px = ui::zpx(width);
  popup.update(cx, [px](kit::PopupMenu& m, gui::Context<kit::PopupMenu>&) { m.set_options({px, px}); });
  // The handler clears `menu` without asking which popup sent the event, so only the newest popup
  // may be listened to. Keeping the subscription in a single member sees to that, as each new menu
  // replaces it.
  menu_dismissed = cx.subscribe(popup, [](IssuesPage& me, const gui::Entity<kit::PopupMenu>&, const kit::MenuDismissed&,
                                          gui::Context<IssuesPage>& c) {
    me.menu.reset();
    c.notify();
  });
  kit::open_menu("issues-menu", popup, at, w, cx.app());  // focused; the focus goes back when it closes
  menu = popup;
  menu_at = at;
  cx.notify();
}

// `current` only decides which entry carries the check mark. The id is copied into the handler
// because the reference passed in need not last until the click, and the change itself is left to
// set_issue_status.
void IssuesPage::open_status_menu(const std::string& id, api::IssueStatus current, gui::Point<gui::Pixels> at, gui::Window& w,
                                  gui::Context<IssuesPage>& cx) {
  Self weak = cx.weak_entity();
  show_menu(issue_menu::status_items(issue_menu::all_statuses(), current,
                                     [weak, id](api::IssueStatus s, gui::Window& win, gui::App& app) {
                                       weak.update(app, [&](IssuesPage& me, gui::Context<IssuesPage>& c) { me.set_issue_status(id, s, win, c); });
                                     }),
            at, 220, w, cx);
}

void IssuesPage::open_priority_menu(const std::string& id, api::IssuePriority current, gui::Point<gui::Pixels> at, gui::Window& w,
                                    gui::Context<IssuesPage>& cx) {
  Self weak = cx.weak_entity();
  show_menu(issue_menu::priority_items(issue_menu::all_priorities(), current,
                                       [weak, id](api::IssuePriority p, gui::Window& win, gui::App& app) {
                                         weak.update(app, [&](IssuesPage& me, gui::Context<IssuesPage>& c) { me.set_issue_priority(id, p, win, c); });
                                       }),
            at, 220, w, cx);
}

// Gives the name of a filter field. All are fixed texts except Pr, whose wording depends on the
// app mode and on the links of the loaded issues.
std::string IssuesPage::field_label(FilterField field) const {
  switch (field) {
    case FilterField::Status: return "Status";
    case FilterField::Priority: return "Priority";
    case FilterField::Label: return "Label";
    case FilterField::Parent: return "Parent issue";
    case FilterField::Space: return "Space";
    case FilterField::Creator: return "Creator";
    case FilterField::Pr: {
      bool gitlab = false, github = false;
      if (issues)
        for (const auto& i : *issues)
          for (const auto& l : i.links)
            if (const auto* pr = std::get_if<api::IssuePrLink>(&l)) (forge::is_gitlab_url(pr->url) ? gitlab : github) = true;
      // Studio mode has its own text whatever the links are. Otherwise GitLab links alone give the
      // GitLab wording and links of both kinds the mixed one; GitHub's also serves when there are
      // no such links or the issues are not loaded yet.
      if (state::app_mode::current() == state::AppMode::Studio) return "Has an update to review";
      if (gitlab && !github) return std::string(review_wording::kGitLab.has_label);
      if (gitlab && github) return std::string(review_wording::kMixed.has_label);
      return std::string(review_wording::kGitHub.has_label);
    }
    case FilterField::Agent: return "Has an agent";
    case FilterField::Unreviewed: return "Not reviewed";
    case FilterField::Created: return "Created";
    case FilterField::Updated: return "Updated";
  }
  return "";
}

// Returns one label per value, in the same order, so a caller can pair the two lists by index. A
// value that cannot be resolved still gets a text: for Label, "none" and an unknown id give "No
// label" and "A label".
std::vector<std::string> IssuesPage::value_labels(FilterField field, const std::vector<std::string>& values) const {
  std::vector<std::string> out;
  for (const auto& v : values) {
    switch (field) {
      case FilterField::Status:
        // The stored values are wire names. One that status_of does not know is shown as it is,
        // and the priorities below are treated the same way.
        if (auto s = issue_view::status_of(v)) out.emplace_back(issue_view::status_title(*s));
        else out.push_back(v);
        break;
      case FilterField::Priority:
        if (auto p = issue_view::priority_of(v)) out.emplace_back(issue_view::priority_title(*p));
        else out.push_back(v);
        break;
      case FilterField::Label: {
        const api::IssueLabel* l = v == "none" ? nullptr : find_label(v);
        out.push_back(v == "none" ? "No label" : l ? l->name : "A label");
        break;
      }
      case FilterField::Parent: {
        // The general text is set first and replaced by the identifier once the issue is found. It
        // remains when the issues are not loaded or the parent is not among them.
        std::string label = v == "none" ? "No parent" : "An issue";
        if (v != "none" && issues)
          for (const auto& i : *issues)
            if (i.id == v) label = i.identifier;
        out.push_back(label);
        break;
      }
      case FilterField::Space: {
        std::string label = v == "none" ? "No space" : "A space";
        for (const auto& [id, name] : spaces)
          if (id == v) label = name;
        out.push_back(label);
        break;
      }
      // Only "agent" is compared; every other value reads "You", including the "owner" that
      // filter_choices writes.
      case FilterField::Creator: out.push_back(v == "agent" ? "An agent" : "You"); break;
      case FilterField::Created:
      case FilterField::Updated:
        if (v == "day") out.push_back("Past day");
        else if (v == "week") out.push_back("Past week");
        else if (v == "month") out.push_back("Past month");
        else if (v == "quarter") out.push_back("Past 3 months");
        else out.push_back(v);
        break;
      // The yes/no fields have no values of their own to name, so whatever is stored for them is
      // passed through.
      default: out.push_back(v);
    }
  }
  return out;
}

// Builds the entries for one field, checked where the view's filter already holds the value. The
// check marks show the state at the time the menu is built, while a click toggles the value in the
// state of that later moment, so changes made in between are kept.
std::vector<MenuEntry> IssuesPage::filter_choices(FilterField field, gui::Context<IssuesPage>& cx) {
  Self weak = cx.weak_entity();
  std::vector<std::string> chosen = issue_view::condition_values(effective_state(), field);
  auto is_chosen = [&](const std::string& v) { return std::find(chosen.begin(), chosen.end(), v) != chosen.end(); };
  // Captures by reference but is called only inside this function; the handler it returns owns its
  // copies of the page handle, the field and the value.
  auto pick = [&](std::string value) {
    return on_page(weak, [field, value](IssuesPage& me, gui::Window&, gui::Context<IssuesPage>& c) {
      me.edit_view(issue_view::toggle_filter_value(me.effective_state(), field, value), c);
    });
  };
  std::vector<MenuEntry> out;
  auto add = [&](std::string value, std::string label, std::optional<menu::MenuIcon> icon) {
    // `value` is needed twice in this call and is therefore copied, not moved.
    MenuEntry e = checkable(std::move(label), is_chosen(value), pick(value));
    if (icon) e.icon = std::move(*icon);
    out.push_back(std::move(e));
  };
  switch (field) {
    case FilterField::Status: {
      // The list starts with the statuses under work and ends with the closed ones, unlike
      // all_statuses, which follows the course of an issue.
      for (auto s : {api::IssueStatus::InReview, api::IssueStatus::InProgress, api::IssueStatus::Todo, api::IssueStatus::Backlog,
                     api::IssueStatus::Done, api::IssueStatus::Canceled}) {
        // Builds a single throwaway entry to get the icon with its colour. Its handler holds an
        // empty function, which is harmless because only items[0].icon is used.
        auto items = issue_menu::status_items({s}, std::nullopt, nullptr);
        // The wire name is what the filter stores and what value_labels later turns back into a
        // title.
        add(std::string(api::wire_name(s)), std::string(issue_view::status_title(s)), items[0].icon);
      }
      break;
    }
    case FilterField::Priority:
      for (auto p : {api::IssuePriority::Urgent, api::IssuePriority::High, api::IssuePriority::Medium, api::IssuePriority::Low,
                     api::IssuePriority::None}) {
        auto items = issue_menu::priority_items({p}, std::nullopt, nullptr);
        add(std::string(api::wire_name(p)), std::string(issue_view::priority_title(p)), items[0].icon);
      }
      break;
    case FilterField::Label:
      add("none", "No label", std::nullopt);
      // Ids for which find_label has no label are left out, so the menu shows no nameless entries.
      for (const auto& id : group_sources().labels)
        if (const api::IssueLabel* l = find_label(id)) add(l->id, l->name, menu::icon::Dot{ui::issue_label_color(*l)});
      break;
    case FilterField::Parent: {
      add("none", "No parent", std::nullopt);
      if (issues) {
        // Two passes: the first collects the ids named as a parent, the second lists the loaded
        // issues with such an id. Each parent so appears once, in the order of the issue list. If
        // B and C have parent A and D has a parent that is not loaded, only A is offered.
        std::set<std::string> parents;
        for (const auto& i : *issues)
          if (i.parent_id) parents.insert(*i.parent_id);
        for (const auto& i : *issues)
          if (parents.count(i.id)) add(i.id, i.identifier + " " + i.title, menu::icon::Named{"issues"});
      }
      break;
    }
    case FilterField::Space:
      add("none", "No space", std::nullopt);
      for (const auto& [id, name] : spaces) add(id, name, menu::icon::Named{"space"});
      break;
    case FilterField::Creator:
      add("owner", "You", menu::icon::Named{"user"});
      add("agent", "An agent", menu::icon::Named{"bot"});
      break;
    case FilterField::Created:
    case FilterField::Updated:
      // These four words are the stored values and must match the ones value_labels compares with,
      // or a chosen period would be shown as its raw word.
      add("day", "Past day", menu::icon::Named{"clock"});
      add("week", "Past week", menu::icon::Named{"clock"});
      add("month", "Past month", menu::icon::Named{"clock"});
      add("quarter", "Past 3 months", menu::icon::Named{"clock"});
      break;
    // The yes/no fields offer no choices and give an empty list.
    default: break;
  }
  return out;
}

// Builds the "Filter" menu in three groups: fields with values, yes/no fields and dates. A yes/no
// field is switched by clicking its entry; every other field opens the choices of filter_choices
// as a submenu.
std::vector<MenuEntry> IssuesPage::filter_menu_items(gui::Context<IssuesPage>& cx) {
  Self weak = cx.weak_entity();
  ViewState s = effective_state();
  std::vector<MenuEntry> out;
  auto field_entry = [&](FilterField f) {
    MenuEntry e = MenuEntry::item(gui::SharedString(field_label(f))).with_icon(menu::icon::Named{kFieldIcons[static_cast<std::size_t>(f)]});
    if (issue_view::is_yes_no(f)) {
      bool on = false;
      // A yes/no field counts as on when the view has any condition for it; the condition's values
      // are not looked at.
      for (const auto& c : s.filters)
        if (c.field == f) on = true;
      e.checked = on;
      // Set in place: `e = std::move(e).click(...)` moves the entry onto itself.
      e.on_click = std::make_shared<const menu::ClickFn>(on_page(weak, [f](IssuesPage& me, gui::Window&, gui::Context<IssuesPage>& c) {
        // Toggles in the state read at the click and not in `s`, which is only the snapshot the
        // check marks were made from.
        me.edit_view(issue_view::toggle_filter_field(me.effective_state(), f), c);
      }));
    } else {
      e.children = filter_choices(f, cx);
    }
    out.push_back(std::move(e));
  };
  for (auto f : {FilterField::Status, FilterField::Priority, FilterField::Label, FilterField::Parent, FilterField::Space,
                 FilterField::Creator})
    field_entry(f);
  out.push_back(MenuEntry::sep());
  for (auto f : {FilterField::Pr, FilterField::Agent, FilterField::Unreviewed}) field_entry(f);
  out.push_back(MenuEntry::sep());
  for (auto f : {FilterField::Created, FilterField::Updated}) field_entry(f);
  return out;
}

void IssuesPage::open_filter_menu(gui::Point<gui::Pixels> at, gui::Window& w, gui::Context<IssuesPage>& cx) {
  show_menu(filter_menu_items(cx), at, 240, w, cx);
}

// Opens by itself the list that the filter menu shows as the field's submenu. It is meant for
// fields with values, because filter_choices has nothing to offer for a yes/no field.
void IssuesPage::open_values_menu(FilterField field, gui::Point<gui::Pixels> at, gui::Window& w, gui::Context<IssuesPage>& cx) {
  show_menu(filter_choices(field, cx), at, 240, w, cx);
}

// The entries depend on two questions, whether the view is built in and whether it has been
// edited. A built-in view gets "Reset view" if edited and otherwise nothing, so callers must be
// ready for an empty list. A view of the user's own can be renamed and deleted, with update and
// reset in between when it is edited.
std::vector<MenuEntry> IssuesPage::view_menu_items(const issue_view::ViewEntry& view, gui::Context<IssuesPage>& cx) {
  Self weak = cx.weak_entity();
  std::vector<MenuEntry> out;
  bool edited = views.is_edited(view.key);
  auto reset = [&] {
    return MenuEntry::item("Reset view").with_icon(menu::icon::Named{"restart"}).click(on_page(weak, [](IssuesPage& me, gui::Window&, gui::Context<IssuesPage>& c) {
      me.reset_view(c);
    }));
  };
  if (view.builtin) {
    if (edited) out.push_back(reset());
    return out;
  }
  // Copied because `view` is a reference that may be gone when an entry is clicked; the rename and
  // delete handlers each keep their own copy of the key.
  std::string id = view.key;
  out.push_back(MenuEntry::item("Rename view\u2026").with_icon(menu::icon::Named{"pencil"}).click(on_page(weak, [id](IssuesPage& me, gui::Window& w, gui::Context<IssuesPage>& c) {
    me.rename_view(id, w, c);
  })));
  if (edited) {
    out.push_back(MenuEntry::item("Update view").with_icon(menu::icon::Named{"check"}).click(on_page(weak, [](IssuesPage& me, gui::Window&, gui::Context<IssuesPage>& c) {
      me.update_view(c);
    })));
    out.push_back(reset());
  }
  out.push_back(MenuEntry::sep());
  out.push_back(MenuEntry::item("Delete view").with_icon(menu::icon::Named{"trash"}).click(on_page(weak, [id](IssuesPage& me, gui::Window& w, gui::Context<IssuesPage>& c) {
    me.confirm_delete_view(id, w, c);
  })));
  return out;
}

// A key that no view has opens nothing.
void IssuesPage::open_view_menu(const std::string& key, gui::Point<gui::Pixels> at, gui::Window& w, gui::Context<IssuesPage>& cx) {
  for (const auto& v : issue_view::all_views(views))
    if (v.key == key) {
      auto items = view_menu_items(v, cx);
      // An unedited built-in view has no entries, and no empty popup is shown for it.
      if (!items.empty()) show_menu(std::move(items), at, 200, w, cx);
      return;
    }
}

// Builds the display menu from a snapshot of the view's state, which supplies the check marks and
// the current choices shown beside "Grouping" and "Ordering". The entries of the current view's
// own menu are appended at the end.
void IssuesPage::open_display_menu(gui::Point<gui::Pixels> at, gui::Window& w, gui::Context<IssuesPage>& cx) {
  Self weak = cx.weak_entity();
  ViewState s = effective_state();
  bool studio = state::app_mode::current() == state::AppMode::Studio;
  // These labels and the ones for ordering and properties are indexed by the enumerator's value
  // and read up to the matching count in issue_view. A new enumerator needs its label here at the
  // same position.
  static constexpr std::string_view kGroupingLabels[] = {"Status", "Priority", "Label", "Parent issue", "Space", "Workspace", "No grouping"};
  static constexpr std::string_view kOrderingLabels[] = {"Priority", "Last updated", "Created", "Title", "ID", "Manual"};
  // Wraps a function from one ViewState to the next into a click handler. The handler reads the
  // state at the click, applies the change and passes the result to edit_view, so each entry
  // alters only its own part and leaves other edits alone.
  auto edit = [weak](auto change) {
    return on_page(weak, [change](IssuesPage& me, gui::Window&, gui::Context<IssuesPage>& c) { me.edit_view(change(me.effective_state()), c); });
  };
  std::vector<MenuEntry> grouping;
  for (std::size_t i = 0; i < issue_view::kGroupingCount; ++i) {
    auto g = static_cast<Grouping>(i);
    // Grouping by workspace is offered only when the page has `workspaces`; the property of the
    // same name follows the same rule below. Skipping with continue keeps `i` in step with the
    // labels.
    if (g == Grouping::Workspace && !workspaces) continue;
    grouping.push_back(checkable(std::string(kGroupingLabels[i]), s.grouping == g, edit([g](ViewState v) {
                                   v.grouping = g;
                                   return v;
                                 })));
  }
  std::vector<MenuEntry> ordering;
  for (std::size_t i = 0; i < issue_view::kOrderingCount; ++i) {
    auto o = static_cast<Ordering>(i);
    ordering.push_back(checkable(std::string(kOrderingLabels[i]), s.ordering == o, edit([o](ViewState v) { return issue_view::set_ordering(v, o); })));
  }
  ordering.push_back(MenuEntry::sep());
  // The direction shares the submenu with the ordering but is a choice of its own, so one entry is
  // checked on each side of the separator.
  for (auto d : {issue_view::Direction::Asc, issue_view::Direction::Desc})
    ordering.push_back(checkable(d == issue_view::Direction::Asc ? "Ascending" : "Descending", s.direction == d, edit([d](ViewState v) {
                                   v.direction = d;
                                   return v;
                                 })));
  std::vector<MenuEntry> properties;
  static constexpr std::string_view kPropertyLabels[] = {"Priority", "ID", "Status", "Labels", "Agent", "Branch",
                                                         "", "Workspace", "Due date", "Created", "Updated"};
  for (std::size_t i = 0; i < issue_view::kPropertyCount; ++i) {
    auto p = static_cast<Property>(i);
    if (p == Property::Workspace && !workspaces) continue;
    if (p == Property::Branch && studio) continue;
    std::string label(kPropertyLabels[i]);
    // The label of this property follows the links of the loaded issues. field_label has already
    // worked out which forge they belong to, so its text is compared to find the matching title:
    // if all links are GitLab ones, it returns kGitLab.has_label and the entry reads
    // kGitLab.title. This relies on the three has_label texts being different.
    if (p == Property::Pr) {
      std::string has = field_label(FilterField::Pr);
      label = studio ? "Update to review"
              : has == review_wording::kGitLab.has_label ? std::string(review_wording::kGitLab.title)
              : has == review_wording::kMixed.has_label ? std::string(review_wording::kMixed.title)
                                                         : std::string(review_wording::kGitHub.title);
    }
    properties.push_back(checkable(label, s.has(p), edit([p](ViewState v) { return issue_view::toggle_property(v, p); })));
  }
  std::vector<MenuEntry> out;
  MenuEntry g = MenuEntry::item("Grouping").with_icon(menu::icon::Named{"board"}).submenu(std::move(grouping));
  g.suffix = gui::SharedString(std::string(kGroupingLabels[static_cast<std::size_t>(s.grouping)]));
  out.push_back(std::move(g));
  MenuEntry o = MenuEntry::item("Ordering").with_icon(menu::icon::Named{"arrow-down"}).submenu(std::move(ordering));
  o.suffix = gui::SharedString(std::string(kOrderingLabels[static_cast<std::size_t>(s.ordering)]));
  out.push_back(std::move(o));
  out.push_back(MenuEntry::sep());
  // Flips the flag in the state read at the click, so the entry does the right thing even if the
  // setting has changed since the menu was built.
  out.push_back(checkable("Show sub-issues", s.show_sub_issues, edit([](ViewState v) {
                            v.show_sub_issues = !v.show_sub_issues;
                            return v;
                          })));
  out.push_back(checkable("Show empty groups", s.show_empty_groups, edit([](ViewState v) {
                            v.show_empty_groups = !v.show_empty_groups;
                            return v;
                          })));
  out.push_back(MenuEntry::item("Properties").with_icon(menu::icon::Named{"list"}).submenu(std::move(properties)));
  out.push_back(MenuEntry::sep());
  out.push_back(MenuEntry::item("Save as new view\u2026").with_icon(menu::icon::Named{"plus"}).click(on_page(weak, [](IssuesPage& me, gui::Window& win, gui::Context<IssuesPage>& c) {
    me.save_as_new_view(win, c);
  })));
  // Adds nothing after the save entry when the current view is built in and unedited.
  for (auto& e : view_menu_items(current_view(), cx)) out.push_back(std::move(e));
  show_menu(std::move(out), at, 240, w, cx);
}
