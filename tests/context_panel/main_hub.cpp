/*
 * One demo hub process, started on first use and never deleted, serves all callers.
 */
#include "panel_fixture.h"

namespace ctx_test {
corvex::test::HubProcess& hub() {
  static corvex::test::HubProcess* process = new corvex::test::HubProcess({"--data", "demo"});
  return *process;
}
}  // namespace ctx_test
