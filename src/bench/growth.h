// Frame benchmarks measured as their data grows: each runs at its size (scale:1) and at ten times
// it (scale:10), and the scale:10 run prints its CPU time per iteration over the scale:1 run's as
// "ratio" (a frame that costs the same at both sizes does nothing for what is off screen).
//
// Instructions per iteration: CX_BENCH_ITERATIONS=N fixes the count, and under callgrind only the
// measured loop is collected, so Ir / N is the figure (src/bench/frame_figures.py does this):
//   CX_BENCH_ITERATIONS=20 valgrind --tool=callgrind --collect-atstart=no BENCH --benchmark_filter='NAME/scale:1/iterations:'
#pragma once

#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace growth {

// CX_BENCH_ITERATIONS, when set, fixes the iteration count: BENCHMARK(X)->...->Apply(growth::iterations).
inline void iterations(benchmark::internal::Benchmark* b) {
  if (const char* n = std::getenv("CX_BENCH_ITERATIONS")) b->Iterations(std::atoll(n));
}

// Both sizes as the only argument: BENCHMARK(X)->Apply(growth::scaled). With other arguments, name
// "scale" last: ->ArgNames({"scroll", "scale"})->ArgsProduct({{0, 1}, {1, 10}})->Apply(growth::iterations).
inline void scaled(benchmark::internal::Benchmark* b) {
  b->ArgName("scale")->Arg(1)->Arg(10);
  iterations(b);
}

inline int scale(const benchmark::State& state, int at = 0) { return static_cast<int>(state.range(at)); }

inline double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Put right before the measured loop, `done()` right after it. `key` names the benchmark and its
// other arguments, so the scale:10 run finds its scale:1 run.
class Measure {
 public:
  Measure(benchmark::State& state, std::string key, int scale) : state_(state), key_(std::move(key)), scale_(scale) {
    CALLGRIND_TOGGLE_COLLECT;
    start_ = thread_cpu_seconds();
  }
  void done() {
    const double per = (thread_cpu_seconds() - start_) / static_cast<double>(std::max<benchmark::IterationCount>(state_.iterations(), 1));
    CALLGRIND_TOGGLE_COLLECT;
    auto& first = firsts()[key_];
    if (scale_ == 1) first = per;
    else if (first > 0) state_.counters["ratio"] = per / first;
  }

 private:
  static std::map<std::string, double>& firsts() {
    static std::map<std::string, double> m;
    return m;
  }
  benchmark::State& state_;
  std::string key_;
  int scale_;
  double start_ = 0;
};

// Measure for a loop that measures part of each iteration: on() and off() around each measured
// part, next() at the end of each iteration, done() after the loop. Thread CPU time, reported as
// the iteration's manual time (->UseManualTime()), and under callgrind collection only between
// on() and off(); the scale:10 run prints its ratio to the scale:1 run, and `rows`, when given, its
// counter of that name.
class Split {
 public:
  Split(benchmark::State& state, std::string key, int scale, double rows = 0)
      : state_(state), key_(std::move(key)), scale_(scale), rows_(rows) {}
  void on() {
    CALLGRIND_TOGGLE_COLLECT;
    start_ = thread_cpu_seconds();
  }
  void off() {
    iteration_ += thread_cpu_seconds() - start_;
    CALLGRIND_TOGGLE_COLLECT;
  }
  void next() {
    state_.SetIterationTime(iteration_);
    total_ += iteration_;
    iteration_ = 0;
  }
  void done() {
    const double per = total_ / static_cast<double>(std::max<benchmark::IterationCount>(state_.iterations(), 1));
    static std::map<std::string, double> firsts;
    if (scale_ == 1) firsts[key_] = per;
    else if (firsts[key_] > 0) state_.counters["ratio"] = per / firsts[key_];
    if (rows_ > 0) state_.counters["rows"] = rows_;
  }

 private:
  benchmark::State& state_;
  std::string key_;
  int scale_;
  double rows_;
  double start_ = 0, iteration_ = 0, total_ = 0;
};

}  // namespace growth
