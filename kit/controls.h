#pragma once
// Buttons, switch, checkbox, slider and tooltips: stateless builders styled by the kit theme.
// Their state lives with the caller, which passes the value in and hears changes.
//
//   kit::Button("save", "Save").variant(kit::ButtonVariant::Primary).loading(busy)
//       .on_click([](const gui::ClickEvent&, gui::Window&, gui::App&) {...}).build(cx)
#include <functional>
#include <optional>

#include "gui/window.h"

namespace kit {

// Default: a filled, bordered button; Ghost: no fill or border, the default's fill on hover.
enum class ButtonVariant : uint8_t { Ghost, Primary, Danger, Outlined, Default };
enum class ButtonSize : uint8_t { Small, Medium, Large };

class Button {
 public:
  Button(gui::SharedString id, gui::SharedString label = {}) : id_(std::move(id)), label_(std::move(label)) {}
  Button& variant(ButtonVariant v) { variant_ = v; return *this; }
  Button& size(ButtonSize s) { size_ = s; return *this; }
  // An SVG icon before the label: an asset path or a catalogue icon name (kit/icons.h).
  Button& icon(gui::SharedString path) { icon_ = std::move(path); return *this; }
  // Shows a spinning mark and takes no clicks while set.
  Button& loading(bool l = true) { loading_ = l; return *this; }
  Button& disabled(bool d = true) { disabled_ = d; return *this; }
  Button& tooltip(gui::SharedString t) { tooltip_ = std::move(t); return *this; }
  // The label's (and icon's) colour in place of the variant's.
  Button& text_color(gui::Hsla c) { text_color_ = c; return *this; }
  // An element after the label (a key cap), built with the button.
  Button& trailing(std::function<gui::AnyElement(gui::App&)> f) { trailing_ = std::move(f); return *this; }
  Button& on_click(std::function<void(const gui::ClickEvent&, gui::Window&, gui::App&)> f) { click_ = std::move(f); return *this; }
  gui::AnyElement build(gui::App& cx) const;

 private:
  gui::SharedString id_, label_;
  std::optional<gui::SharedString> icon_, tooltip_;
  std::optional<gui::Hsla> text_color_;
  std::function<gui::AnyElement(gui::App&)> trailing_;
  ButtonVariant variant_ = ButtonVariant::Ghost;
  ButtonSize size_ = ButtonSize::Medium;
  bool loading_ = false, disabled_ = false;
  std::function<void(const gui::ClickEvent&, gui::Window&, gui::App&)> click_;
};

using ToggleFn = std::function<void(bool, gui::Window&, gui::App&)>;
// A switch and a checkbox: a click (or Enter on focus) reports the flipped value.
gui::AnyElement switch_toggle(gui::App& cx, gui::SharedString id, bool on, ToggleFn on_change, bool disabled = false);
gui::AnyElement checkbox(gui::App& cx, gui::SharedString id, bool checked, gui::SharedString label, ToggleFn on_change,
                         bool disabled = false);

// A horizontal slider over [min, max] in steps. A press on the track and every move of the held
// pointer (over the window, not only the track) report the value; letting go reports the final
// value once more with `done` set, for callers that store only where a change ends.
struct SliderOptions {
  float min = 0, max = 1, step = 0;  // step 0: continuous
  bool disabled = false;
};
struct SliderEvent {
  float value = 0;
  bool done = false;
};
gui::AnyElement slider(gui::App& cx, gui::SharedString id, float value, SliderOptions options,
                       std::function<void(const SliderEvent&, gui::Window&, gui::App&)> on_change);
// The value a slider shows at `x` within a track of `bounds`.
float slider_value_at(gui::Bounds<gui::Pixels> bounds, gui::Pixels x, const SliderOptions& o);

// A tooltip view in the theme's popover style, for `div().tooltip(kit::tooltip("Save"))`. It fades
// in (no fade under reduced motion or still frames).
std::function<gui::AnyView(gui::Window&, gui::App&)> tooltip(gui::SharedString text);
// Any content in the tooltip frame, with the same fade.
std::function<gui::AnyView(gui::Window&, gui::App&)> tooltip_with(std::function<gui::AnyElement(gui::Window&, gui::App&)> content);

// Still frames: the kit's running animations (the loading mark, fades) draw one fixed frame and
// ask for no more, so that a captured image is the same on every run.
void set_still_frames(gui::App& cx, bool still);
bool still_frames(const gui::App& cx);

}  // namespace kit
