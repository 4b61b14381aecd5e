/*
 * Creates the demo hub on first use and never deletes it.
 */
#include "fixture.h"

namespace pr_test {
corvex::test::HubProcess& hub() {
  static auto* process = new corvex::test::HubProcess({"--data", "demo", "--max-connections", "512"});
  return *process;
}
}  // namespace pr_test
