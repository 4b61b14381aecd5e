/*
 * Hands out the paths compiled into this library; without CORVEX_FIXTURE_HUB the hub's path is
 * empty.
 */
#include "test_paths.h"

namespace corvex::test {

const char* fixture_hub_program() {
#ifdef CORVEX_FIXTURE_HUB
  return CORVEX_FIXTURE_HUB;
#else
  return "";
#endif
}

const std::filesystem::path& test_data_dir() {
  static const std::filesystem::path dir(CORVEX_TEST_DATA);
  return dir;
}

}  // namespace corvex::test
