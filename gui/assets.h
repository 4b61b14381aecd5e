#pragma once
// Where SVG icons, images and fonts named by path come from; the program installs its own.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gui {

using Bytes = std::shared_ptr<const std::vector<uint8_t>>;

class AssetSource {
 public:
  virtual ~AssetSource() = default;
  // The bytes at `path`; none when there is no such asset.
  virtual std::optional<Bytes> load(std::string_view path) const = 0;
  // Paths under `prefix`, sorted.
  virtual std::vector<std::string> list(std::string_view prefix) const = 0;
};

}  // namespace gui
