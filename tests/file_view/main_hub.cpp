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
gui::Receiver<state::ClosedEntry>& closed_receiver() {
  static auto* rx = new gui::Receiver<state::ClosedEntry>(state::app_tabs::take_closed_receiver());
  return *rx;
}
}  // namespace wb_test
