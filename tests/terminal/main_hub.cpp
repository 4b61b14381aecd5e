/*
 * Gives every caller one hub process, created on first use and never deleted.
 */
#include "harness.h"

namespace term_test {
corvex::test::HubProcess& hub() {
  static corvex::test::HubProcess* process = new corvex::test::HubProcess({"--data", "demo"});
  return *process;
}
}  // namespace term_test
