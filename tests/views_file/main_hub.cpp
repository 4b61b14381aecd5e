/*
 * Starts the demo hub on first use; it is never destroyed.
 */
#include "fixture.h"

namespace fv_test {
corvex::test::HubProcess& hub() {
  static auto* process = new corvex::test::HubProcess({"--data", "demo"});
  return *process;
}
}  // namespace fv_test
