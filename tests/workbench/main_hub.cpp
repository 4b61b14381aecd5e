#include "bench.h"

namespace wb_test {
corvex::test::HubProcess& hub() {
  static corvex::test::HubProcess* process = new corvex::test::HubProcess({"--data", "demo"});
  return *process;
}
gui::Receiver<state::ClosedEntry>& closed_receiver() {
  static auto* rx = new gui::Receiver<state::ClosedEntry>(state::app_tabs::take_closed_receiver());
  return *rx;
}
}  // namespace wb_test
