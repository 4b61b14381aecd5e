/*
 * Creates the program's one HubProcess on the first call and never deletes it.
 */
#include "hub_fixture.h"

namespace api_test {
corvex::test::HubProcess& hub() {
  static corvex::test::HubProcess* process = new corvex::test::HubProcess({"--data", "demo"});
  return *process;
}
}  // namespace api_test
