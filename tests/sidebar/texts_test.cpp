// The running rows' texts and the stop questions: plain functions of the records.
#include <gtest/gtest.h>

#include "views/dialogs/heavy_queue_dialog.h"
#include "views/sidebar/running.h"

namespace {

using namespace sidebar::running;

TEST(RunningTexts, MetricsAndMemory) {
  struct Case {
    std::optional<double> cpu;
    std::optional<std::uint64_t> memory;
    std::optional<std::string> want;
  };
  // Percentages round to the nearest whole number: 0.4 becomes 0 and is left out, 0.5 becomes 1.
  // Sizes count in steps of 1024, and kilobytes are cut off, not rounded: 1048575 bytes are
  // 1023.999 KB and read "1023 KB". Gigabytes keep one decimal. The escaped bytes are the middle
  // dot between the two parts.
  const Case cases[] = {
      {0.4, 0, std::nullopt},  // rounds to 0, no memory: no text at all
      {0.5, std::nullopt, "1%"},
      {12.4, 1048575, "12% \xC2\xB7 1023 KB"},
      {std::nullopt, 1048576, "1 MB"},
      {std::nullopt, 1073741824, "1.0 GB"},
      {std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(metrics_text(c.cpu, c.memory), c.want);
}

TEST(RunningTexts, TitlesStatesAndKeys) {
  api::RunningProcess p;
  p.name = "node";
  p.command = "/usr/local/bin/vite --port 5173";
  // The title is the command without the program's directory, and it comes before the process name
  // "node".
  EXPECT_EQ(process_title(p), "vite --port 5173");
  // The run of two spaces is also reduced to one.
  EXPECT_EQ(short_command("/usr/bin/node  server.js --port 3000"), "node server.js --port 3000");
  p.command = "";
  EXPECT_EQ(process_title(p), "node");
  // The command is still empty here, so this shows the label winning over the name.
  p.label = "web dev";
  EXPECT_EQ(process_title(p), "web dev");

  api::RunningBuild b;
  b.state = "queued";
  // No position has been set yet; the record's default reads as first in the queue.
  EXPECT_EQ(build_state_text(b), "waiting \xC2\xB7 1st");
  // The last two digits decide the ending: 11, 12, 13 and 111 take "th" although they end in 1, 2
  // or 3, while 21, 22 and 23 follow their last digit.
  for (auto [n, want] : std::vector<std::pair<std::uint32_t, const char*>>{
           {2, "2nd"}, {11, "11th"}, {12, "12th"}, {13, "13th"}, {21, "21st"}, {22, "22nd"}, {23, "23rd"}, {111, "111th"}}) {
    b.position = n;
    EXPECT_EQ(build_state_text(b), std::string("waiting \xC2\xB7 ") + want);
  }
  b.state = "linking";
  // A state other than "queued" reads as running, and the position of 111 left over from the loop
  // no longer shows.
  EXPECT_EQ(build_state_text(b), "running");
  b.id = "queue:42";
  b.pid = 7;
  // For a queued command the key uses the number from its id and ignores the pid of 7. Without the
  // "queue:" prefix, the pid makes the key.
  EXPECT_EQ(build_log_key(b), "heavy:42");
  b.id = "make-7";
  EXPECT_EQ(build_log_key(b), "process:7");

  EXPECT_EQ(status_word("Working: reading the docs"), "Working");
  EXPECT_EQ(status_word("Idle"), "Idle");
  EXPECT_EQ(started_text(std::nullopt, 0), "\xE2\x80\x94");
  // Times are in milliseconds: 5 * 60'000 is five minutes.
  EXPECT_EQ(started_text(1'000'000, 1'000'000 + 5 * 60'000), "5m ago");
  EXPECT_EQ(details_text("vite", {{"PID", "1"}, {"CPU", "2%"}}), "vite\nPID: 1\nCPU: 2%");
}

TEST(RunningTexts, DetailPairsShowMissingValues) {
  api::RunningProcess p;
  p.pid = 4242;
  p.cpu_percent = 0.4;
  p.memory_bytes = 0;
  auto pairs = process_details(p, "web", "localhost", 0);
  // Asserted because the checks below read the pairs by fixed position.
  ASSERT_EQ(pairs.size(), 9u);
  EXPECT_EQ(pairs[0], (DetailPair{"Ports", "\xE2\x80\x94"}));
  EXPECT_EQ(pairs[3], (DetailPair{"Folder", "\xE2\x80\x94"}));
  // The details write out a rounded 0%, which the row's short text leaves out. A memory of 0
  // counts as unknown and gets the dash.
  EXPECT_EQ(pairs[5], (DetailPair{"CPU", "0%"}));
  EXPECT_EQ(pairs[6], (DetailPair{"Memory", "\xE2\x80\x94"}));

  api::RunningContainer c;
  c.name = "web-1";
  c.state = "exited";
  c.compose_project = "web";
  c.ports = {{8080, 80, "tcp"}};
  EXPECT_TRUE(open_ports(c).empty());  // not live: no ports to open, but the details list them
  auto cpairs = container_details(c, "web", "localhost", 0);
  EXPECT_EQ(cpairs[0].value, "localhost:8080 \xE2\x86\x92 80/tcp");
  // The project is known but the second part is not, so the dash stands in for that part alone.
  EXPECT_EQ(cpairs[5].value, "web / \xE2\x80\x94");
  c.state = "running";
  c.ports.push_back({5353, 53, "udp"});
  // The container is live now, so its TCP port can be opened. The UDP port is left out.
  EXPECT_EQ(open_ports(c), (std::vector<std::uint16_t>{8080}));

  api::RunningBuild b;
  b.id = "queue:9";
  b.state = "queued";
  b.memory_bytes = 0;
  auto bpairs = build_details(b, "api", 0);
  // Unlike a process, a build with a memory of 0 shows it as a value and not as a dash.
  EXPECT_EQ(bpairs[7].value, "0 KB");
  EXPECT_EQ(bpairs[8].value, "corvex heavy queue");
  EXPECT_EQ(bpairs[9].label, "Queued");
}

TEST(RunningTexts, StopQuestions) {
  struct Case {
    StopTarget target;
    std::optional<sidebar::Confirmation> want;
  };
  // An empty result means that the action needs no question, as for starting or restarting a
  // container. The build's third value is the process count: 1 takes the singular, 0 the plural.
  // For a queued build the count of 3 is not mentioned, since nothing has run.
  const Case cases[] = {
      {ProcessStop{"vite --port 5173", 4242},
       sidebar::Confirmation{"Stop vite --port 5173?", "This sends SIGTERM to process 4242. Start it again from its terminal.", "Stop process"}},
      {BuildStop{"make", 9, 1, false},
       sidebar::Confirmation{"Stop make?", "This sends SIGTERM to the build and the 1 process in its tree. Start it again from its terminal.",
                             "Stop build"}},
      {BuildStop{"make", 9, 0, false},
       sidebar::Confirmation{"Stop make?", "This sends SIGTERM to the build and the 0 processes in its tree. Start it again from its terminal.",
                             "Stop build"}},
      {BuildStop{"make", 9, 3, true},
       sidebar::Confirmation{"Stop make?", "This takes the command out of the corvex heavy queue; it never runs. Queue it again from its terminal.",
                             "Stop build"}},
      {ContainerAction{"c1", "db", "stop"},
       sidebar::Confirmation{"Stop db?", "Docker gives it 5 seconds to exit, then kills it. It stays listed as stopped, so it can be started again here.",
                             "Stop container"}},
      {ContainerAction{"c1", "db", "start"}, std::nullopt},
      {ContainerAction{"c1", "db", "restart"}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(stop_confirmation(c.target), c.want);

  // The noun follows the total and not the number running: 0 of 1 is "slot".
  EXPECT_EQ(sidebar::heavy::running_count_text(0, 1), "0 of 1 slot");
  EXPECT_EQ(sidebar::heavy::running_count_text(2, 3), "2 of 3 slots");
}

TEST(RunningTexts, PatchAfterAStop) {
  api::RunningListing l;
  api::SpaceRunning a, b;
  a.space_id = "a";
  a.processes.resize(2);
  a.processes[0].pid = 1;
  a.processes[1].pid = 2;
  b.space_id = "b";
  b.processes.resize(1);
  b.processes[0].pid = 3;
  api::RunningContainer c;
  c.id = "c1";
  c.state = "running";
  a.containers = {c};
  // The spaces are copied into the listing, so from here on the checks must read the listing and
  // not a or b.
  l.spaces = {a, b};

  patch_listing(l, ProcessStop{"x", 3});
  ASSERT_EQ(l.spaces.size(), 1u);  // b ran nothing else
  // The first space stays, as it still has process 2 and its container.
  patch_listing(l, ProcessStop{"x", 1});
  EXPECT_EQ(l.spaces[0].processes.size(), 1u);
  patch_listing(l, ContainerAction{"c1", "db", "restart"});
  EXPECT_EQ(l.spaces[0].containers[0].state, "running");
  // A stopped container changes state and stays listed, whereas a stopped process is removed.
  patch_listing(l, ContainerAction{"c1", "db", "stop"});
  EXPECT_EQ(l.spaces[0].containers[0].state, "exited");
  patch_listing(l, ContainerAction{"c1", "db", "start"});
  EXPECT_EQ(l.spaces[0].containers[0].state, "running");
}

}  // namespace
