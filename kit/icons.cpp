#include "kit/icons.h"

namespace kit {
namespace {
struct IconRegistry {
  IconResolver resolve;
};
}  // namespace

void set_icon_resolver(gui::App& cx, IconResolver resolve) { cx.set_global(IconRegistry{std::move(resolve)}); }

bool is_icon_path(std::string_view icon) {
  return icon.find('/') != std::string_view::npos || (icon.size() >= 4 && icon.substr(icon.size() - 4) == ".svg");
}

std::optional<gui::SharedString> icon_path(const gui::App& cx, const gui::SharedString& icon) {
  if (icon.empty()) return std::nullopt;
  if (is_icon_path(icon.view())) return icon;
  if (!cx.has_global<IconRegistry>()) return std::nullopt;
  const auto& resolve = cx.global<IconRegistry>().resolve;
  if (!resolve) return std::nullopt;
  auto path = resolve(icon.view());
  if (!path || path->empty()) return std::nullopt;
  return gui::SharedString(std::move(*path));
}

}  // namespace kit
