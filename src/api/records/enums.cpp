#include "api/records/enums.h"

#include "json/record.h"

namespace api {

// One string table per enumeration, shared by its JSON reader and writer and its wire_name.
#define CX_ENUM_TABLE(Type, ...)                                  \
  static const json::Enum<Type>& Type##_table() {                 \
    static const json::Enum<Type> table(#Type, {__VA_ARGS__});    \
    return table;                                                 \
  }                                                               \
  JSON_TYPE(Type) { return Type##_table(); }                      \
  std::string_view wire_name(Type v) { return Type##_table().name_of(v); }

CX_ENUM_TABLE(SpaceKind, {"brain", SpaceKind::Brain}, {"folder", SpaceKind::Folder},
              {"worktree", SpaceKind::Worktree})
CX_ENUM_TABLE(AlertWhen, {"always", AlertWhen::Always}, {"unfocused", AlertWhen::Unfocused},
              {"not_on_screen", AlertWhen::NotOnScreen})
CX_ENUM_TABLE(AlertSound, {"chime", AlertSound::Chime}, {"pluck", AlertSound::Pluck}, {"drop", AlertSound::Drop},
              {"knock", AlertSound::Knock}, {"custom", AlertSound::Custom})
CX_ENUM_TABLE(DiffLayout, {"split", DiffLayout::Split}, {"unified", DiffLayout::Unified})
CX_ENUM_TABLE(GraphMode, {"treemap", GraphMode::Treemap}, {"dependencies", GraphMode::Dependencies},
              {"architecture", GraphMode::Architecture})
CX_ENUM_TABLE(GraphPaint, {"changes", GraphPaint::Changes}, {"agents", GraphPaint::Agents},
              {"language", GraphPaint::Language}, {"imported", GraphPaint::Imported})
CX_ENUM_TABLE(AppMode, {"dev", AppMode::Dev}, {"studio", AppMode::Studio})
CX_ENUM_TABLE(SettingsScope, {"workspace", SettingsScope::Workspace}, {"host", SettingsScope::Host},
              {"computer", SettingsScope::Computer})

#undef CX_ENUM_TABLE

std::string_view wire_name(IssueLayout v) { return v == IssueLayout::List ? "list" : "board"; }
std::string_view wire_name(SortDirection v) { return v == SortDirection::Asc ? "asc" : "desc"; }
std::string_view wire_name(FilterOp v) { return v == FilterOp::Is ? "is" : "is-not"; }

namespace {
const json::String* text_of(const json::Value* value) { return value ? value->get_string() : nullptr; }
}  // namespace

std::optional<IssueLayout> read_issue_layout(const json::Value* value) {
  const json::String* s = text_of(value);
  if (s && *s == "list") return IssueLayout::List;
  if (s && *s == "board") return IssueLayout::Board;
  return std::nullopt;
}

std::optional<SortDirection> read_sort_direction(const json::Value* value) {
  const json::String* s = text_of(value);
  if (s && *s == "asc") return SortDirection::Asc;
  if (s && *s == "desc") return SortDirection::Desc;
  return std::nullopt;
}

FilterOp read_filter_op(const json::Value* value) {
  const json::String* s = text_of(value);
  return s && *s == "is-not" ? FilterOp::IsNot : FilterOp::Is;
}

}  // namespace api
