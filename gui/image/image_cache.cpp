/*
 * Looks decoded images up by string key and decodes on a miss, and supplies the encoded bytes from
 * memory or from a folder. get_asset and get_bytes only build a key and a loader; get does the
 * lookup, the decoding and the storing. lru_ owns the entries and index_ points into it, so both
 * change together with used_ under mutex_. The asset sources have no lock of their own.
 */
#include "gui/image/image_cache.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "gui/image/image_decoder.h"

namespace gui {

ImageResult ImageCache::get(const std::string& key, const std::function<std::optional<Bytes>()>& load) {
  {
    std::lock_guard lock(mutex_);
    if (auto it = index_.find(key); it != index_.end()) {
      // splice relinks the node without copying it, so the iterator kept in index_ stays valid.
      lru_.splice(lru_.begin(), lru_, it->second);
      return it->second->image;
    }
  }
  // Decode outside the lock: other threads keep using the cache meanwhile.
  std::optional<Bytes> bytes = load();
  // A missing asset and a null buffer both become a failure, which is stored like an image and
  // returned until the entry is evicted or removed.
  ImageResult image = bytes && *bytes ? decode_image(**bytes) : ImageResult(fail("no such image: " + key));
  std::lock_guard lock(mutex_);
  if (auto it = index_.find(key); it != index_.end()) return it->second->image;  // decoded twice; keep the first
  // A failure counts as 0 bytes, so it never pushes the cache over its budget.
  std::size_t size = image ? (*image)->rgba.size() : 0;
  lru_.push_front({key, image, size});
  index_[key] = lru_.begin();
  used_ += size;
  evict_locked();
  return image;
}

ImageResult ImageCache::get_asset(const AssetSource& assets, std::string_view path) {
  // The loader runs inside get, before it returns, so capturing by reference is enough.
  return get("asset:" + std::string(path), [&] { return assets.load(path); });
}

ImageResult ImageCache::get_bytes(const Bytes& bytes) {
  if (!bytes) return fail("no image data");
  std::string_view view(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  // Equal contents in different buffers share one entry. The hash runs over all the bytes on each
  // call, hits included.
  std::string key = "bytes:" + std::to_string(std::hash<std::string_view>{}(view)) + ":" + std::to_string(bytes->size());
  return get(key, [&] { return std::optional<Bytes>(bytes); });
}

// The caller holds mutex_. The newest entry stays even when it alone exceeds the budget: with a
// budget of 100, entries of 60 and then 70 make 130, so the older goes and 70 remains, while a
// single 150 is kept.
void ImageCache::evict_locked() {
  while (used_ > budget_ && lru_.size() > 1) {
    Entry& last = lru_.back();
    used_ -= last.bytes;
    // last refers to the list node, so its key must be used before pop_back destroys it.
    index_.erase(last.key);
    lru_.pop_back();
  }
}

void ImageCache::remove(const std::string& key) {
  std::lock_guard lock(mutex_);
  if (auto it = index_.find(key); it != index_.end()) {
    used_ -= it->second->bytes;
    // The list node goes first, since its iterator is read from the index entry erased next.
    lru_.erase(it->second);
    index_.erase(it);
  }
}

// Images already handed out live on through their shared pointers. A decode under way in get still
// stores its result afterwards.
void ImageCache::clear() {
  std::lock_guard lock(mutex_);
  lru_.clear();
  index_.clear();
  used_ = 0;
}

std::size_t ImageCache::size_bytes() const {
  std::lock_guard lock(mutex_);
  return used_;
}

std::size_t ImageCache::entry_count() const {
  std::lock_guard lock(mutex_);
  return lru_.size();
}

void MemoryAssetSource::insert(std::string path, Bytes bytes) { files_[std::move(path)] = std::move(bytes); }

std::optional<Bytes> MemoryAssetSource::load(std::string_view path) const {
  if (auto it = files_.find(std::string(path)); it != files_.end()) return it->second;
  return std::nullopt;
}

std::vector<std::string> MemoryAssetSource::list(std::string_view prefix) const {
  std::vector<std::string> out;
  // rfind with position 0 is a starts-with test; an empty prefix matches every path. The map has
  // no order, hence the sort.
  for (const auto& [path, bytes] : files_)
    if (path.rfind(prefix, 0) == 0) out.push_back(path);
  std::sort(out.begin(), out.end());
  return out;
}

namespace {
// The relative path inside the root, or none when it would leave it.
std::optional<std::filesystem::path> inside(std::string_view path) {
  // Works on the text alone: "icons/../a.svg" becomes "a.svg" and passes, while "../a.svg" keeps
  // its ".." and is refused below.
  std::filesystem::path p = std::filesystem::path(std::string(path)).lexically_normal();
  if (p.empty() || p.is_absolute() || p.has_root_name()) return std::nullopt;
  for (const auto& part : p)
    if (part == "..") return std::nullopt;
  return p;
}
}  // namespace

std::optional<Bytes> DirectoryAssetSource::load(std::string_view path) const {
  auto rel = inside(path);
  if (!rel) return std::nullopt;
  std::error_code ec;
  std::filesystem::path full = std::filesystem::path(root_) / *rel;
  if (!std::filesystem::is_regular_file(full, ec)) return std::nullopt;
  std::ifstream in(full, std::ios::binary);
  if (!in) return std::nullopt;
  auto bytes = std::make_shared<std::vector<uint8_t>>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return Bytes(std::move(bytes));
}

std::vector<std::string> DirectoryAssetSource::list(std::string_view prefix) const {
  std::vector<std::string> out;
  std::error_code ec;
  // The error_code forms do not throw: a missing root gives an empty list, and an error while
  // advancing ends the walk with what was found so far.
  for (auto it = std::filesystem::recursive_directory_iterator(root_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    // generic_string writes "/" between the parts. The prefix is compared as text, so "icons/a"
    // matches "icons/arrow.svg".
    std::string rel = std::filesystem::relative(it->path(), root_, ec).generic_string();
    if (rel.rfind(prefix, 0) == 0) out.push_back(rel);
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace gui
