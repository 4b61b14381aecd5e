#pragma once
// Marks on the way from exec to the first frame. With CX_STARTUP_TRACE set to "1" each mark
// writes one line to standard error, "startup <name> <CLOCK_MONOTONIC in ns>", which
// src/bench/first_frame.py reads beside its own clock; otherwise a mark costs one load. With
// CX_STARTUP_EXIT naming a mark as well, the process ends there (to profile start-up alone).
namespace gui::startup_trace {

bool enabled();
void mark(const char* name);

}  // namespace gui::startup_trace
