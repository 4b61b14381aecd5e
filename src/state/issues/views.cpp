/*
 * Converts the state of issue views between enums and the JSON of the store, and computes edits of
 * that state. Reading runs from IssueViews::from_store through ViewState::from_value to
 * Filter::from_value, and to_store takes the same path back. Saved views have to be read before
 * the edits, because an edit takes its missing members from the saved view with the same key. The
 * edit functions work on a copy and return it, so a change reaches IssueViews::edits only when the
 * caller puts it there.
 */
#include "state/issues/views.h"

#include <algorithm>
#include <array>

#include "base/unicode_text.h"

namespace issue_view {

namespace {

// This table and the three after it are indexed by enum value, so their order must match the enum
// declarations in the header. A missing last entry would still compile and leave an empty text.
// The texts are also what the store holds: after a rename, values stored earlier are no longer
// recognised.
constexpr std::array<std::string_view, kFieldCount> kFields = {"status", "priority", "label", "parent", "space", "creator",
                                                               "pr", "agent", "unreviewed", "created", "updated"};
constexpr std::array<std::string_view, kGroupingCount> kGroupings = {"status", "priority", "label", "parent",
                                                                     "space", "workspace", "none"};
constexpr std::array<std::string_view, kOrderingCount> kOrderings = {"priority", "updated", "created", "title", "id", "manual"};
constexpr std::array<std::string_view, kPropertyCount> kProperties = {"priority", "id", "status", "labels", "agent", "branch",
                                                                      "pr", "workspace", "due", "created", "updated"};
// These three lists only check filter values and are never cast to an enum, so their order carries
// no meaning.
constexpr std::array<std::string_view, 6> kStatusWires = {"backlog", "todo", "in_progress", "in_review", "done", "canceled"};
constexpr std::array<std::string_view, 5> kPriorityWires = {"none", "urgent", "high", "medium", "low"};
constexpr std::array<std::string_view, 4> kWindows = {"day", "week", "month", "quarter"};

// The limits apply to reading from JSON; the edit functions do not enforce them.
constexpr std::size_t kMaxFilters = 20;
constexpr std::size_t kMaxValues = 200;
constexpr std::size_t kMaxValueChars = 200;

template <std::size_t N>
std::optional<std::size_t> index_in(const std::array<std::string_view, N>& list, std::string_view text) {
  for (std::size_t i = 0; i < N; ++i)
    if (list[i] == text) return i;
  return std::nullopt;
}

// The cast relies on enums that count from zero without gaps, in the order of the list.
template <class E, std::size_t N>
std::optional<E> enum_of(const std::array<std::string_view, N>& list, std::string_view text) {
  auto i = index_in(list, text);
  if (!i) return std::nullopt;
  return static_cast<E>(*i);
}

// Null covers both a missing key and a value that is not a string, so callers treat a wrong type
// like an absent member.
const json::String* string_at(const json::Value& v, std::string_view key) {
  const json::Value* m = v.find(key);
  return m ? m->get_string() : nullptr;
}

}  // namespace

std::string_view wire(FilterField f) { return kFields[static_cast<std::size_t>(f)]; }
std::string_view wire(Grouping g) { return kGroupings[static_cast<std::size_t>(g)]; }
std::string_view wire(Ordering o) { return kOrderings[static_cast<std::size_t>(o)]; }
std::string_view wire(Property p) { return kProperties[static_cast<std::size_t>(p)]; }
std::string_view wire(Layout l) { return l == Layout::List ? "list" : "board"; }
std::optional<FilterField> field_of(std::string_view w) { return enum_of<FilterField>(kFields, w); }
std::optional<Grouping> grouping_of(std::string_view w) { return enum_of<Grouping>(kGroupings, w); }
std::optional<Ordering> ordering_of(std::string_view w) { return enum_of<Ordering>(kOrderings, w); }
std::optional<Property> property_of(std::string_view w) { return enum_of<Property>(kProperties, w); }

bool is_yes_no(FilterField f) { return f == FilterField::Pr || f == FilterField::Agent || f == FilterField::Unreviewed; }
bool is_time_window(FilterField f) { return f == FilterField::Created || f == FilterField::Updated; }

// Used when an ordering is chosen, and when a stored state names a new ordering without a
// direction.
Direction natural_direction(Ordering o) {
  return o == Ordering::Title || o == Ordering::Manual ? Direction::Asc : Direction::Desc;
}

// ---- filters

std::optional<Filter> Filter::from_value(const json::Value& value) {
  if (!value.is_object()) return std::nullopt;
  const json::String* field = string_at(value, "field");
  if (!field) return std::nullopt;
  auto f = field_of(*field);
  if (!f) return std::nullopt;
  Filter out;
  out.field = *f;
  const json::String* op = string_at(value, "op");
  // A missing or unknown op reads as Is; it does not reject the condition.
  out.op = op && *op == "is-not" ? FilterOp::IsNot : FilterOp::Is;
  if (const json::Value* values = value.find("values"); values && values->is_array()) {
    for (const json::Value& v : values->as_array()) {
      // The limit counts the values accepted so far, before check_values drops those the field
      // cannot take.
      if (out.values.size() >= kMaxValues) break;
      const json::String* s = v.get_string();
      // Length is counted in characters, not bytes, so accented text gets the same room as ASCII.
      // An unusable value is skipped and the rest still read.
      if (!s || s->empty() || unicode_text::char_count(*s) > kMaxValueChars) continue;
      out.values.push_back(*s);
    }
  }
  out.check_values();
  return out;
}

void Filter::check_values() {
  // Accepted values move to a new vector in their old order; repeats are kept.
  auto keep = [&](auto pred) {
    std::vector<std::string> kept;
    for (auto& v : values)
      if (pred(v)) kept.push_back(std::move(v));
    values = std::move(kept);
  };
  switch (field) {
    case FilterField::Status: keep([](const std::string& v) { return index_in(kStatusWires, v).has_value(); }); break;
    case FilterField::Priority: keep([](const std::string& v) { return index_in(kPriorityWires, v).has_value(); }); break;
    case FilterField::Creator: keep([](const std::string& v) { return v == "owner" || v == "agent"; }); break;
    case FilterField::Created:
    case FilterField::Updated: keep([](const std::string& v) { return index_in(kWindows, v).has_value(); }); break;
    // Labels, parents and spaces have no fixed list to check against, and the yes/no fields ignore
    // their values, so nothing is dropped.
    default: break;
  }
}

json::Value Filter::to_value() const {
  json::Value values_array = json::Value::array();
  for (const auto& v : values) values_array.as_array().emplace_back(v);
  json::Value out = json::Value::object();
  out.set("field", wire(field));
  out.set("op", op == FilterOp::Is ? "is" : "is-not");
  out.set("values", std::move(values_array));
  return out;
}

// ---- states

ViewState ViewState::defaults() {
  ViewState s;
  // Listed in declaration order, since equality compares the vectors element by element. Agent and
  // Updated start hidden; the other members keep their initializers from the header.
  s.properties = {Property::Priority, Property::Id,  Property::Status,    Property::Labels, Property::Branch,
                  Property::Pr,       Property::Workspace, Property::Due, Property::Created};
  return s;
}

bool ViewState::has(Property p) const { return std::find(properties.begin(), properties.end(), p) != properties.end(); }

ViewState ViewState::from_value(const json::Value& value, const ViewState& defaults) {
  ViewState s = defaults;
  if (!value.is_object()) return s;
  if (const json::String* o = string_at(value, "ordering"))
    if (auto v = ordering_of(*o)) s.ordering = *v;
  if (const json::String* g = string_at(value, "grouping"))
    if (auto v = grouping_of(*g)) s.grouping = *v;
  if (const json::String* l = string_at(value, "layout")) {
    if (*l == "list") s.layout = Layout::List;
    else if (*l == "board") s.layout = Layout::Board;
  }
  if (const json::Value* props = value.find("properties"); props && props->is_array()) {
    // Marking flags and then reading them in enum order sorts the list and removes repeats: "due",
    // "id", "due" gives Id, Due. Unknown names are ignored, and an empty array hides every
    // property.
    std::array<bool, kPropertyCount> on{};
    for (const json::Value& p : props->as_array())
      if (const json::String* t = p.get_string())
        if (auto v = property_of(*t)) on[static_cast<std::size_t>(*v)] = true;
    s.properties.clear();
    for (std::size_t i = 0; i < kPropertyCount; ++i)
      if (on[i]) s.properties.push_back(static_cast<Property>(i));
  }
  if (const json::Value* filters = value.find("filters"); filters && filters->is_array()) {
    // An array that is present replaces the default conditions even when it is empty, so a view
    // whose conditions were all removed stays that way after a reload.
    s.filters.clear();
    const auto& items = filters->as_array();
    // The limit counts entries looked at, not accepted: with two unusable ones among the first 20,
    // at most 18 conditions result.
    for (std::size_t i = 0; i < items.size() && i < kMaxFilters; ++i)
      if (auto f = Filter::from_value(items[i])) s.filters.push_back(std::move(*f));
  }
  // This has to follow the reading of the ordering. Without a usable direction, an unchanged
  // ordering keeps the default's direction and a changed one takes its natural one: from Priority
  // descending, a stored "title" alone becomes ascending.
  const json::String* d = string_at(value, "direction");
  if (d && *d == "asc") s.direction = Direction::Asc;
  else if (d && *d == "desc") s.direction = Direction::Desc;
  else s.direction = s.ordering == defaults.ordering ? defaults.direction : natural_direction(s.ordering);
  if (const json::Value* b = value.find("showSubIssues"); b && b->is_bool()) s.show_sub_issues = b->as_bool();
  if (const json::Value* b = value.find("showEmptyGroups"); b && b->is_bool()) s.show_empty_groups = b->as_bool();
  return s;
}

// Every member is written, even one equal to its default, so a stored edit does not shift when the
// saved view beneath it changes.
json::Value ViewState::to_value() const {
  json::Value props = json::Value::array();
  for (Property p : properties) props.as_array().emplace_back(wire(p));
  json::Value filter_list = json::Value::array();
  for (const auto& f : filters) filter_list.as_array().push_back(f.to_value());
  json::Value out = json::Value::object();
  out.set("layout", wire(layout));
  out.set("grouping", wire(grouping));
  out.set("ordering", wire(ordering));
  out.set("direction", direction == Direction::Asc ? "asc" : "desc");
  out.set("showSubIssues", show_sub_issues);
  out.set("showEmptyGroups", show_empty_groups);
  out.set("properties", std::move(props));
  out.set("filters", std::move(filter_list));
  return out;
}

// ---- the views

const SavedView* IssueViews::find_saved(std::string_view id) const {
  // The pointer goes into the saved vector and must not be kept across a change to it.
  for (const auto& v : saved)
    if (v.id == id) return &v;
  return nullptr;
}

ViewState IssueViews::stored_state(std::string_view key) const {
  if (const SavedView* v = find_saved(key)) return v->state;
  return ViewState::defaults();
}

ViewState IssueViews::effective(std::string_view key) const {
  // The map's comparator takes only std::string, hence the temporary key.
  if (auto it = edits.find(std::string(key)); it != edits.end()) return it->second;
  return stored_state(key);
}

bool IssueViews::is_edited(std::string_view key) const {
  auto it = edits.find(std::string(key));
  // An entry in edits is not enough: a property switched off and on again leaves an entry equal to
  // the stored state, which does not count as edited.
  return it != edits.end() && !(it->second == stored_state(key));
}

IssueViews IssueViews::from_store(const state::IssueViewsState& store) {
  IssueViews out;
  for (const auto& s : store.saved)
    out.saved.push_back({s.id, s.name, ViewState::from_value(s.state, ViewState::defaults())});
  // stored_state looks in out.saved, which the loop above must have filled; otherwise edits of
  // saved views would fall back to the built-in defaults.
  for (const auto& [key, value] : store.states) out.edits[key] = ViewState::from_value(value, out.stored_state(key));
  return out;
}

state::IssueViewsState IssueViews::to_store() const {
  state::IssueViewsState out;
  for (const auto& s : saved) out.saved.push_back({s.id, s.name, s.state.to_value()});
  for (const auto& [key, s] : edits) out.states.emplace_back(key, s.to_value());
  return out;
}

std::vector<ViewEntry> builtin_views() {
  // Filter is initialized in member order, values first, which differs from the order of cond's
  // parameters.
  auto cond = [](FilterField f, FilterOp op, std::vector<std::string> values) { return Filter{std::move(values), op, f}; };
  // The first entry is also the fallback of current_view, so reordering the list changes which
  // view an unknown key opens.
  return {
      {"active", "Active", {cond(FilterField::Status, FilterOp::Is, {"todo", "in_progress", "in_review"})}, true},
      {"backlog", "Backlog", {cond(FilterField::Status, FilterOp::Is, {"backlog"})}, true},
      {"all", "All", {}, true},
      {"review", "Not reviewed",
       {cond(FilterField::Unreviewed, FilterOp::Is, {}), cond(FilterField::Status, FilterOp::IsNot, {"done", "canceled"})},
       true},
      {"agents", "With agents", {cond(FilterField::Agent, FilterOp::Is, {})}, true},
  };
}

void append_saved_views(std::vector<ViewEntry>& list, const std::vector<SavedView>& saved) {
  // The preset stays empty because a saved view carries its conditions in its own state.
  for (const auto& s : saved) list.push_back({s.id, s.name, {}, false});
}

std::vector<ViewEntry> all_views(const IssueViews& views) {
  std::vector<ViewEntry> list = builtin_views();
  append_saved_views(list, views.saved);
  return list;
}

ViewEntry current_view(std::string_view key, const IssueViews& views) {
  std::vector<ViewEntry> list = all_views(views);
  for (const auto& v : list)
    if (v.key == key) return v;
  // front() needs a non-empty list, which the built-in views guarantee.
  return list.front();
}

// ---- condition edits

std::vector<Filter> with_condition(const std::vector<Filter>& conditions, std::size_t index, std::optional<Filter> condition) {
  std::vector<Filter> out = conditions;
  // Removing past the end changes nothing, while a condition given with any index past the end is
  // appended.
  if (!condition) {
    if (index < out.size()) out.erase(out.begin() + static_cast<std::ptrdiff_t>(index));
  } else if (index < out.size()) {
    out[index] = std::move(*condition);
  } else {
    out.push_back(std::move(*condition));
  }
  return out;
}

Filter toggle_value(Filter condition, const std::string& value) {
  auto it = std::find(condition.values.begin(), condition.values.end(), value);
  if (it != condition.values.end()) condition.values.erase(it);
  else condition.values.push_back(value);
  return condition;
}

namespace {
// Gives an index because with_condition takes one. Further conditions on the same field are not
// touched by the toggles.
std::optional<std::size_t> first_on(const ViewState& s, FilterField field) {
  for (std::size_t i = 0; i < s.filters.size(); ++i)
    if (s.filters[i].field == field) return i;
  return std::nullopt;
}
}  // namespace

ViewState toggle_filter_value(ViewState s, FilterField field, const std::string& value) {
  if (auto i = first_on(s, field)) {
    Filter c = s.filters[*i];
    // A time window holds a single value, so a new pick replaces the old: "day" then "week" leaves
    // "week", and picking "week" again keeps it.
    if (is_time_window(field)) c.values = {value};
    else c = toggle_value(std::move(c), value);
    // A condition that loses its last value is removed whole, so switching a value on and off
    // again returns to the earlier state. Otherwise its op is kept.
    if (!c.values.empty()) s.filters = with_condition(s.filters, *i, std::move(c));
    else s.filters = with_condition(s.filters, *i, std::nullopt);
  } else {
    s.filters.push_back(Filter{{value}, FilterOp::Is, field});
  }
  return s;
}

ViewState toggle_filter_field(ViewState s, FilterField field) {
  // Removal discards the values and the op too, so a field switched off and on again comes back as
  // Is.
  if (auto i = first_on(s, field)) s.filters = with_condition(s.filters, *i, std::nullopt);
  else s.filters.push_back(Filter{{}, FilterOp::Is, field});
  return s;
}

ViewState flip_filter_op(ViewState s, std::size_t index) {
  if (index < s.filters.size())
    s.filters[index].op = s.filters[index].op == FilterOp::Is ? FilterOp::IsNot : FilterOp::Is;
  return s;
}

ViewState remove_filter(ViewState s, std::size_t index) {
  // An index past the end leaves the conditions as they were.
  s.filters = with_condition(s.filters, index, std::nullopt);
  return s;
}

ViewState toggle_property(ViewState s, Property p) {
  if (s.has(p)) {
    s.properties.erase(std::remove(s.properties.begin(), s.properties.end(), p), s.properties.end());
    return s;
  }
  // The list is rebuilt in enum order instead of appending: Priority and Status plus Id gives
  // Priority, Id, Status. Appending would make is_edited report a change after a property is
  // hidden and shown again.
  std::vector<Property> out;
  for (std::size_t i = 0; i < kPropertyCount; ++i) {
    auto q = static_cast<Property>(i);
    if (q == p || s.has(q)) out.push_back(q);
  }
  s.properties = std::move(out);
  return s;
}

ViewState set_ordering(ViewState s, Ordering o) {
  s.ordering = o;
  // The direction is reset even when the same ordering is chosen again.
  s.direction = natural_direction(o);
  return s;
}

std::vector<std::string> condition_values(const ViewState& s, FilterField field) {
  // An empty result can also mean a condition without values, so it does not prove that the field
  // is unfiltered.
  if (auto i = first_on(s, field)) return s.filters[*i].values;
  return {};
}

}  // namespace issue_view
