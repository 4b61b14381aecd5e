#pragma once
// Icons by name: the program owns the icon catalogue and hands the kit a resolver from a
// catalogue name ("open", "pull-request") to an SVG asset path. Wherever the kit takes an icon
// (menu rows, buttons) it accepts either a name or an asset path.
//
//   kit::init(app, assets, [](std::string_view name) { return catalog.asset_path(name); });
//   kit::MenuItem::action("open", "Open", f).with_icon("open")
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "gui/app.h"
#include "gui/shared_string.h"

namespace kit {

// Name -> asset path; nothing for a name the catalogue does not know.
using IconResolver = std::function<std::optional<std::string>(std::string_view name)>;

void set_icon_resolver(gui::App& cx, IconResolver resolve);

// True for what is already an asset path: it has a folder or ends in ".svg".
bool is_icon_path(std::string_view icon);

// The asset path to draw for `icon`: a path as it stands, a name through the resolver; nothing
// when the name is unknown or no resolver is installed.
std::optional<gui::SharedString> icon_path(const gui::App& cx, const gui::SharedString& icon);

}  // namespace kit
