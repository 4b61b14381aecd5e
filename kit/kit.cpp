#include "kit/kit.h"

#include <algorithm>
#include <map>
#include <set>

namespace kit {
namespace {

const std::map<std::string, std::string, std::less<>>& icons() {
  static const std::map<std::string, std::string, std::less<>> m = {
      {"kit/icons/check.svg",
       R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path d="M3 8.5l3 3 7-7" fill="none" stroke="#000" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/></svg>)"},
      {"kit/icons/chevron-down.svg",
       R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path d="M4 6l4 4 4-4" fill="none" stroke="#000" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/></svg>)"},
      {"kit/icons/chevron-right.svg",
       R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path d="M6 4l4 4-4 4" fill="none" stroke="#000" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/></svg>)"},
      {"kit/icons/close.svg",
       R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><path d="M4 4l8 8M12 4l-8 8" fill="none" stroke="#000" stroke-width="1.6" stroke-linecap="round"/></svg>)"},
  };
  return m;
}

}  // namespace

std::optional<gui::Bytes> KitAssets::load(std::string_view path) const {
  if (program_)
    if (auto b = program_->load(path)) return b;
  auto& m = icons();
  auto it = m.find(path);
  if (it == m.end()) return std::nullopt;
  return std::make_shared<const std::vector<uint8_t>>(it->second.begin(), it->second.end());
}

std::vector<std::string> KitAssets::list(std::string_view prefix) const {
  std::set<std::string> out;
  if (program_)
    for (auto& p : program_->list(prefix)) out.insert(p);
  for (auto& [path, _] : icons())
    if (path.compare(0, prefix.size(), prefix) == 0) out.insert(path);
  return {out.begin(), out.end()};
}

void init(gui::App& cx, std::shared_ptr<gui::AssetSource> program_assets, IconResolver icons) {
  init_text_input(cx);
  init_menus(cx);
  init_dialogs(cx);
  (void)theme(cx);
  cx.set_asset_source(std::make_shared<KitAssets>(std::move(program_assets)));
  if (icons) set_icon_resolver(cx, std::move(icons));
}

}  // namespace kit
