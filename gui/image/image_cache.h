#pragma once
// Decoded images kept by what they came from (an asset path, a file, a URL, a hash of bytes), up to
// a budget of decoded bytes; the least recently used go first. Failures are remembered too, so a
// broken image is not decoded again on every frame. Safe to use from any thread.
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "gui/assets.h"
#include "gui/result.h"
#include "gui/scene.h"

namespace gui {

using ImageResult = Result<std::shared_ptr<const RenderImage>>;

class ImageCache {
 public:
  explicit ImageCache(std::size_t budget_bytes = 256u << 20) : budget_(budget_bytes) {}

  // The image for `key`, decoding `load()`'s bytes on a miss.
  ImageResult get(const std::string& key, const std::function<std::optional<Bytes>()>& load);
  // An asset of the source, by path ("asset:" keys).
  ImageResult get_asset(const AssetSource& assets, std::string_view path);
  // Bytes held in memory, keyed by their content.
  ImageResult get_bytes(const Bytes& bytes);

  void remove(const std::string& key);
  void clear();
  std::size_t size_bytes() const;
  std::size_t entry_count() const;

 private:
  struct Entry {
    std::string key;
    ImageResult image;
    std::size_t bytes = 0;
  };
  void evict_locked();
  std::size_t budget_;
  mutable std::mutex mutex_;
  std::list<Entry> lru_;  // most recent first
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
  std::size_t used_ = 0;
};

// An asset source over files held in memory (embedded data), by path.
class MemoryAssetSource : public AssetSource {
 public:
  void insert(std::string path, Bytes bytes);
  std::optional<Bytes> load(std::string_view path) const override;
  std::vector<std::string> list(std::string_view prefix) const override;

 private:
  std::unordered_map<std::string, Bytes> files_;
};

// An asset source over a folder: paths are relative to it; paths that would leave it ("..",
// absolute paths) find nothing.
class DirectoryAssetSource : public AssetSource {
 public:
  explicit DirectoryAssetSource(std::string root) : root_(std::move(root)) {}
  std::optional<Bytes> load(std::string_view path) const override;
  std::vector<std::string> list(std::string_view prefix) const override;

 private:
  std::string root_;
};

}  // namespace gui
