/*
 * Builds the dark and light palettes and keeps the current one as an app-wide global. Readers go
 * through theme(), which installs the dark palette if none is set yet. set_theme() replaces it and
 * updates the framework's tooltip style along with it.
 */
#include "kit/theme.h"

#include "gui/element.h"

namespace kit {

Theme Theme::dark() {
  Theme t;
  t.mode = ThemeMode::Dark;
  t.background = gui::rgb(0x18181b);
  t.foreground = gui::rgb(0xfafafa);
  t.muted = gui::rgb(0x27272a);
  t.muted_foreground = gui::rgb(0xa1a1aa);
  t.border = gui::rgb(0x3f3f46);
  t.input = gui::rgb(0x71717a);  // 3.7:1 on the background
  t.ring = gui::rgb(0x3b82f6);
  t.primary = gui::rgb(0x3b82f6);
  t.primary_foreground = gui::rgb(0xffffff);
  t.danger = gui::rgb(0xdc2626);
  t.danger_foreground = gui::rgb(0xffffff);
  t.accent = gui::rgb(0x27272a);
  t.accent_foreground = gui::rgb(0xfafafa);
  t.popover = gui::rgb(0x1f1f23);
  t.popover_foreground = gui::rgb(0xfafafa);
  // The last byte is alpha: 0x66 is 102 of 255, so the primary blue covers at 40% and what lies
  // beneath shows through.
  t.selection = gui::rgba(0x3b82f666);
  t.caret = gui::rgb(0xfafafa);
  t.placeholder = gui::rgb(0x71717a);
  t.line_number = gui::rgb(0x52525b);
  t.line_number_active = gui::rgb(0xa1a1aa);
  t.scrollbar_thumb = gui::rgba(0xffffff40);
  return t;
}

Theme Theme::light() {
  Theme t;
  t.mode = ThemeMode::Light;
  t.background = gui::rgb(0xffffff);
  t.foreground = gui::rgb(0x09090b);
  t.muted = gui::rgb(0xf4f4f5);
  t.muted_foreground = gui::rgb(0x71717a);
  t.border = gui::rgb(0xe4e4e7);
  t.input = gui::rgb(0x8a8a93);  // 3.4:1 on the background
  t.ring = gui::rgb(0x2563eb);
  t.primary = gui::rgb(0x2563eb);
  t.primary_foreground = gui::rgb(0xffffff);
  t.danger = gui::rgb(0xdc2626);
  t.danger_foreground = gui::rgb(0xffffff);
  t.accent = gui::rgb(0xf4f4f5);
  t.accent_foreground = gui::rgb(0x09090b);
  t.popover = gui::rgb(0xffffff);
  t.popover_foreground = gui::rgb(0x09090b);
  // Alpha 0x40 is 64 of 255, about 25%, a fainter tint than the dark palette's 40%.
  t.selection = gui::rgba(0x2563eb40);
  t.caret = gui::rgb(0x09090b);
  t.placeholder = gui::rgb(0xa1a1aa);
  t.line_number = gui::rgb(0xa1a1aa);
  t.line_number_active = gui::rgb(0x52525b);
  t.scrollbar_thumb = gui::rgba(0x00000040);
  return t;
}

// Needs a mutable App because the first call may store the default; later calls only read it.
const Theme& theme(gui::App& cx) {
  if (!cx.has_global<Theme>()) cx.set_global(Theme::dark());
  return cx.global<Theme>();
}

void set_theme(gui::App& cx, Theme theme) {
  // The framework's plain tooltips take the look of the kit's own.
  cx.set_global(gui::TextTooltipStyle{theme.popover, theme.popover_foreground, theme.overlay_border()});
  // Moved last, since the tooltip style above still reads from the parameter.
  cx.set_global(std::move(theme));
}

}  // namespace kit
