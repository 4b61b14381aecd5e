/*
 * Keeps rendered icon masks in memory and converts them to and from the bytes of one file. The
 * constructor fills the map through parse; find and insert then use it under mutex_, both building
 * their keys with key(). To save, a caller passes the bytes of snapshot() to write(), which
 * touches no member and so does its disk work without the lock. snapshot and parse must agree on
 * the layout: the magic, then for each entry a key length, the key, a coverage length and the
 * coverage.
 */
#include "gui/image/icon_coverage_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace gui {
namespace {

// The format's name and version. A file that does not start with it is not read.
constexpr char kMagic[8] = {'C', 'X', 'I', 'C', 'O', 'V', '0', '1'};
// After the path and its NUL: width and height (16 bits each), quarter turns, the content hash.
constexpr std::size_t kKeyTail = 2 + 2 + 1 + 8;

// Least significant byte first whatever the machine's own order, so 300 is stored as 2C 01 00 00.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

bool get_u32(std::span<const std::uint8_t> in, std::size_t& at, std::uint32_t& v) {
  // Needs at <= in.size(), or the unsigned subtraction wraps. On failure both at and v stay as
  // they were.
  if (in.size() - at < 4) return false;
  v = 0;
  for (int i = 0; i < 4; ++i) v |= std::uint32_t(in[at + i]) << (8 * i);
  at += 4;
  return true;
}

// The pixel count a key names, or none when it is not a key of this format.
std::optional<std::size_t> key_pixels(std::string_view key) {
  // Must come before byte(), which counts back from the end. The shortest key accepted has an
  // empty path: the NUL and 13 tail bytes, 14 in all.
  if (key.size() < kKeyTail + 1 || key[key.size() - kKeyTail - 1] != '\0') return std::nullopt;
  auto byte = [&](std::size_t i) { return std::size_t(static_cast<std::uint8_t>(key[key.size() - kKeyTail + i])); };
  // A 24x16 icon has the bytes 18 00 10 00 here, which give 24 * 16 = 384 pixels.
  std::size_t w = byte(0) | byte(1) << 8, h = byte(2) | byte(3) << 8;
  return w * h;
}

}  // namespace

IconCoverageCache::IconCoverageCache(std::filesystem::path file) : file_(std::move(file)) {
  std::ifstream in(file_, std::ios::binary);
  if (!in) return;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // parse may have stored some entries before it met a bad one, so a failure empties the map
  // again.
  if (!parse(bytes, entries_)) {
    entries_.clear();
    return;
  }
  // Counted as insert counts, key plus coverage without the length prefixes. The budget is not
  // applied here: a larger file is kept whole, and insert then adds nothing.
  for (const auto& [k, v] : entries_) bytes_ += k.size() + v.size();
  had_entries_ = !entries_.empty();
}

std::uint64_t IconCoverageCache::content_hash(std::span<const std::uint8_t> svg) {
  // The hash is saved inside the file's keys, so other constants, or multiplying before the xor,
  // would make saved entries miss.
  std::uint64_t h = 1469598103934665603ull;
  for (std::uint8_t b : svg) {
    h ^= b;
    h *= 1099511628211ull;
  }
  return h;
}

std::string IconCoverageCache::key(std::string_view path, Size<int> size, std::uint8_t quarter_turns,
                                   std::uint64_t hash) {
  // The part after the path has a fixed length and key_pixels reads it from the end, so the path
  // can have any length.
  std::string k(path);
  k.push_back('\0');
  auto w = static_cast<std::uint16_t>(size.width), h = static_cast<std::uint16_t>(size.height);
  k.push_back(static_cast<char>(w & 0xff));
  k.push_back(static_cast<char>(w >> 8));
  k.push_back(static_cast<char>(h & 0xff));
  k.push_back(static_cast<char>(h >> 8));
  k.push_back(static_cast<char>(quarter_turns));
  for (int i = 0; i < 8; ++i) k.push_back(static_cast<char>(hash >> (8 * i)));
  return k;
}

std::optional<std::vector<std::uint8_t>> IconCoverageCache::find(std::string_view path, Size<int> size,
                                                                 std::uint8_t quarter_turns, std::uint64_t hash) const {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(key(path, size, quarter_turns, hash));
  if (it == entries_.end()) return std::nullopt;
  // Copied while the lock is held, so the caller's bytes do not depend on the map afterwards.
  return it->second;
}

void IconCoverageCache::insert(std::string_view path, Size<int> size, std::uint8_t quarter_turns, std::uint64_t hash,
                               std::vector<std::uint8_t> coverage) {
  if (size.width <= 0 || size.height <= 0 || size.width > 0xffff || size.height > 0xffff) return;
  // parse demands the same equality and rejects the whole file over one entry that breaks it.
  if (coverage.size() != std::size_t(size.width) * std::size_t(size.height)) return;
  std::string k = key(path, size, quarter_turns, hash);
  std::lock_guard lock(mutex_);
  // The first rendering of a key stays; a second one is dropped. Nothing is evicted to make room.
  if (entries_.contains(k) || bytes_ + k.size() + coverage.size() > kBudgetBytes) return;
  // Before the moves below, which leave the sizes of k and coverage unspecified.
  bytes_ += k.size() + coverage.size();
  entries_.emplace(std::move(k), std::move(coverage));
  dirty_ = true;
}

bool IconCoverageCache::dirty() const {
  std::lock_guard lock(mutex_);
  return dirty_;
}

std::vector<std::uint8_t> IconCoverageCache::snapshot() {
  std::lock_guard lock(mutex_);
  std::vector<std::uint8_t> out(std::begin(kMagic), std::end(kMagic));
  // The 8 is the two 4-byte lengths written for each entry.
  out.reserve(bytes_ + 8 * entries_.size() + sizeof kMagic);
  for (const auto& [k, v] : entries_) {
    put_u32(out, static_cast<std::uint32_t>(k.size()));
    out.insert(out.end(), k.begin(), k.end());
    put_u32(out, static_cast<std::uint32_t>(v.size()));
    out.insert(out.end(), v.begin(), v.end());
  }
  // Cleared under the lock that covered the copying, so an insert that comes later sets it again.
  dirty_ = false;
  return out;
}

bool IconCoverageCache::parse(std::span<const std::uint8_t> bytes,
                              std::unordered_map<std::string, std::vector<std::uint8_t>>& out) {
  if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return false;
  std::size_t at = sizeof kMagic;
  while (at < bytes.size()) {
    std::uint32_t key_len = 0, cov_len = 0;
    // Lengths are compared with what is left instead of being added to at, so a huge length cannot
    // overflow the check.
    if (!get_u32(bytes, at, key_len) || bytes.size() - at < key_len) return false;
    std::string k(reinterpret_cast<const char*>(bytes.data() + at), key_len);
    at += key_len;
    if (!get_u32(bytes, at, cov_len) || bytes.size() - at < cov_len) return false;
    auto pixels = key_pixels(k);
    if (!pixels || *pixels != cov_len || *pixels == 0) return false;
    // If a key occurs twice, the later entry replaces the earlier.
    out[std::move(k)] = std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                                  bytes.begin() + static_cast<std::ptrdiff_t>(at + cov_len));
    at += cov_len;
  }
  return true;
}

Result<void> IconCoverageCache::write(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
  std::error_code ec;
  const auto folder = file.parent_path();
  if (!folder.empty()) {
    std::filesystem::create_directories(folder, ec);
    if (ec) return fail("the icon cache folder " + folder.string() + ": " + ec.message());
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace, ec);
  }
  // Each writer its own temporary file: two programs saving at once each replace the file whole.
  const auto temp = std::filesystem::path(file.string() + ".tmp." + std::to_string(::getpid()));
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return fail("the icon cache " + temp.string() + ": " + std::strerror(errno));
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Saved first, because close and unlink can change errno.
      int err = errno;
      ::close(fd);
      ::unlink(temp.c_str());
      return fail("the icon cache " + temp.string() + ": " + std::strerror(err));
    }
    // write may take fewer bytes than asked; the loop goes on from there.
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) {
    ::unlink(temp.c_str());
    return fail("the icon cache " + temp.string() + ": " + std::strerror(errno));
  }
  // The temporary file lies in the same folder, so the rename stays on one file system and readers
  // see either the old file or the complete new one.
  std::filesystem::rename(temp, file, ec);
  if (ec) {
    ::unlink(temp.c_str());
    return fail("the icon cache " + file.string() + ": " + ec.message());
  }
  return {};
}

}  // namespace gui
