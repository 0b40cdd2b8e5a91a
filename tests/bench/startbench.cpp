// Start-up benchmark (not a test; scripts/bench runs it): the agent (A) for an
// installed printer against the minimal tray program (B), in alternating pairs
// after a warm-up pair, for installation data of several lengths.
//   start-to-icon   process creation to the stand-in notification area's receipt of NIM_ADD
//   start-to-ready  process creation to the first answer of the icon's window to a
//                   message sent after the icon (the agent has built its menu by then)
//   peak working set after ready, idle processor time over a quiet stretch after
//   start-up (both programs at once), one installation-data lookup, and file sizes.
// Prints a Markdown table and writes it to the file given with --out.
//   startbench [--agent EXE] [--mini EXE] [--lines 30,300,3000] [--pairs N] [--idle S] [--lookups N] [--out FILE]
// With --trace LINES it instead starts the agent five times (after a warm-up) for
// installation data of that length with its debug log on, and prints the last log
// with the time of each line, when each step began, and where the time went (the
// time after each kind of line, up to the next line), as medians of the runs.
//   startbench --trace 300
#include "app/str.h"
#include "installdata/instdatalookup.h"
#include "tests/bench/benchdriver.h"
#include "tests/bench/benchtray.h"
#include "tests/bench/procstats.h"
#include "tests/support/files.h"
#include "tests/support/registry.h"
#include <shlobj.h>
#include <algorithm>
#include <map>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>

namespace {

const DWORD kIconTimeoutMs = 120000;
const DWORD kReadyTimeoutMs = 300000;
const DWORD kExitTimeoutMs = 30000;
// The start-up sleep that the agent takes before anything else.
const double kAgentStartSleepMs = 100.0;

struct Options {
    std::string agent = testsupport::BinFile("trayagent.exe");
    std::string mini = testsupport::BinFile("minitray.exe");
    std::vector<int> lines = {30, 300, 3000};
    int nPairs = 10;
    int nIdleSeconds = 60;
    int nLookups = 20;
    int nTraceLines = 0;
    std::string out;
};

struct Program {
    const char* pszLabel;
    std::string exe;
    std::string arguments;
    const char* pszWindowClass;
};

double Ms(LONGLONG llTicks)
{
    static LONGLONG s_llFrequency = 0;
    if (s_llFrequency == 0) {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        s_llFrequency = frequency.QuadPart;
    }
    return static_cast<double>(llTicks) * 1000.0 / static_cast<double>(s_llFrequency);
}

LONGLONG Now()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

// One started program, from creation to its ready window, closed on destruction.
class CRunningProgram {
public:
    CRunningProgram() : m_hProcess(NULL), m_dwProcessId(0), m_hwnd(NULL), m_dwStartTick(0), m_iconMs(0), m_readyMs(0) {}
    ~CRunningProgram() { Close(); }
    CRunningProgram(const CRunningProgram&) = delete;
    CRunningProgram& operator=(const CRunningProgram&) = delete;

    bool Start(CTrayStandIn& tray, const Program& program, std::string* pError);
    // Posts WM_CLOSE and waits for the end; false when the program had to be stopped.
    bool Close();
    HANDLE Process() const { return m_hProcess; }
    DWORD ProcessId() const { return m_dwProcessId; }
    double IconMs() const { return m_iconMs; }
    // The system's tick count just before the process was created.
    DWORD StartTick() const { return m_dwStartTick; }
    double ReadyMs() const { return m_readyMs; }

private:
    HANDLE m_hProcess;
    DWORD m_dwProcessId;
    HWND m_hwnd;
    DWORD m_dwStartTick;
    double m_iconMs;
    double m_readyMs;
};

// Another program's window of the class makes the agent wait longer at start:
// wait until the previous run's window is gone.
bool WaitForNoWindow(const char* pszClass)
{
    for (int i = 0; i < 100; ++i) {
        if (FindWindowA(pszClass, NULL) == NULL)
            return true;
        Sleep(100);
    }
    return false;
}

bool CRunningProgram::Start(CTrayStandIn& tray, const Program& program, std::string* pError)
{
    if (!WaitForNoWindow(program.pszWindowClass)) {
        *pError = std::string("a window of class ") + program.pszWindowClass + " stays from an earlier run";
        return false;
    }
    if (!tray.IsFirstTray()) {
        *pError = "the stand-in notification area is no longer the one the shell finds";
        return false;
    }
    std::string commandLine = "\"" + program.exe + "\"" + (program.arguments.empty() ? "" : " " + program.arguments);
    std::vector<char> cmd(commandLine.begin(), commandLine.end());
    cmd.push_back('\0');
    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    tray.Watch(0);
    m_dwStartTick = GetTickCount();
    LONGLONG llStart = Now();
    if (!CreateProcessA(NULL, cmd.data(), NULL, NULL, FALSE, CREATE_SUSPENDED, NULL, NULL, &si, &pi)) {
        *pError = "could not start " + commandLine;
        return false;
    }
    // Created suspended only to know the process id before it can add its icon.
    tray.Watch(pi.dwProcessId);
    ResumeThread(pi.hThread);
    CloseHandle(pi.hThread);
    m_hProcess = pi.hProcess;
    m_dwProcessId = pi.dwProcessId;
    LONGLONG llIcon = 0;
    if (!tray.WaitForAdd(m_hProcess, kIconTimeoutMs, &llIcon, &m_hwnd)) {
        DWORD dwCode = 0;
        GetExitCodeProcess(m_hProcess, &dwCode);
        *pError = std::string(program.pszLabel) + " added no icon (" +
                  (dwCode == STILL_ACTIVE ? "timed out" : "ended with code " + std::to_string(dwCode)) + ")";
        return false;
    }
    DWORD_PTR dwResult = 0;
    if (!SendMessageTimeoutA(m_hwnd, WM_NULL, 0, 0, SMTO_NORMAL, kReadyTimeoutMs, &dwResult)) {
        *pError = std::string(program.pszLabel) + " did not answer after its icon";
        return false;
    }
    LONGLONG llReady = Now();
    m_iconMs = Ms(llIcon - llStart);
    m_readyMs = Ms(llReady - llStart);
    return true;
}

bool CRunningProgram::Close()
{
    if (m_hProcess == NULL)
        return true;
    if (m_hwnd != NULL)
        PostMessageA(m_hwnd, WM_CLOSE, 0, 0);
    bool fEnded = WaitForSingleObject(m_hProcess, m_hwnd != NULL ? kExitTimeoutMs : 0) == WAIT_OBJECT_0;
    if (!fEnded) {
        TerminateProcess(m_hProcess, 1);
        WaitForSingleObject(m_hProcess, kExitTimeoutMs);
    }
    CloseHandle(m_hProcess);
    m_hProcess = NULL;
    m_hwnd = NULL;
    return fEnded;
}

std::string FileName(const std::string& path)
{
    size_t at = path.find_last_of("\\/");
    return at == std::string::npos ? path : path.substr(at + 1);
}

// Processor time of a running program by the finest account at hand: the
// scheduler's own under Wine, else the system's thread times (10 ms steps).
class CCpuMeter {
public:
    CCpuMeter(const CRunningProgram& run, const std::string& exe)
        : m_run(run), m_nUnixPid(FindUnixProcess(FileName(exe))), m_startMs(Read())
    {
    }
    double Elapsed() const
    {
        double endMs = Read();
        return m_startMs >= 0 && endMs >= 0 ? endMs - m_startMs : -1;
    }
    bool Fine() const { return m_nUnixPid != 0; }
    int UnixPid() const { return m_nUnixPid; }
    // The time the program had used when the meter was made.
    double AtStart() const { return m_startMs; }

private:
    double Read() const
    {
        return m_nUnixPid != 0 ? UnixCpuMs(m_nUnixPid) : ProcessCpuMs(m_run.Process(), m_run.ProcessId());
    }
    const CRunningProgram& m_run;
    int m_nUnixPid;
    double m_startMs;
};

struct Samples {
    std::vector<double> icon, ready, afterIcon, cpuMs, peakKiB;
    std::vector<DWORD> startTicks;
};

struct Idle {
    double cpuMs = -1;
    double peakKiB = -1;
    double serverMs = -1;  // the Wine server's time in the same stretch
    bool fFine = false;    // measured to the nanosecond, not in 10 ms steps
    std::map<std::string, double> resident;  // KiB by mapping at the end (Wine only)
};

struct SizeResult {
    int nLines = 0;
    Samples a, b;
    Idle idleA, idleB;
    std::vector<double> lookups;
};

bool RunAndRecord(CTrayStandIn& tray, const Program& program, Samples* pSamples, std::string* pError)
{
    CRunningProgram run;
    if (!run.Start(tray, program, pError))
        return false;
    SIZE_T cbPeak = PeakWorkingSet(run.Process());
    double cpuMs = CCpuMeter(run, program.exe).AtStart();
    if (!run.Close()) {
        *pError = std::string(program.pszLabel) + " did not end on WM_CLOSE";
        return false;
    }
    if (pSamples != NULL) {
        pSamples->icon.push_back(run.IconMs());
        pSamples->ready.push_back(run.ReadyMs());
        pSamples->afterIcon.push_back(run.ReadyMs() - run.IconMs());
        pSamples->peakKiB.push_back(static_cast<double>(cbPeak) / 1024.0);
        pSamples->startTicks.push_back(run.StartTick());
        if (cpuMs >= 0)
            pSamples->cpuMs.push_back(cpuMs);
    }
    return true;
}

// Both programs started, then left alone for the given time; the processor time
// each used in that stretch, and its peak working set at the end. The Wine
// server's time in the stretch goes with the agent's: it serves both programs'
// system calls, and the minimal program makes none while it waits.
bool MeasureIdle(CTrayStandIn& tray, const Program* pA, const Program& b, int nSeconds, Idle* pIdleA, Idle* pIdleB,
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

bool MeasureSize(CTrayStandIn& tray, const Options& options, int nLines, SizeResult* pResult, std::string* pError)
{
    CBenchPrinter printer(nLines);
    if (!printer.Ready(pError))
        return false;
    pResult->nLines = printer.Lines();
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

// ---- Report ----

double Median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

std::string Figure(double value, int nDecimals = 1)
{
    if (value < 0)
        return "n/a";
    char sz[64];
    snprintf(sz, sizeof(sz), "%.*f", nDecimals, value);
    return sz;
}

std::string Ratio(double a, double b)
{
    return a < 0 || b <= 0 ? "n/a" : Figure(a / b, 2);
}

std::string StatsCells(const std::vector<double>& values, int nDecimals)
{
    if (values.empty())
        return "n/a | n/a | n/a";
    return Figure(Median(values), nDecimals) + " | " + Figure(*std::min_element(values.begin(), values.end()), nDecimals) +
           " | " + Figure(*std::max_element(values.begin(), values.end()), nDecimals);
}

std::string Row(int nLines, const char* pszMeasure, const std::vector<double>& a, const std::vector<double>& b,
                int nDecimals)
{
    return "| " + std::to_string(nLines) + " | " + pszMeasure + " | " + StatsCells(a, nDecimals) + " | " +
           StatsCells(b, nDecimals) + " | " + Ratio(a.empty() ? -1 : Median(a), b.empty() ? -1 : Median(b)) + " |\n";
}

std::vector<double> Less(const std::vector<double>& values, double amount)
{
    std::vector<double> result;
    for (double value : values)
        result.push_back(value - amount);
    return result;
}

std::vector<double> One(double value)
{
    return value < 0 ? std::vector<double>() : std::vector<double>{value};
}

std::string Verdict(bool fMet)
{
    return fMet ? "met" : "**missed**";
}

const SizeResult* Find(const std::vector<SizeResult>& results, int nRequested, const std::vector<int>& requested)
{
    for (size_t i = 0; i < requested.size() && i < results.size(); ++i) {
        if (requested[i] == nRequested)
            return &results[i];
    }
    return NULL;
}

std::string Goals(const Options& options, const std::vector<SizeResult>& results, int nIdleSeconds)
{
    std::string text = "\nGoals:\n\n";
    const SizeResult* p30 = Find(results, 30, options.lines);
    const SizeResult* p300 = Find(results, 300, options.lines);
    const SizeResult* p3000 = Find(results, 3000, options.lines);
    if (p300 != NULL) {
        double ms = Median(p300->lookups);
        text += "- One lookup at " + std::to_string(p300->nLines) + " lines: " + Figure(ms, 2) +
                " ms median (goal under 3 ms): " + Verdict(ms >= 0 && ms < 3.0) + "\n";
    }
    if (p30 != NULL && p300 != NULL && p3000 != NULL) {
        double m30 = Median(p30->lookups), m300 = Median(p300->lookups), m3000 = Median(p3000->lookups);
        double growth = m3000 / m300, lineGrowth = static_cast<double>(p3000->nLines) / p300->nLines;
        text += "- Lookup growth: " + Figure(m30, 2) + " / " + Figure(m300, 2) + " / " + Figure(m3000, 2) +
                " ms at " + std::to_string(p30->nLines) + " / " + std::to_string(p300->nLines) + " / " +
                std::to_string(p3000->nLines) + " lines; " + Figure(growth, 2) + " times the time for " +
                Figure(lineGrowth, 2) + " times the lines (goal linear, taken as at most 1.5 times the line ratio): " +
                Verdict(m300 > 0 && growth <= 1.5 * lineGrowth) + "\n";
    }
    if (results.empty() || results[0].a.icon.empty())
        return text + "- The agent was not run: no figures for the other goals.\n";
    for (const SizeResult& result : results) {
        double a = Median(result.a.icon) - kAgentStartSleepMs, b = Median(result.b.icon);
        text += "- Start-to-icon at " + std::to_string(result.nLines) + " lines, less the 100 ms start-up sleep: " +
                Figure(a) + " ms, " + Ratio(a, b) + " times B's " + Figure(b) + " ms (goal at most 1.5): " +
                Verdict(b > 0 && a <= 1.5 * b) + "\n";
    }
    const std::pair<const SizeResult*, double> readyGoals[] = {{p300, 1000.0}, {p3000, 5000.0}};
    for (const auto& goal : readyGoals) {
        if (goal.first == NULL)
            continue;
        double ms = Median(goal.first->a.afterIcon);
        text += "- Start-to-ready less start-to-icon at " + std::to_string(goal.first->nLines) + " lines: " +
                Figure(ms) + " ms (goal at most " + Figure(goal.second, 0) + " ms): " + Verdict(ms <= goal.second) + "\n";
    }
    for (const SizeResult& result : results) {
        if (result.idleA.cpuMs < 0)
            continue;
        double perMinute = result.idleA.cpuMs * 60.0 / nIdleSeconds;
        text += "- Idle processor time at " + std::to_string(result.nLines) + " lines: " + Figure(perMinute) +
                " ms per minute (goal under 20 ms): " + Verdict(perMinute < 20.0) + "\n";
    }
    for (const SizeResult& result : results) {
        double a = Median(result.a.peakKiB), b = Median(result.b.peakKiB);
        text += "- Peak working set at " + std::to_string(result.nLines) + " lines: " + Figure(a, 0) + " KiB, " +
                Figure(a - b, 0) + " KiB above B's (goal at most 2048 KiB above): " + Verdict(a - b <= 2048.0) + "\n";
    }
    return text;
}

// Where A's resident memory exceeds B's, by mapping, the largest differences first.
std::string ResidentDifference(const SizeResult& result)
{
    if (result.idleA.resident.empty() || result.idleB.resident.empty())
        return std::string();
    std::map<std::string, double> difference = result.idleA.resident;
    for (const auto& entry : result.idleB.resident)
        difference[entry.first] -= entry.second;
    double total = 0;
    std::vector<std::pair<double, std::string>> order;
    for (const auto& entry : difference) {
        total += entry.second;
        order.push_back({entry.second, entry.first});
    }
    std::sort(order.rbegin(), order.rend());
    std::string text = "\nResident memory after the idle stretch at " + std::to_string(result.nLines) +
                       " lines, A less B by mapping (KiB; all mappings together " + Figure(total, 0) + "):";
    for (size_t i = 0; i < order.size() && i < 10 && order[i].first > 0; ++i)
        text += (i == 0 ? " " : ", ") + order[i].second + " " + Figure(order[i].first, 0);
    return text + "\n";
}

std::string Report(const Options& options, const std::vector<SizeResult>& results, const std::string& setting)
{
    std::string text = setting + "\n\n";
    text += "| Lines | Measure | A median | A min | A max | B median | B min | B max | A/B (medians) |\n";
    text += "|---:|---|---:|---:|---:|---:|---:|---:|---:|\n";
    for (const SizeResult& r : results) {
        text += Row(r.nLines, "start-to-icon, ms", r.a.icon, r.b.icon, 1);
        text += Row(r.nLines, "start-to-icon less 100 ms sleep (A), ms", Less(r.a.icon, kAgentStartSleepMs), r.b.icon, 1);
        text += Row(r.nLines, "start-to-ready, ms", r.a.ready, r.b.ready, 1);
        text += Row(r.nLines, "ready less icon, ms", r.a.afterIcon, r.b.afterIcon, 1);
        text += Row(r.nLines, "processor time to ready, ms", r.a.cpuMs, r.b.cpuMs, 1);
        text += Row(r.nLines, "peak working set at ready, KiB", r.a.peakKiB, r.b.peakKiB, 0);
        if (options.nIdleSeconds > 0) {
            const std::string idle = "processor time idle " + std::to_string(options.nIdleSeconds) + " s, ms" +
                                     (r.idleB.fFine ? "" : " (10 ms steps)");
            text += Row(r.nLines, idle.c_str(), One(r.idleA.cpuMs), One(r.idleB.cpuMs), 1);
            text += Row(r.nLines, "Wine server's processor time in that stretch (whole prefix), ms", One(r.idleA.serverMs),
                        std::vector<double>(), 1);
            text += Row(r.nLines, "peak working set after idle, KiB", One(r.idleA.peakKiB), One(r.idleB.peakKiB), 0);
        }
        text += Row(r.nLines, "one lookup (A's installation data), ms", r.lookups, std::vector<double>(), 2);
    }
    if (!results.empty())
        text += ResidentDifference(results.back());
    text += "\nFile sizes: A " + Figure(static_cast<double>(FileSize(options.agent)), 0) + " bytes (" + options.agent +
            "), B " + Figure(static_cast<double>(FileSize(options.mini)), 0) + " bytes (" + options.mini + ")\n";
    return text + Goals(options, results, options.nIdleSeconds);
}

std::string RegString(HKEY hRoot, const char* pszPath, const char* pszName)
{
    char sz[260] = {0};
    DWORD cb = sizeof(sz) - 1;
    HKEY hKey = NULL;
    if (RegOpenKeyExA(hRoot, pszPath, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return std::string();
    if (RegQueryValueExA(hKey, pszName, NULL, NULL, reinterpret_cast<BYTE*>(sz), &cb) != ERROR_SUCCESS)
        sz[0] = '\0';
    RegCloseKey(hKey);
    return sz;
}

std::string Setting(const CTrayStandIn& tray, const Options& options)
{
    const std::string desktop = RegString(HKEY_CURRENT_USER, "Software\\Wine\\Explorer", "Desktop");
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

// ---- Traced start ----

const char kLogKey[] = "SOFTWARE\\NOVRA\\KIV3";
const int kTracedRuns = 5;

std::string LogPath()
{
    char szFolder[MAX_PATH] = {0};
    if (!SHGetSpecialFolderPathA(NULL, szFolder, CSIDL_COMMON_APPDATA, FALSE))
        return std::string();
    const std::string novra = std::string(szFolder) + "\\NOVRA";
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
        at = end == std::string::npos ? log.size() : end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        unsigned nPid = 0, nMinutes = 0, nSeconds = 0, nMs = 0;
        int nUsed = 0;
        if (sscanf(line.c_str(), "%x;%u:%u.%u; %n", &nPid, &nMinutes, &nSeconds, &nMs, &nUsed) < 4 || nUsed == 0)
            continue;
        double ms = nMinutes * 60000.0 + nSeconds * 1000.0 + nMs;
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
    return text.substr(0, text.find(" : "));
}

// Time after each kind of line, up to the next line, summed over the log.
std::map<std::string, double> Shares(const std::vector<LogLine>& lines)
{
    std::map<std::string, double> shares;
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
    printf("Agent with its debug log on, %d runs after a warm-up: start-to-icon median %.1f ms, start-to-ready "
           "median %.1f ms; from process creation to the log's first line median %.0f ms (min %.0f, max %.0f).\n\n"
           "The last run's log (ms since its first line):\n",
           static_cast<int>(logs.size()), Median(samples.icon), Median(samples.ready), Median(toFirstLine),
           *std::min_element(toFirstLine.begin(), toFirstLine.end()),
           *std::max_element(toFirstLine.begin(), toFirstLine.end()));
    for (const LogLine& line : logs.back())
        printf("%8.0f  %s\n", line.ms, line.text.c_str());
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
    std::sort(order.rbegin(), order.rend());
    printf("\nMedian time after each kind of line, up to the next line, summed per run (ms):\n");
    for (size_t i = 0; i < order.size() && i < 20; ++i)
        printf("%8.0f  %s\n", order[i].first, order[i].second.c_str());
}

int TraceAgent(CTrayStandIn& tray, const Options& options)
{
    CBenchPrinter printer(options.nTraceLines);
    std::string error;
    const std::string logPath = LogPath();
    if (!printer.Ready(&error) || logPath.empty()) {
        fprintf(stderr, "%s\n", error.empty() ? "no folder for the debug log" : error.c_str());
        return 1;
    }
    const Program a = {"A", options.agent, "/P\"" + printer.PrinterName() + "\"", "TrayIconWClass"};
    if (!RunAndRecord(tray, a, NULL, &error)) {
        fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    Samples samples;
    std::vector<std::vector<LogLine>> logs;
    std::vector<double> toFirstLine;  // process creation to the first log line, by tick counts
    for (int i = 0; i < kTracedRuns; ++i) {
        DeleteFileA(logPath.c_str());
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
        toFirstLine.push_back(firstMs - static_cast<double>(samples.startTicks.back()));
    }
    DeleteFileA(logPath.c_str());
    printf("%d lines of installation data.\n", printer.Lines());
    PrintTrace(logs, toFirstLine, samples);
    return 0;
}

std::vector<int> ParseList(const char* pszText)
{
    std::vector<int> values;
    for (const char* p = pszText; *p != '\0';) {
        char* pEnd = NULL;
        long value = strtol(p, &pEnd, 10);
        if (pEnd == p)
            break;
        if (value > 0)
            values.push_back(static_cast<int>(value));
        p = *pEnd == ',' ? pEnd + 1 : pEnd;
    }
    return values;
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
        else if (name == "--lines")
            pOptions->lines = ParseList(pszValue);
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
    return argc % 2 == 1 && !pOptions->lines.empty() && pOptions->nPairs > 0 && pOptions->nLookups > 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, &options)) {
        fprintf(stderr, "usage: startbench [--agent EXE] [--mini EXE] [--lines 30,300,3000] [--pairs N] "
                        "[--idle SECONDS] [--lookups N] [--out FILE]\n");
        return 2;
    }
    if (!testsupport::PathExists(options.agent))
        fprintf(stderr, "no agent at %s: B alone is measured\n", options.agent.c_str());
    CTrayStandIn tray;
    std::string error;
    if (!tray.Start(&error)) {
        fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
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
