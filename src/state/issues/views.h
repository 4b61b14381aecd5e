#pragma once
// The views of the issues list: the state of one view (layout, grouping, ordering, shown
// properties, filter conditions), the five built-in views, the user's saved views with their
// unsaved edits, and the pure edits of a condition list. Read from and written to the session
// file's store, leniently: what cannot be used takes its default.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"
#include "state/shell_prefs.h"

namespace issue_view {

enum class FilterField : std::uint8_t { Status, Priority, Label, Parent, Space, Creator, Pr, Agent, Unreviewed, Created, Updated };
enum class FilterOp : std::uint8_t { Is, IsNot };
enum class Layout : std::uint8_t { List, Board };
enum class Grouping : std::uint8_t { Status, Priority, Label, Parent, Space, Workspace, None };
enum class Ordering : std::uint8_t { Priority, Updated, Created, Title, Id, Manual };
enum class Direction : std::uint8_t { Asc, Desc };
enum class Property : std::uint8_t { Priority, Id, Status, Labels, Agent, Branch, Pr, Workspace, Due, Created, Updated };

inline constexpr std::size_t kFieldCount = 11;
inline constexpr std::size_t kGroupingCount = 7;
inline constexpr std::size_t kOrderingCount = 6;
inline constexpr std::size_t kPropertyCount = 11;

std::string_view wire(FilterField f);
std::string_view wire(Grouping g);
std::string_view wire(Ordering o);
std::string_view wire(Property p);
std::string_view wire(Layout l);
std::optional<FilterField> field_of(std::string_view wire);
std::optional<Grouping> grouping_of(std::string_view wire);
std::optional<Ordering> ordering_of(std::string_view wire);
std::optional<Property> property_of(std::string_view wire);
// Whether the field's conditions ignore their values (has a pull request, an agent, not reviewed).
bool is_yes_no(FilterField f);
bool is_time_window(FilterField f);
// The direction an ordering takes when it is chosen.
Direction natural_direction(Ordering o);

struct Filter {
  std::vector<std::string> values;
  FilterOp op = FilterOp::Is;
  FilterField field = FilterField::Status;
  bool operator==(const Filter&) const = default;

  // None unless `value` is an object with a known "field".
  static std::optional<Filter> from_value(const json::Value& value);
  json::Value to_value() const;
  // Drops the values the field cannot take.
  void check_values();
};

struct ViewState {
  std::vector<Property> properties;  // in declaration order, no repeats
  std::vector<Filter> filters;
  Layout layout = Layout::List;
  Direction direction = Direction::Desc;
  bool show_sub_issues = true;
  bool show_empty_groups = false;
  Ordering ordering = Ordering::Priority;
  Grouping grouping = Grouping::Status;
  bool operator==(const ViewState&) const = default;

  static ViewState defaults();
  // Each member on its own; what is missing or unusable keeps the member of `defaults`.
  static ViewState from_value(const json::Value& value, const ViewState& defaults);
  json::Value to_value() const;
  bool has(Property p) const;
};

// A view the list offers: a built-in one (with its preset conditions) or a saved one.
struct ViewEntry {
  std::string key;
  std::string name;
  std::vector<Filter> preset;
  bool builtin = false;
  bool operator==(const ViewEntry&) const = default;
};

struct SavedView {
  std::string id;
  std::string name;
  ViewState state;
  bool operator==(const SavedView&) const = default;
};

// The user's views and the unsaved edit of each view they changed (by key, byte order).
struct IssueViews {
  std::vector<SavedView> saved;
  std::map<std::string, ViewState> edits;
  bool operator==(const IssueViews&) const = default;

  // The saved view's state for its id, the built-in default for any other key.
  ViewState stored_state(std::string_view key) const;
  // The edit when there is one, else the stored state.
  ViewState effective(std::string_view key) const;
  // An edit that differs from the stored state.
  bool is_edited(std::string_view key) const;
  const SavedView* find_saved(std::string_view id) const;

  static IssueViews from_store(const state::IssueViewsState& store);
  state::IssueViewsState to_store() const;
};

std::vector<ViewEntry> builtin_views();
void append_saved_views(std::vector<ViewEntry>& list, const std::vector<SavedView>& saved);
// Built-in views then the saved ones.
std::vector<ViewEntry> all_views(const IssueViews& views);
// The view with `key`, else the first built-in view.
ViewEntry current_view(std::string_view key, const IssueViews& views);

// The list with the condition at `index` replaced, removed (none), or appended (index == size).
std::vector<Filter> with_condition(const std::vector<Filter>& conditions, std::size_t index, std::optional<Filter> condition);
// The value added when absent, removed when present.
Filter toggle_value(Filter condition, const std::string& value);

// The edits the page makes to a view's state.
ViewState toggle_filter_value(ViewState s, FilterField field, const std::string& value);
ViewState toggle_filter_field(ViewState s, FilterField field);
ViewState flip_filter_op(ViewState s, std::size_t index);
ViewState remove_filter(ViewState s, std::size_t index);
ViewState toggle_property(ViewState s, Property p);
ViewState set_ordering(ViewState s, Ordering o);
// The values of the first condition on `field`; empty when there is none.
std::vector<std::string> condition_values(const ViewState& s, FilterField field);

}  // namespace issue_view
