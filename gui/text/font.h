#pragma once
// Font descriptions and ids shared by the text system, the line layouts and the renderer.
#include <cstdint>
#include <functional>
#include <string>

namespace gui {

enum class FontStyle : uint8_t { Normal, Italic };

// Font weights on the usual 100..900 scale.
namespace font_weight {
inline constexpr float Thin = 100, Light = 300, Normal = 400, Medium = 500, Semibold = 600, Bold = 700,
                       Black = 900;
}

// What a run of text asks for. The text system resolves it to a concrete face (a FontId).
struct Font {
  std::string family;
  float weight = font_weight::Normal;
  FontStyle style = FontStyle::Normal;

  bool operator==(const Font&) const = default;
};

// A face known to the text system. Ids are dense and stable for the life of the text system.
struct FontId {
  uint32_t value = 0;
  bool operator==(const FontId&) const = default;
  auto operator<=>(const FontId&) const = default;
};

// Vertical metrics of a face at one size, in pixels; descent is positive below the baseline.
struct FontMetrics {
  float ascent = 0;
  float descent = 0;
  float line_gap = 0;
  float underline_position = 0;   // below the baseline, positive downwards
  float underline_thickness = 0;
  float strikeout_position = 0;   // above the baseline, positive upwards
  float strikeout_thickness = 0;
};

inline size_t hash_combine(size_t seed, size_t v) { return seed ^ (v + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2)); }

}  // namespace gui

template <>
struct std::hash<gui::Font> {
  size_t operator()(const gui::Font& f) const noexcept {
    size_t h = std::hash<std::string>{}(f.family);
    h = gui::hash_combine(h, std::hash<float>{}(f.weight));
    return gui::hash_combine(h, static_cast<size_t>(f.style));
  }
};
