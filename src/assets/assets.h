#pragma once
// The program's images, compiled into the executable: file-type icons, interface icons, tool
// logos, the brand drawings, the icon glyphs, and the interface fonts. Paths the program does not
// know go on to the component kit's own assets.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gui/assets.h"
#include "gui/text.h"

namespace assets {

// The mark cut into its outline ("brand/mark-shape.svg") and its face ("brand/mark-face.svg").
struct MarkParts {
  std::string shape;
  std::string face;
};
// None when the mark lacks an opening svg tag, a path element or any rect element.
std::optional<MarkParts> split_mark(std::string_view mark);

// A glyph's inner markup inside a 24-pixel stroke-icon document.
std::string glyph_document(std::string_view inner);
// The document of the glyph `name`, from the icon glyph catalogue.
std::optional<std::string_view> glyph(std::string_view name);

// The bytes at `path` in lookup order: derived brand parts, glyphs, the embedded table, the
// brand files. None for any other path. The bytes live as long as the process.
std::optional<std::span<const std::uint8_t>> find(std::string_view path);
// The 136 paths of the embedded table, in order.
std::span<const std::string_view> table_paths();
// Inter Regular, Medium and SemiBold.
std::vector<std::span<const std::uint8_t>> interface_fonts();
// JetBrains Mono Regular and Bold.
std::vector<std::span<const std::uint8_t>> code_fonts();
// The family name the views ask for monospace text by.
inline constexpr std::string_view kCodeFontFamily = "JetBrainsMono Nerd Font";
// Registers the embedded fonts: the interface's under their own family, the code font also under
// `kCodeFontFamily`.
gui::Result<void> register_fonts(gui::TextSystem& text);

// The asset source installed in the application.
class EmbeddedAssets : public gui::AssetSource {
 public:
  explicit EmbeddedAssets(std::shared_ptr<const gui::AssetSource> fallback = nullptr) : fallback_(std::move(fallback)) {}

  std::optional<gui::Bytes> load(std::string_view path) const override;
  // The embedded table's paths under `prefix` in table order, then the fallback's listing.
  std::vector<std::string> list(std::string_view prefix) const override;

 private:
  std::shared_ptr<const gui::AssetSource> fallback_;
  // The framework takes shared byte vectors: each asset is copied once, on its first load.
  mutable std::mutex lock_;
  mutable std::map<std::string, gui::Bytes, std::less<>> shared_;
};

}  // namespace assets
