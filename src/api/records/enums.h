#pragma once
// Enumerations whose wire strings the client fixes here: the space kind of hub answers, and the
// enumerations of the program's own preference files and embedded data. The other enumerations
// of hub records keep their one string table beside the record that carries them, and the theme
// file's enumerations live with the theme setting (theme/setting.h).
//
// Every enumeration reads its strings whole and case-sensitively; the JSON reader's failure names
// the expected strings in declaration order.

#include <string>
#include <string_view>

#include "json/fwd.h"
#include "json/value.h"

namespace api {

// What a space is (SpaceSummary.kind).
enum class SpaceKind { Brain, Folder, Worktree };
JSON_TYPE(SpaceKind);
std::string_view wire_name(SpaceKind kind);

// sounds.json "when". Default not_on_screen.
enum class AlertWhen { Always, Unfocused, NotOnScreen };
JSON_TYPE(AlertWhen);
std::string_view wire_name(AlertWhen v);

// sounds.json, "sound" of each alert object. Default chime.
enum class AlertSound { Chime, Pluck, Drop, Knock, Custom };
JSON_TYPE(AlertSound);
std::string_view wire_name(AlertSound v);

// pull-request.json "layout". Default split.
enum class DiffLayout { Split, Unified };
JSON_TYPE(DiffLayout);
std::string_view wire_name(DiffLayout v);

// codebase-graph.json "mode" (default treemap) and "paint" (default changes).
enum class GraphMode { Treemap, Dependencies, Architecture };
JSON_TYPE(GraphMode);
std::string_view wire_name(GraphMode v);
enum class GraphPaint { Changes, Agents, Language, Imported };
JSON_TYPE(GraphPaint);
std::string_view wire_name(GraphPaint v);

// mode.json "mode". Default dev.
enum class AppMode { Dev, Studio };
JSON_TYPE(AppMode);
std::string_view wire_name(AppMode v);

// The scope of a settings page in the embedded navigation.
enum class SettingsScope { Workspace, Host, Computer };
JSON_TYPE(SettingsScope);
std::string_view wire_name(SettingsScope v);

}  // namespace api
