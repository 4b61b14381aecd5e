#pragma once
// Text inputs whose own sizes follow the interface zoom after they are made. The kit takes a
// caller's sizes as given, so an input made at one zoom would keep them at the next.
#include <optional>

#include "kit/text_editor.h"

namespace ui {

// Sizes at 100 % zoom; unset ones are the kit's presets, which follow the zoom by themselves.
struct InputSizes {
  std::optional<float> font_size = std::nullopt, line_height = std::nullopt, height = std::nullopt;
};

// An input with `sizes` scaled by the current zoom, kept scaled by `rezoom_inputs`.
gui::Entity<kit::TextEditor> zoomed_input(gui::App& cx, kit::EditorOptions options, InputSizes sizes);
// Puts every live zoomed input at the current zoom (the zoom's one setter calls it).
void rezoom_inputs(gui::App& cx);

}  // namespace ui
