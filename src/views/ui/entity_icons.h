#pragma once
// Entity icons (workspaces, groups, spaces, branches, hosts, terminals) from the hub's appearance,
// and file-type icons.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "api/records/icon.h"
#include "gui/window.h"

namespace entity_icon {

enum class EntityIconKind : uint8_t { Folder = 0, Space = 1, Branch = 2, Workspace = 3, Host = 4, Brain = 5, Terminal = 6 };

struct EntityIcon {
  api::IconAppearance appearance;
  std::string name;
  std::shared_ptr<const gui::RenderImage> image;  // loaded by the caller for image icons
  EntityIconKind kind = EntityIconKind::Folder;
};

// The icon at `size` by `size` (already scaled).
gui::AnyElement icon_element(const EntityIcon& icon, float size);
// "#3b82f6", "3B82F6", "##3b82f6": six hexadecimal digits after any leading "#".
std::optional<gui::Hsla> parse_color(std::string_view text);

}  // namespace entity_icon

namespace ui {

// The file-type icon of a name at `size`, in the kind's light or dark colour.
gui::Svg file_icon(std::string_view name, float size);

}  // namespace ui
