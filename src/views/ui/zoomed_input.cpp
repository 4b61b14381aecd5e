/*
 * Makes text inputs at the current zoom and resizes them when it changes. `zoomed_input` records a
 * weak handle with the unscaled sizes in one application-wide list, and `rezoom_inputs` walks that
 * list. Scaling starts from the 100 % sizes each time, so rounding cannot build up over several
 * zoom changes.
 */
#include "views/ui/zoomed_input.h"

#include <utility>
#include <vector>

#include "views/ui/common.h"

namespace ui {

namespace {

struct ZoomedInputs {
  std::vector<std::pair<gui::WeakEntity<kit::TextEditor>, InputSizes>> inputs;
};

std::optional<gui::Pixels> scaled(std::optional<float> v) {
  if (!v) return std::nullopt;
  return zpx(*v);
}

}  // namespace

gui::Entity<kit::TextEditor> zoomed_input(gui::App& cx, kit::EditorOptions options, InputSizes sizes) {
  options.font_size = scaled(sizes.font_size);
  options.line_height = scaled(sizes.line_height);
  options.height = scaled(sizes.height);
  auto editor = kit::TextEditor::make(cx, std::move(options));
  cx.update_global<ZoomedInputs>([&](ZoomedInputs& z, gui::App&) {
    // Entries of closed inputs are swept out whenever a new one is made, which keeps the list from
    // growing for good.
    std::erase_if(z.inputs, [](const auto& e) { return !e.first.upgrade(); });
    z.inputs.emplace_back(editor.downgrade(), sizes);
  });
  return editor;
}

void rezoom_inputs(gui::App& cx) {
  if (!cx.has_global<ZoomedInputs>()) return;
  // A copy: resizing an input may make another.
  auto inputs = cx.global<ZoomedInputs>().inputs;
  for (const auto& [weak, sizes] : inputs) {
    auto editor = weak.upgrade();
    if (!editor) continue;
    editor->update(cx, [&, &sizes = sizes](kit::TextEditor& e, gui::Context<kit::TextEditor>& c) {
      const auto font = scaled(sizes.font_size), line = scaled(sizes.line_height), height = scaled(sizes.height);
      // Font and line height are set together, so a change in either one passes both.
      if (e.options().font_size != font || e.options().line_height != line) e.set_text_size(font, line, c);
      if (e.options().height != height) e.set_height(height, c);
    });
  }
}

}  // namespace ui
