#pragma once
// Fonts the text tests use: Debian's Inter, JetBrains Mono and Noto Color Emoji.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace gui::test {

inline const char* kInterRegular = "/usr/share/fonts/opentype/inter/Inter-Regular.otf";
inline const char* kInterMedium = "/usr/share/fonts/opentype/inter/Inter-Medium.otf";
inline const char* kInterBold = "/usr/share/fonts/opentype/inter/Inter-Bold.otf";
inline const char* kMonoRegular = "/usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-Regular.ttf";

inline std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace gui::test
