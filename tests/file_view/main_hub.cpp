#include "../workbench/bench.h"
#include "fixture.h"

namespace fv_test {
corvex::test::HubProcess& hub() {
  static auto* process = new corvex::test::HubProcess({"--data", "demo"});
  return *process;
}
}  // namespace fv_test

// The workbench bench of the workbench tests, on the same hub.
namespace wb_test {
corvex::test::HubProcess& hub() { return fv_test::hub(); }
}  // namespace wb_test
