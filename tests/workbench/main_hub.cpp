/*
 * Starts the demo hub on first use and never destroys it.
 */
#include "bench.h"

namespace wb_test {
corvex::test::HubProcess& hub() {
  static corvex::test::HubProcess* process = new corvex::test::HubProcess({"--data", "demo"});
  return *process;
}
}  // namespace wb_test
