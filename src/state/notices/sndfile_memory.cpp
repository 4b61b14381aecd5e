/*
 * Gives libsndfile file-like callbacks over a byte string, with the Source passed as `user`
 * holding the position they share.
 */
#include "state/notices/sndfile_memory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace sndfile_memory {

namespace {

Source& of(void* user) { return *static_cast<Source*>(user); }

sf_count_t length(void* user) { return static_cast<sf_count_t>(of(user).bytes->size()); }
sf_count_t seek(sf_count_t offset, int whence, void* user) {
  Source& m = of(user);
  const sf_count_t size = static_cast<sf_count_t>(m.bytes->size());
  const sf_count_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? m.at + offset : size + offset;
  // Keeps the position within 0 and the size, which read relies on for a remainder that is not
  // negative.
  m.at = std::clamp<sf_count_t>(to, 0, size);
  return m.at;
}
sf_count_t read(void* ptr, sf_count_t count, void* user) {
  Source& m = of(user);
  // At position 90 of 100 bytes, a request for 20 copies 10; at the end it returns 0.
  const sf_count_t n = std::clamp<sf_count_t>(count, 0, static_cast<sf_count_t>(m.bytes->size()) - m.at);
  std::memcpy(ptr, m.bytes->data() + m.at, static_cast<std::size_t>(n));
  m.at += n;
  return n;
}
sf_count_t write(const void*, sf_count_t, void*) { return 0; }
sf_count_t tell(void* user) { return of(user).at; }

}  // namespace

SF_VIRTUAL_IO io() { return SF_VIRTUAL_IO{length, seek, read, write, tell}; }

}  // namespace sndfile_memory
