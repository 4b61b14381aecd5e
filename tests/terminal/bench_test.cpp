/*
 * Drives the throughput bench without a terminal: output goes in through on_output, frames through
 * run, with the time passed in. The marker moves a Bench from Running to OutputDone, the
 * throughput report to Echo, and the twentieth echo to Done.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "views/terminal/throughput_bench.h"

TEST(TerminalBench, MarkerAcrossChunksAndCommandText) {
  bench::Bench b;
  b.phase = bench::Phase::Running;
  bench::on_output(b, "1\n2\n__DO");
  EXPECT_EQ(b.phase, bench::Phase::Running);
  EXPECT_LE(b.tail.size(), 8u);
  bench::on_output(b, "NE__\n$ ");
  EXPECT_EQ(b.phase, bench::Phase::OutputDone);
  // 8 bytes of the first chunk plus 7 of the second: what follows the marker counts too.
  EXPECT_EQ(b.bytes, 15u);
  EXPECT_EQ(bench::command_text(nullptr), "seq 1 200000; printf '__%s__\\n' DONE\r");
  EXPECT_EQ(bench::command_text("ls").find("__DONE__"), std::string::npos) << "the echoed line never holds the marker";
}

TEST(TerminalBench, EchoReportAndOneBenchPerProcess) {
  std::vector<double> samples;
  for (int i = 20; i >= 1; --i) samples.push_back(i);
  // Given in descending order, so the report must sort; of the middle values 10 and 11 it takes
  // the upper.
  EXPECT_EQ(bench::echo_report(samples), "BENCH echo_ms median=11.00 min=1.00 max=20.00");

  ::unsetenv("CX_BENCH");
  EXPECT_FALSE(bench::claim()) << "off without CX_BENCH";
  ::setenv("CX_BENCH", "1", 1);
  // The refused claim above must not use up the process's single one.
  auto first = bench::claim();
  auto second = bench::claim();
  ::unsetenv("CX_BENCH");
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
}

TEST(TerminalBench, FramesAdvanceThePhases) {
  bench::Bench b;
  b.phase = bench::Phase::OutputDone;
  b.bytes = 42;
  auto now = bench::Clock::now();
  {
    std::lock_guard lock(b.start->mutex);
    b.start->at = now - std::chrono::milliseconds(250);
  }
  // Started 250 ms before `now`; 5.0 ms of layout over 10 frames averages 0.500.
  auto lines = bench::run(b, 10, 5.0, now);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "BENCH throughput_ms=250.0 bytes=42 frames=10 avg_layout_ms=0.500");
  EXPECT_EQ(b.phase, bench::Phase::Echo);
  EXPECT_TRUE(bench::run(b, 10, 5.0, now).empty()) << "no echo yet";
  for (int i = 1; i <= 20; ++i) {
    bench::on_output(b, "a");
    lines = bench::run(b, 10, 5.0, now + std::chrono::milliseconds(i));
  }
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(b.phase, bench::Phase::Done);
}
