// The start-up benchmark's traced mode: the agent started five times (after a
// warm-up) with its debug log on; the last log with the time of each line, when
// each step began, and where the time went, as medians of the runs.
#pragma once
#include "tests/bench/benchreport.h"
#include "tests/support/faketray.h"

// Prints the trace for installation data of options.nTraceLines lines; the exit code.
int TraceAgent(testsupport::CFakeTray& tray, const Options& options);
