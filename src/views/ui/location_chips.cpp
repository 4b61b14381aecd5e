/*
 * Builds the small icon-and-text elements that show an agent's workspace, space and branch. Each
 * chip first settles what it can show, then puts an icon before a label that is cut when space
 * runs short. Pictures arrive as raw bytes and go through decoded_picture, whose cache spares
 * later redraws the decoding; workspace and space icons both rely on it. Icon sizes are multiplied
 * by zoom() here, while text_size goes straight to px(), so callers pass it already scaled.
 */
#include "views/ui/location_chips.h"

#include "views/ui/tooltips.h"

#include <span>
#include <unordered_map>

#include "gui/image/image_decoder.h"
#include "state/lookups.h"
#include "views/sidebar/app_tables.h"
#include "views/sidebar/state.h"
#include "views/ui/common.h"
#include "views/ui/entity_icons.h"
#include "views/ui/icons.h"

namespace ui {

// The cache key is a hash of the bytes, not the address of the image, so two rows with equal bytes
// share one decoded picture. The map is thread_local: it needs no lock, and each thread decodes
// for itself.
std::shared_ptr<const gui::RenderImage> decoded_picture(const api::Image* picture) {
  if (!picture) return nullptr;
  thread_local std::unordered_map<std::size_t, std::shared_ptr<const gui::RenderImage>> decoded;
  const std::string& bytes = picture->bytes;
  std::size_t key = std::hash<std::string>{}(bytes);
  if (auto it = decoded.find(key); it != decoded.end()) return it->second;
  auto span = std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  auto image = gui::decode_image(span);
  // A failed decode is stored as null too, so bytes that do not decode are tried once per thread,
  // not on every redraw.
  std::shared_ptr<const gui::RenderImage> out = image ? *image : nullptr;
  decoded.emplace(key, out);
  return out;
}

namespace {

using gui::px;

entity_icon::EntityIconKind icon_kind(api::SpaceKind kind) {
  switch (kind) {
    case api::SpaceKind::Brain: return entity_icon::EntityIconKind::Brain;
    case api::SpaceKind::Worktree: return entity_icon::EntityIconKind::Branch;
    default: return entity_icon::EntityIconKind::Space;
  }
}

// The order of the checks decides: the brain kind first, whatever picture came; then a cached icon
// that has an appearance; then the branch glyph for a worktree; then the picture; last the space
// glyph. A worktree with a picture but no cached appearance therefore shows the branch glyph.
gui::AnyElement place_icon(const api::SpaceSummary& root, const api::Image* picture, float size) {
  const auto& p = pal();
  if (root.kind == api::SpaceKind::Brain) return gui::AnyElement(icon("brain", p.fg_subtle, size));
  if (auto cached = entity_icon::cached_icon(root.id); cached && cached->appearance) {
    entity_icon::EntityIcon e;
    e.appearance = *cached->appearance;
    e.name = root.name;
    e.kind = icon_kind(root.kind);
    e.image = decoded_picture(picture);
    return entity_icon::icon_element(e, size);
  }
  if (root.kind == api::SpaceKind::Worktree) return gui::AnyElement(icon("branch", p.fg_subtle, size));
  auto image = decoded_picture(picture);
  if (!image) return gui::AnyElement(icon("space", p.fg_subtle, size));
  return gui::AnyElement(gui::img(std::move(image)).size(px(size)).flex_none().rounded(zpx(3)));
}

}  // namespace

entity_icon::EntityIcon workspace_icon(const sidebar::WorkspaceEntry& w) {
  entity_icon::EntityIcon e;
  if (w.appearance) e.appearance = *w.appearance;
  e.name = w.name;
  e.kind = entity_icon::EntityIconKind::Workspace;
  e.image = decoded_picture(w.row.get());
  return e;
}

gui::AnyElement workspace_chip(const sidebar::WorkspaceEntry& w, float text_size) {
  if (!w.known) return gui::AnyElement(gui::div());
  entity_icon::EntityIcon e = workspace_icon(w);
  return gui::AnyElement(gui::div()
                             .id(gui::SharedString("workspace-" + w.id))
                             .flex()
                             .items_center()
                             .gap(zpx(4))
                             .min_w(px(0))
                             .child(entity_icon::icon_element(e, 14 * zoom()))
                             .child(gui::div().min_w(px(0)).truncate().text_size(px(text_size)).child(w.name)));
}

gui::AnyElement place_chip(std::string_view id_base, const std::optional<Place>& place, const api::Image* picture,
                           float text_size, bool with_tooltip) {
  const auto& p = pal();
  const float icon_size = 14 * zoom();
  auto chip = gui::div().id(gui::SharedString("space-" + std::string(id_base))).flex().items_center().gap(zpx(6)).overflow_hidden();
  // Past this check root can be dereferenced; space may still be null, and the tooltip then falls
  // back to root.
  if (!place || !place->root) {
    return gui::AnyElement(chip.child(icon("space", p.fg_faint, icon_size))
                               .child(gui::div().truncate().text_size(px(text_size)).text_color(p.fg_faint).child("Removed space")));
  }
  const api::SpaceSummary& root = *place->root;
  std::string label = root.kind == api::SpaceKind::Brain ? std::string("Documents") : root.name;
  if (with_tooltip && !label.empty()) {
    // The label names the root, but the path is the space's own: a worktree at /w/fix under the
    // root "shop" gets a tooltip with "shop" and /w/fix.
    const api::SpaceSummary& space = place->space ? *place->space : root;
    chip.tooltip(place_hint(gui::SharedString(label), gui::SharedString(space.path)));
  }
  chip.child(place_icon(root, picture, icon_size));
  // The label is moved away here, so the tooltip, which reads it, has to be set before.
  chip.child(gui::div().min_w(px(0)).truncate().text_size(px(text_size)).text_color(p.fg_subtle).child(std::move(label)));
  return gui::AnyElement(std::move(chip));
}

}  // namespace ui

namespace listing {

gui::AnyElement branch_chip(std::string_view id_base, const std::optional<ui::Place>& place, float text_size,
                            bool with_tooltip) {
  // The root is required although only the branch is drawn: the tooltip below reads the root's
  // path when the place has no space.
  if (!place || !place->root || !place->branch) return gui::AnyElement(gui::div());
  const auto& p = ui::pal();
  auto chip = gui::div().id(gui::SharedString("branch-" + std::string(id_base))).flex().items_center().gap(ui::zpx(6))
                  .min_w(gui::px(0)).overflow_hidden();
  if (with_tooltip) {
    const api::SpaceSummary& space = place->space ? *place->space : *place->root;
    chip.tooltip(ui::place_hint(gui::SharedString(*place->branch), gui::SharedString(space.path)));
  }
  chip.child(ui::icon("branch", p.fg_subtle, 12 * ui::zoom()));
  chip.child(gui::div().min_w(gui::px(0)).truncate().text_size(gui::px(text_size)).text_color(p.fg_subtle).child(*place->branch));
  return gui::AnyElement(std::move(chip));
}

}  // namespace listing
