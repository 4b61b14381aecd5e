// The last action's shell commands are coloured by the hub of the window they are drawn in: the
// root's context panel hands its client to the colouring when it is made.
#include <thread>

#include "../app/root_fixture.h"

namespace {

class LastActionRoot : public RootTest {};

TEST_F(LastActionRoot, TheContextPanelColoursTheLastCommandThroughItsHub) {
  // An agent's tab with the context panel open: its details show the agent's last command.
  write_text(dir_ / "layout.json", R"({"context_open": true})");
  open(session_with_page(R"({"kind": "space", "space": "s-api", "tab": "t-bill-1"})"));
  bool asked = false;
  for (int i = 0; i < 300 && !asked; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    settle();
    window_->draw();
    for (const std::string& r : requests()) asked = asked || r == "POST /api/highlight";
  }
  EXPECT_TRUE(asked) << [&] {
    std::string all;
    for (const std::string& r : requests()) all += r + "\n";
    return all;
  }();
}

}  // namespace
