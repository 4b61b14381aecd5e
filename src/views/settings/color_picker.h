#pragma once
// A colour field for the custom theme card: a swatch that opens a grid of colours and a hex text
// field beside it. Picking a swatch, or pressing Enter in (or leaving) an edited field, reports
// the colour as text: "#rrggbb" for a swatch, the field's text as typed otherwise, which the
// owner reads and may refuse.
//
//   auto picker = ColorPicker::make(cx, "theme-color-0", 0x09090a);
//   cx.subscribe(picker, [](Page& p, auto&, const ColorPickerChange& e, auto& c) { p.take(e.text); });
#include <string>
#include <vector>

#include "gui/app.h"
#include "gui/element.h"
#include "theme/palette.h"

namespace kit {
class TextEditor;
}

namespace app_settings {

struct ColorPickerChange {
  std::string text;
};

class ColorPicker {
 public:
  using Event = ColorPickerChange;

  // `id` names the picker's elements: "{id}-swatch", "{id}-field", the grid's "{id}-pick-rrggbb".
  static gui::Entity<ColorPicker> make(gui::App& cx, std::string id, theme::ColorValue value);
  ColorPicker(std::string id, theme::ColorValue value) : id_(std::move(id)), value_(value) {}

  // Shows `value` in the swatch and the field; reports nothing.
  void set_value(theme::ColorValue value, gui::Context<ColorPicker>& cx);
  theme::ColorValue value() const { return value_; }
  const gui::Entity<kit::TextEditor>& field() const { return field_; }

  gui::AnyElement render(gui::Window& window, gui::Context<ColorPicker>& cx);

 private:
  void commit_field(gui::Context<ColorPicker>& cx);

  std::string id_;
  theme::ColorValue value_;
  gui::Entity<kit::TextEditor> field_;
  std::vector<gui::Subscription> subscriptions_;
  bool edited_ = false;   // the field holds the user's typing, not the value set last
  bool filling_ = false;  // set_value is writing the field
};

// The swatches of the grid, row by row: twelve hues at five lightnesses, then twelve greys.
const std::vector<theme::ColorValue>& color_picker_swatches();

}  // namespace app_settings
