/*
 * Turns a click in a colour grid or typing in a text field into one kind of event. A grid click
 * goes through set_value, which fills the field silently, and then emits the change itself. Typing
 * just marks the field as edited, and Enter or loss of focus commits it. The flags edited_ and
 * filling_ tell the user's typing from text the picker wrote, so an owner can set a colour without
 * hearing it back.
 */
#include "views/settings/color_picker.h"

#include <cmath>

#include "gui/window.h"
#include "kit/popover.h"
#include "kit/text_editor.h"
#include "base/unicode_text.h"
#include "views/ui/common.h"
#include "views/ui/zoomed_input.h"

namespace app_settings {

namespace {

// h is in degrees, s and l run from 0 to 1; the offsets 0, 8 and 4 select red, green and blue. For
// h = 0, s = 0.75, l = 0.55, a is 0.3375: red is 0.8875, or 226, the others 0.2125, or 54, giving
// 0xe23636.
theme::ColorValue hsl(float h, float s, float l) {
  auto f = [&](float n) {
    float k = std::fmod(n + h / 30.0f, 12.0f);
    float a = s * std::min(l, 1 - l);
    float v = l - a * std::max(-1.0f, std::min({k - 3, 9 - k, 1.0f}));
    return static_cast<theme::ColorValue>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
  };
  return f(0) << 16 | f(8) << 8 | f(4);
}

}  // namespace

// Built on the first call, then shared by all pickers. The 60 colours and 12 greys fill six rows
// of twelve, the width render cuts the list by.
const std::vector<theme::ColorValue>& color_picker_swatches() {
  static const std::vector<theme::ColorValue> swatches = [] {
    std::vector<theme::ColorValue> out;
    for (float l : {0.85f, 0.7f, 0.55f, 0.4f, 0.25f})
      for (int i = 0; i < 12; ++i) out.push_back(hsl(static_cast<float>(i) * 30.0f, 0.75f, l));
    for (int i = 0; i < 12; ++i) {
      // i = 0 gives black, i = 1 gives 23.18, so 0x171717, and i = 11 gives white.
      auto g = static_cast<theme::ColorValue>(std::lround(255.0 * i / 11.0));
      out.push_back(g << 16 | g << 8 | g);
    }
    return out;
  }();
  return swatches;
}

gui::Entity<ColorPicker> ColorPicker::make(gui::App& cx, std::string id, theme::ColorValue value) {
  auto picker = cx.new_entity<ColorPicker>([&](gui::Context<ColorPicker>& c) {
    ColorPicker p(std::move(id), value);
    kit::EditorOptions o = kit::EditorOptions::input();
    o.frameless = true;
    p.field_ = ui::zoomed_input(c.app(), std::move(o), {.font_size = 12});
    return p;
  });
  // The field must exist by now: set_value writes into it and the subscription listens to it.
  picker.update(cx, [](ColorPicker& p, gui::Context<ColorPicker>& c) {
    p.set_value(p.value_, c);
    p.subscriptions_.push_back(c.subscribe(p.field_, [](ColorPicker& me, gui::Entity<kit::TextEditor>&, const kit::EditorEvent& e,
                                                        gui::Context<ColorPicker>& pc) {
      using K = kit::EditorEvent::Kind;
      if (e.kind == K::Change) {
        if (!me.filling_) me.edited_ = true;
      } else if (e.kind == K::Enter || e.kind == K::Blur) {
        me.commit_field(pc);
      }
    }));
  });
  return picker;
}

// Clearing edited_ also drops typing not yet committed, so a later blur does not report it over
// the new value.
void ColorPicker::set_value(theme::ColorValue value, gui::Context<ColorPicker>& cx) {
  value_ = value;
  filling_ = true;
  field_.update(cx, [&](kit::TextEditor& e, gui::Context<kit::TextEditor>& c) { e.set_text(theme::color_text(value), c); });
  filling_ = false;
  edited_ = false;
  cx.notify();
}

void ColorPicker::commit_field(gui::Context<ColorPicker>& cx) {
  // Leaving a field the user did not type in reports nothing.
  if (!edited_) return;
  // Cleared before the event goes out, so Enter followed by a blur reports once.
  edited_ = false;
  std::string text(unicode_text::trim(field_.read(cx).text()));
  // The swatch follows the first seven characters if they parse, else it keeps its colour. The
  // event carries the whole trimmed text either way: "#5e6ad280" shows 5e6ad2 but is reported with
  // its 80.
  if (auto v = theme::parse_color(text.substr(0, 7))) value_ = *v;
  cx.emit(ColorPickerChange{std::move(text)});
  cx.notify();
}

gui::AnyElement ColorPicker::render(gui::Window&, gui::Context<ColorPicker>& cx) {
  const auto& p = ui::pal();
  auto weak = cx.weak_entity();
  const std::string swatch_id = id_ + "-swatch";
  auto swatch = gui::div()
                    .id(gui::SharedString(swatch_id))
                    .w(ui::zpx(24))
                    .h(ui::zpx(24))
                    .flex_none()
                    .rounded(ui::zpx(6))
                    .border_1()
                    .border_color(p.line)
                    .bg(theme::to_hsla(value_))
                    .cursor_pointer();
  std::string id = id_;
  // The popover calls this after render has returned, so it captures copies of the ids and a weak
  // handle instead of this.
  auto grid = [weak, id, swatch_id](gui::Window&, gui::App&) {
    auto col = gui::div().id(gui::SharedString(id + "-grid")).flex().flex_col().gap(ui::zpx(4)).p(ui::zpx(8));
    const auto& all = color_picker_swatches();
    for (std::size_t row = 0; row * 12 < all.size(); ++row) {
      auto line = gui::div().flex().flex_row().gap(ui::zpx(4));
      for (std::size_t i = row * 12; i < std::min(all.size(), row * 12 + 12); ++i) {
        const theme::ColorValue v = all[i];
        std::string text = theme::color_text(v);
        // The id drops the "#": the second grey of "theme-color-0" is "theme-color-0-pick-171717".
        line.child(gui::div()
                       .id(gui::SharedString(id + "-pick-" + text.substr(1)))
                       .w(ui::zpx(18))
                       .h(ui::zpx(18))
                       .rounded(ui::zpx(4))
                       .bg(theme::to_hsla(v))
                       .cursor_pointer()
                       .hover([](gui::StyleRefinement& s) { s.border_1().border_color(ui::pal().fg); })
                       .on_click([weak, v, text, swatch_id](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                         weak.update(app, [&](ColorPicker& me, gui::Context<ColorPicker>& c) {
                           me.set_value(v, c);
                           c.emit(ColorPickerChange{text});
                         });
                         // Must be the id given to popover_trigger below, or the grid would stay
                         // open after a pick.
                         kit::close_popover(gui::SharedString(swatch_id), app);
                       }));
      }
      col.child(std::move(line));
    }
    return gui::AnyElement(std::move(col));
  };
  auto field = gui::div()
                   .id(gui::SharedString(id_ + "-field"))
                   .flex_1()
                   .min_w(gui::px(0))
                   .h(ui::zpx(28))
                   .flex()
                   .items_center()
                   .px_(ui::zpx(8))
                   .rounded(ui::zpx(6))
                   .border_1()
                   .border_color(p.line)
                   .bg(p.panel)
                   .font_family("monospace")
                   .child(gui::div().flex_1().min_w(gui::px(0)).child(gui::AnyView(field_)));
  return gui::div()
      .id(gui::SharedString(id_))
      .w(ui::zpx(160))
      .flex()
      .flex_row()
      .items_center()
      .gap(ui::zpx(8))
      .child(kit::popover_trigger(cx.app(), gui::SharedString(swatch_id), std::move(swatch), grid))
      .child(std::move(field));
}

}  // namespace app_settings
