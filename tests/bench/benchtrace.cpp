// The start-up benchmark's traced mode (see benchtrace.h).
#include "tests/bench/benchtrace.h"
#include "tests/bench/benchdriver.h"
#include "tests/support/files.h"
#include "tests/support/registry.h"
#include <shlobj.h>
#include <algorithm>
#include <map>
#include <stdio.h>

namespace {

// The registry key under which the Q_SIC value turns the agent's debug log on.
const char kLogKey[] = "SOFTWARE\\NOVRA\\KIV3";
const int kTracedRuns = 5;

std::string LogPath()
{
    // The common application-data folder; an empty path when it cannot be found, which TraceAgent
    // reports.
    char szFolder[MAX_PATH] = {0};
    if (!SHGetSpecialFolderPathA(NULL, szFolder, CSIDL_COMMON_APPDATA, FALSE))
        return std::string();
    const std::string novra = std::string(szFolder) + "\\NOVRA";
    // Both folder levels are created, and a failure because a folder exists is ignored.
    CreateDirectoryA(novra.c_str(), NULL);
    CreateDirectoryA((novra + "\\KIV3").c_str(), NULL);
    return novra + "\\KIV3\\Q_S40IC.LOG";
}

struct LogLine {
    double ms;          // since the log's first line
    std::string text;
};

// The lines of a log ("PID;MMMMM:SS.mmm; text"), timed from the first one, whose
// tick time goes to *pFirstMs.
std::vector<LogLine> ParseLog(const std::string& log, double* pFirstMs)
{
    std::vector<LogLine> lines;
    double firstMs = -1;
    size_t at = 0;
    while (at < log.size()) {
        size_t end = log.find('\n', at);
        std::string line = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // A last line without a newline is still read, and the loop then ends.
        at = end == std::string::npos ? log.size() : end + 1;
        // Takes off the CR of CRLF endings.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        unsigned nPid = 0, nMinutes = 0, nSeconds = 0, nMs = 0;
        int nUsed = 0;
        // The PID is read in hex and %n gives the length of the prefix, including the space after
        // the second ';'. Lines with fewer than four fields, or where %n was not reached, are
        // skipped.
        if (sscanf(line.c_str(), "%x;%u:%u.%u; %n", &nPid, &nMinutes, &nSeconds, &nMs, &nUsed) < 4 || nUsed == 0)
            continue;
        // Example: "1a4;00012:03.456; text" gives 12 * 60000 + 3000 + 456 = 723456 ms.
        double ms = nMinutes * 60000.0 + nSeconds * 1000.0 + nMs;
        // The first parsed line sets the zero; firstMs stays -1 when no line parses.
        if (firstMs < 0)
            firstMs = ms;
        lines.push_back({ms - firstMs, line.substr(static_cast<size_t>(nUsed))});
    }
    *pFirstMs = firstMs;
    return lines;
}

// The part of a log text that names the step: the label before " : ".
std::string Label(const std::string& text)
{
    // Text without " : " has npos as its end, so the whole text is the label.
    return text.substr(0, text.find(" : "));
}

// Time after each kind of line, up to the next line, summed over the log.
std::map<std::string, double> Shares(const std::vector<LogLine>& lines)
{
    std::map<std::string, double> shares;
    // Each line gets the time until the next, and the last line gets none. Example: lines at 0, 5
    // and 12 ms labelled X, Y, X give X 5 and Y 7.
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        shares[Label(lines[i].text)] += lines[i + 1].ms - lines[i].ms;
    return shares;
}

// The time of the first line with that label; -1 when there is none.
double TimeOf(const std::vector<LogLine>& lines, const std::string& label)
{
    for (const LogLine& line : lines) {
        if (Label(line.text) == label)
            return line.ms;
    }
    return -1;
}

void PrintTrace(const std::vector<std::vector<LogLine>>& logs, const std::vector<double>& toFirstLine,
                const Samples& samples)
{
    // toFirstLine must not be empty for min and max; TraceAgent always passes one entry per traced
    // run.
    printf("Agent with its debug log on, %d runs after a warm-up: start-to-icon median %.1f ms, start-to-ready "
           "median %.1f ms; from process creation to the log's first line median %.0f ms (min %.0f, max %.0f).\n\n"
           "The last run's log (ms since its first line):\n",
           static_cast<int>(logs.size()), Median(samples.icon), Median(samples.ready), Median(toFirstLine),
           *std::min_element(toFirstLine.begin(), toFirstLine.end()),
           *std::max_element(toFirstLine.begin(), toFirstLine.end()));
    for (const LogLine& line : logs.back())
        printf("%8.0f  %s\n", line.ms, line.text.c_str());
    // Labels searched for in each run's log; a run lacking one contributes -1 to its median.
    const char* const marks[] = {"CTrayIconApp::InitInstance", "CMainFrame::StartUp", "CMainFrame::LoadRegSet",
                                 "CMainFrame::LoadResDll", "CMainFrame::IsRtlOS", "MainFrame.StartUp()"};
    printf("\nMedian time of the first line of each step (ms since the log's first line):\n");
    for (const char* mark : marks) {
        std::vector<double> times;
        for (const auto& lines : logs)
            times.push_back(TimeOf(lines, mark));
        printf("%8.0f  %s\n", Median(times), mark);
    }
    std::map<std::string, std::vector<double>> shares;
    for (const auto& lines : logs) {
        for (const auto& share : Shares(lines))
            shares[share.first].push_back(share.second);
    }
    std::vector<std::pair<double, std::string>> order;
    for (const auto& share : shares)
        order.push_back({Median(share.second), share.first});
    // Descending by median share, so the costliest kinds of line come first.
    std::sort(order.rbegin(), order.rend());
    printf("\nMedian time after each kind of line, up to the next line, summed per run (ms):\n");
    // At most the twenty largest.
    for (size_t i = 0; i < order.size() && i < 20; ++i)
        printf("%8.0f  %s\n", order[i].first, order[i].second.c_str());
}

} // namespace

int TraceAgent(testsupport::CFakeTray& tray, const Options& options)
{
    CBenchPrinter printer(options.nTraceLines);
    std::string error;
    const std::string logPath = LogPath();
    // The error text is empty when only the log folder failed.
    if (!printer.Ready(&error) || logPath.empty()) {
        fprintf(stderr, "%s\n", error.empty() ? "no folder for the debug log" : error.c_str());
        return 1;
    }
    const Program a = {"A", options.agent, "/P\"" + printer.PrinterName() + "\"", "TrayIconWClass"};
    // A warm-up run whose figures are not kept (no Samples).
    if (!RunAndRecord(tray, a, NULL, &error)) {
        fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    Samples samples;
    std::vector<std::vector<LogLine>> logs;
    std::vector<double> toFirstLine;  // process creation to the first log line, by tick counts
    for (int i = 0; i < kTracedRuns; ++i) {
        // The log is deleted before each run so the file holds only that run's lines.
        DeleteFileA(logPath.c_str());
        // The value is set just for this run and removed after it, so only traced runs write a
        // log.
        testsupport::RegSetDword(HKEY_CURRENT_USER, kLogKey, "Q_SIC", 1);
        bool fRan = RunAndRecord(tray, a, &samples, &error);
        testsupport::RegDeleteValueAt(HKEY_CURRENT_USER, kLogKey, "Q_SIC");
        std::string log;
        if (!fRan || !testsupport::ReadTextFile(logPath, &log)) {
            fprintf(stderr, "%s\n", fRan ? "the agent wrote no debug log" : error.c_str());
            return 1;
        }
        double firstMs = 0;
        logs.push_back(ParseLog(log, &firstMs));
        // Log times and the start tick are both tick-based ms: e.g. a first line at 5000120 with a
        // start tick of 5000000 gives 120 ms. The start tick is the one just recorded by this run.
        toFirstLine.push_back(firstMs - static_cast<double>(samples.startTicks.back()));
    }
    DeleteFileA(logPath.c_str());
    printf("%d lines of installation data.\n", printer.Lines());
    PrintTrace(logs, toFirstLine, samples);
    return 0;
}
