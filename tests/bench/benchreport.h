// The start-up benchmark's options, results and report: a Markdown table of
// medians, minima, maxima and ratios A/B, and the figures against the goals.
#pragma once
#include "tests/bench/benchrun.h"
#include "tests/support/files.h"
#include <map>
#include <string>
#include <vector>

// The start-up wait that the agent takes after reading its command line (unless
// the machine's Run key started it).
const double kAgentStartSleepMs = 100.0;

struct Options {
    std::string agent = testsupport::BinFile("trayagent.exe");
    std::string mini = testsupport::BinFile("minitray.exe");
    // Sizes of installation data in lines; "1MB" in --lines asks for the fewest lines
    // that make at least that many bytes (bytesFor keeps what each such size was for).
    std::vector<int> lines;
    std::map<int, int> bytesFor;
    int nPairs = 10;
    int nIdleSeconds = 60;
    int nLookups = 50;
    int nTraceLines = 0;
    std::string out;
};

struct Idle {
    double cpuMs = -1;
    double peakKiB = -1;
    double serverMs = -1;  // the Wine server's time in the same stretch
    bool fFine = false;    // measured to the nanosecond, not in 10 ms steps
    std::map<std::string, double> resident;  // KiB by mapping at the end (Wine only)
};

// The sizes measured when --lines is not given.
const char kDefaultSizes[] = "30,300,3000,30000,1MB";

struct SizeResult {
    int nLines = 0;
    int nRequested = 0;  // the line count the size was made for
    int nBytes = 0;
    Samples a, b;
    Idle idleA, idleB;
    std::vector<double> lookups;
};

// The table and the goals; setting describes how the figures were made.
std::string Report(const Options& options, const std::vector<SizeResult>& results, const std::string& setting);
