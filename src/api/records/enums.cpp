/*
 * Gives each enumeration listed below a single table of wire strings, which both the JSON code and
 * wire_name use, so reading and writing cannot drift apart. The macro creates the table function,
 * the JSON_TYPE function and wire_name together, and the table is built on first use.
 */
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

// The commas inside the braces split each pair into several macro arguments, which __VA_ARGS__
// joins again unchanged. Keep the pairs in the order of the enum, because a failed read lists the
// expected strings in that order, and give every enumerator a pair, as wire_name has no other
// source.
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

}  // namespace api
