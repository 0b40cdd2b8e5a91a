// Start-up benchmark (not a test; scripts/bench runs it): the agent (A) for an
// installed printer against the minimal tray program (B), in alternating pairs
// after a warm-up pair, for installation data of several lengths.
//   start-to-icon   process creation to the stand-in notification area's receipt of NIM_ADD
//   start-to-ready  process creation to the first answer of the icon's window to a
//                   message sent after the icon (the agent has built its menu by then)
//   peak working set after ready, idle processor time over a quiet stretch after
//   start-up (both programs at once), one installation-data lookup, and file sizes.
// Prints a Markdown table and writes it to the file given with --out.
//   startbench [--agent EXE] [--mini EXE] [--lines 30,300,3000,30000,1MB] [--pairs N] [--idle S] [--lookups N] [--out FILE]
// With --trace LINES it instead starts the agent five times (after a warm-up) for
// installation data of that length with its debug log on, and prints the last log
// with the time of each line, when each step began, and where the time went (the
// time after each kind of line, up to the next line), as medians of the runs.
//   startbench --trace 300
#include "app/base/str.h"
#include "installdata/instdatalookup.h"
#include "tests/bench/benchdriver.h"
#include "tests/bench/benchreport.h"
#include "tests/bench/benchrun.h"
#include "tests/bench/benchtrace.h"
#include "tests/support/faketray.h"
#include "tests/bench/procstats.h"
#include "tests/support/files.h"
#include "tests/support/registry.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

using testsupport::CFakeTray;

namespace {

// Both programs started, then left alone for the given time; the processor time
// each used in that stretch, its peak working set and resident memory at the end,
// and the Wine server's time in the stretch (it does the system-call work of every
// process in the prefix; kept with the agent's figures).
bool MeasureIdle(CFakeTray& tray, const Program* pA, const Program& b, int nSeconds, Idle* pIdleA, Idle* pIdleB,
                 std::string* pError)
{
    CRunningProgram runA, runB;
    if ((pA != NULL && !runA.Start(tray, *pA, pError)) || !runB.Start(tray, b, pError))
        return false;
    // Let start-up work that the programs left to their message loops settle.
    Sleep(1000);
    CCpuMeter meterA(runA, pA != NULL ? pA->exe : std::string()), meterB(runB, b.exe);
    int nServerPid = FindUnixProcess("wineserver32");
    if (nServerPid == 0)
        nServerPid = FindUnixProcess("wineserver");
    double serverStartMs = UnixCpuMs(nServerPid);
    Sleep(static_cast<DWORD>(nSeconds) * 1000);
    double serverEndMs = UnixCpuMs(nServerPid);
    if (pA != NULL) {
        pIdleA->cpuMs = meterA.Elapsed();
        pIdleA->peakKiB = static_cast<double>(PeakWorkingSet(runA.Process())) / 1024.0;
        pIdleA->fFine = meterA.Fine();
        pIdleA->resident = UnixResidentByMapping(meterA.UnixPid());
    }
    pIdleB->cpuMs = meterB.Elapsed();
    pIdleB->peakKiB = static_cast<double>(PeakWorkingSet(runB.Process())) / 1024.0;
    pIdleB->fFine = meterB.Fine();
    pIdleB->resident = UnixResidentByMapping(meterB.UnixPid());
    pIdleA->serverMs = serverStartMs >= 0 && serverEndMs >= 0 ? serverEndMs - serverStartMs : -1;
    return true;
}

bool TimeLookups(const CBenchPrinter& printer, int nCalls, std::vector<double>* pMs, std::string* pError)
{
    CInstDataLookup lookup;
    const CStr key = printer.MenuKey().c_str();
    const CStr name = std::to_string(kBenchLastItem).c_str();
    if (lookup.GetValueForPrinter(printer.PrinterName().c_str(), key, name).IsEmpty()) {
        *pError = "the lookup found no value for the last extra item";
        return false;
    }
    for (int i = 0; i < nCalls; ++i) {
        LONGLONG llStart = Now();
        lookup.GetValueForPrinter(printer.PrinterName().c_str(), key, name);
        pMs->push_back(Ms(Now() - llStart));
    }
    return true;
}

bool MeasureSize(CFakeTray& tray, const Options& options, int nLines, SizeResult* pResult, std::string* pError)
{
    CBenchPrinter printer(nLines);
    if (!printer.Ready(pError))
        return false;
    pResult->nLines = printer.Lines();
    pResult->nRequested = nLines;
    pResult->nBytes = printer.Bytes();
    const bool fAgent = testsupport::PathExists(options.agent);
    const Program a = {"A", options.agent, "/P\"" + printer.PrinterName() + "\"", "TrayIconWClass"};
    const Program b = {"B", options.mini, "", "MiniTrayWClass"};
    if (!TimeLookups(printer, options.nLookups, &pResult->lookups, pError))
        return false;
    fprintf(stderr, "%d lines: warm-up\n", pResult->nLines);
    if ((fAgent && !RunAndRecord(tray, a, NULL, pError)) || !RunAndRecord(tray, b, NULL, pError))
        return false;
    for (int i = 0; i < options.nPairs; ++i) {
        fprintf(stderr, "%d lines: pair %d of %d\n", pResult->nLines, i + 1, options.nPairs);
        // Alternate the order so that neither program always runs right after the other.
        const bool fAFirst = i % 2 == 0;
        if (fAFirst && fAgent && !RunAndRecord(tray, a, &pResult->a, pError))
            return false;
        if (!RunAndRecord(tray, b, &pResult->b, pError))
            return false;
        if (!fAFirst && fAgent && !RunAndRecord(tray, a, &pResult->a, pError))
            return false;
    }
    if (options.nIdleSeconds <= 0)
        return true;
    fprintf(stderr, "%d lines: idle for %d s\n", pResult->nLines, options.nIdleSeconds);
    return MeasureIdle(tray, fAgent ? &a : NULL, b, options.nIdleSeconds, &pResult->idleA, &pResult->idleB, pError);
}

std::string Setting(const CFakeTray& tray, const Options& options)
{
    std::string desktop;
    testsupport::RegReadString(HKEY_CURRENT_USER, "Software\\Wine\\Explorer", "Desktop", &desktop);
    std::string text = "A: `" + options.agent + " /P\"<printer>\"`; B: `" + options.mini + "`. ";
    text += std::to_string(options.nPairs) + " alternating pairs after one warm-up pair per size; " +
            std::to_string(options.nLookups) + " lookups of the last extra item's value per size.\n";
    text += "Notification area: the benchmark's own stand-in `Shell_TrayWnd` window, first in window order, "
            "so the shell sends every icon to it (other `Shell_TrayWnd` windows present: " +
            std::to_string(tray.CountOtherTrays()) + "); Wine virtual desktop: " +
            (desktop.empty() ? std::string("off") : "on (\"" + desktop + "\")") + ".\n";
    text += "Installation data: 20 extra items with texts and bitmaps in the resource DLL, a separator list, the "
            "ink-order program, filler key paths and values ahead of them; no printer-check timer, so only the "
            "three-second mask check runs while idle.";
    return text;
}

// Sizes separated by commas: a line count, or a byte count with "KB" or "MB" after it.
bool ParseSizes(const char* pszText, Options* pOptions)
{
    pOptions->lines.clear();
    pOptions->bytesFor.clear();
    for (const char* p = pszText; *p != '\0';) {
        char* pEnd = NULL;
        long value = strtol(p, &pEnd, 10);
        if (pEnd == p || value <= 0)
            return false;
        int nShift = strncmp(pEnd, "MB", 2) == 0 ? 20 : strncmp(pEnd, "KB", 2) == 0 ? 10 : 0;
        if (nShift > 0) {
            int nBytes = static_cast<int>(value) << nShift;
            int nLines = LinesForBytes(nBytes);
            pOptions->bytesFor[nLines] = nBytes;
            pOptions->lines.push_back(nLines);
            pEnd += 2;
        } else {
            pOptions->lines.push_back(static_cast<int>(value));
        }
        p = *pEnd == ',' ? pEnd + 1 : pEnd;
    }
    return !pOptions->lines.empty();
}

bool ParseOptions(int argc, char** argv, Options* pOptions)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const char* pszValue = argv[i + 1];
        if (name == "--agent")
            pOptions->agent = pszValue;
        else if (name == "--mini")
            pOptions->mini = pszValue;
        else if (name == "--lines") {
            if (!ParseSizes(pszValue, pOptions))
                return false;
        }
        else if (name == "--pairs")
            pOptions->nPairs = atoi(pszValue);
        else if (name == "--idle")
            pOptions->nIdleSeconds = atoi(pszValue);
        else if (name == "--lookups")
            pOptions->nLookups = atoi(pszValue);
        else if (name == "--trace")
            pOptions->nTraceLines = atoi(pszValue);
        else if (name == "--out")
            pOptions->out = pszValue;
        else
            return false;
    }
    if (pOptions->lines.empty())
        ParseSizes(kDefaultSizes, pOptions);
    return argc % 2 == 1 && !pOptions->lines.empty() && pOptions->nPairs > 0 && pOptions->nLookups > 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, &options)) {
        fprintf(stderr, "usage: startbench [--agent EXE] [--mini EXE] [--lines 30,300,3000,30000,1MB] [--pairs N] "
                        "[--idle SECONDS] [--lookups N] [--out FILE]\n");
        return 2;
    }
    if (!testsupport::PathExists(options.agent))
        fprintf(stderr, "no agent at %s: B alone is measured\n", options.agent.c_str());
    testsupport::AwaitSystemTray();
    CFakeTray tray;
    if (!tray.IsReady()) {
        fprintf(stderr, "%s\n", tray.Window() == NULL ? "the stand-in notification window could not be created"
                                                      : "another Shell_TrayWnd window stays ahead of the stand-in");
        return 1;
    }
    std::string error;
    if (options.nTraceLines > 0)
        return TraceAgent(tray, options);
    std::vector<SizeResult> results;
    for (int nLines : options.lines) {
        results.push_back(SizeResult());
        if (!MeasureSize(tray, options, nLines, &results.back(), &error)) {
            fprintf(stderr, "%d lines: %s\n", nLines, error.c_str());
            return 1;
        }
    }
    const std::string report = Report(options, results, Setting(tray, options));
    fputs(report.c_str(), stdout);
    if (!options.out.empty() && !testsupport::WriteTextFile(options.out, report)) {
        fprintf(stderr, "could not write %s\n", options.out.c_str());
        return 1;
    }
    return 0;
}

