#pragma once
// The kit as a whole: one call sets it up for an app (actions and keys of every component, the
// default theme, the kit's own icons behind the program's assets).
//
//   kit::init(app, program_assets);
//   app.open_window(options, [&](gui::Window&, gui::App& cx) { return gui::AnyView(kit::Root::make(cx, view)); });
#include <memory>

#include "gui/app.h"
#include "gui/assets.h"
#include "kit/controls.h"
#include "kit/icons.h"
#include "kit/menu.h"
#include "kit/popover.h"
#include "kit/root.h"
#include "kit/scrollbar.h"
#include "kit/text_editor.h"
#include "kit/theme.h"

namespace kit {

// The kit's icons ("kit/icons/check.svg", "kit/icons/chevron-down.svg", ...), asked for only
// when the program's own source has no asset at the path.
class KitAssets : public gui::AssetSource {
 public:
  explicit KitAssets(std::shared_ptr<gui::AssetSource> program) : program_(std::move(program)) {}
  std::optional<gui::Bytes> load(std::string_view path) const override;
  std::vector<std::string> list(std::string_view prefix) const override;

 private:
  std::shared_ptr<gui::AssetSource> program_;
};

// Registers the kit's actions and key bindings, sets the default theme when none is set, and
// installs the program's assets (may be null) with the kit's behind them as the app's source.
// `icons` resolves the catalogue icon names that menu rows and buttons may give.
void init(gui::App& cx, std::shared_ptr<gui::AssetSource> program_assets = nullptr, IconResolver icons = nullptr);

}  // namespace kit
