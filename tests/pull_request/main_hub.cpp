#include "fixture.h"

namespace pr_test {
corvex::test::HubProcess& hub() {
  static auto* process = new corvex::test::HubProcess({"--data", "demo"});
  return *process;
}
}  // namespace pr_test
