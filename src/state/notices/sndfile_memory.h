#pragma once
// libsndfile reading a sound held in memory: `sf_open_virtual(&io, SFM_READ, &info, &source)`
// with `io()` and a `Source` over the bytes, which outlive the open file.
#include <sndfile.h>

#include <string>

namespace sndfile_memory {

struct Source {
  const std::string* bytes = nullptr;
  sf_count_t at = 0;
};

SF_VIRTUAL_IO io();

}  // namespace sndfile_memory
