#pragma once
// Where this build keeps the fixture hub and the test data. Only the support library's compile line
// names these paths, so the test programs' objects do not depend on where the checkout lies and one
// compiler cache serves every checkout.
#include <filesystem>

namespace corvex::test {

const char* fixture_hub_program();
const std::filesystem::path& test_data_dir();  // tests/data of this source tree

}  // namespace corvex::test
