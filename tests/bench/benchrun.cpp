// Starting and timing one program for the start-up benchmark (see benchrun.h).
#include "tests/bench/benchrun.h"
#include "tests/bench/procstats.h"
#include "tests/support/poll.h"
#include <algorithm>

namespace {

// Limits for the icon to arrive, for the window to answer after it, and for the program to exit
// after WM_CLOSE.
const DWORD kIconTimeoutMs = 120000;
const DWORD kReadyTimeoutMs = 300000;
const DWORD kExitTimeoutMs = 30000;

// Another program's window of the class makes the agent wait longer at start:
// wait until the previous run's window is gone.
bool WaitForNoWindow(const char* pszClass)
{
    // Polls every 100 ms for up to 10 s.
    return testsupport::WaitUntil(10000, [pszClass]() { return FindWindowA(pszClass, NULL) == NULL; }, 100);
}

std::string FileName(const std::string& path)
{
    // Strips either separator, so "C:\bin/agent.exe" gives "agent.exe"; a path with none is
    // returned whole.
    size_t at = path.find_last_of("\\/");
    return at == std::string::npos ? path : path.substr(at + 1);
}

} // namespace

double Ms(LONGLONG llTicks)
{
    static LONGLONG s_llFrequency = 0;
    // The counter frequency is read once and kept for all later calls.
    if (s_llFrequency == 0) {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        s_llFrequency = frequency.QuadPart;
    }
    // Example: 3,000,000 ticks at a frequency of 10,000,000 give 300 ms.
    return static_cast<double>(llTicks) * 1000.0 / static_cast<double>(s_llFrequency);
}

LONGLONG Now()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    // An even count averages the two middle values: {1, 3, 5, 7} gives 4.
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

bool CRunningProgram::Start(testsupport::CFakeTray& tray, const Program& program, std::string* pError)
{
    if (!WaitForNoWindow(program.pszWindowClass)) {
        *pError = std::string("a window of class ") + program.pszWindowClass + " stays from an earlier run";
        return false;
    }
    if (!tray.IsReady()) {
        *pError = "the stand-in notification area is no longer the one the shell finds";
        return false;
    }
    std::string commandLine = "\"" + program.exe + "\"" + (program.arguments.empty() ? "" : " " + program.arguments);
    // Watching no process first keeps an add from an earlier run from being taken; the new process
    // is watched only once its id is known, before it resumes.
    tray.Watch(0);
    // Tick count kept so the traced mode can compare it with the debug log's times.
    m_dwStartTick = GetTickCount();
    LONGLONG llStart = Now();
    // Created suspended only to know the process id before it can add its icon.
    m_process.reset(new testsupport::CAgentProcess(commandLine, testsupport::CAgentProcess::kSuspended));
    if (!m_process->Started()) {
        *pError = "could not start " + commandLine;
        return false;
    }
    tray.Watch(m_process->ProcessId());
    m_process->Resume();
    LONGLONG llIcon = 0;
    // Also fails when the process ends before adding an icon; the exit code then tells a timeout
    // from an early end.
    if (!tray.WaitForAdd(Process(), kIconTimeoutMs, &llIcon, &m_hwnd)) {
        DWORD dwCode = 0;
        GetExitCodeProcess(Process(), &dwCode);
        *pError = std::string(program.pszLabel) + " added no icon (" +
                  (dwCode == STILL_ACTIVE ? "timed out" : "ended with code " + std::to_string(dwCode)) + ")";
        return false;
    }
    DWORD_PTR dwResult = 0;
    // WM_NULL is answered only when the window's thread handles messages, so the ready time marks
    // the first time its message loop answers.
    if (!SendMessageTimeoutA(m_hwnd, WM_NULL, 0, 0, SMTO_NORMAL, kReadyTimeoutMs, &dwResult)) {
        *pError = std::string(program.pszLabel) + " did not answer after its icon";
        return false;
    }
    LONGLONG llReady = Now();
    // Both times run from just before process creation, so creation itself is counted.
    m_iconMs = Ms(llIcon - llStart);
    m_readyMs = Ms(llReady - llStart);
    return true;
}

bool CRunningProgram::Close()
{
    if (!m_process)
        return true;
    if (m_hwnd != NULL)
        PostMessageA(m_hwnd, WM_CLOSE, 0, 0);
    // Without a window no WM_CLOSE was sent, so the wait is zero.
    bool fEnded = m_process->WaitEnd(m_hwnd != NULL ? kExitTimeoutMs : 0);
    m_process.reset();
    m_hwnd = NULL;
    return fEnded;
}

// The start reading uses m_nUnixPid, which is initialised first because it is declared before
// m_startMs.
CCpuMeter::CCpuMeter(const CRunningProgram& run, const std::string& exe)
    : m_run(run), m_nUnixPid(FindUnixProcess(FileName(exe))), m_startMs(Read())
{
}

double CCpuMeter::Elapsed() const
{
    double endMs = Read();
    // -1 when either reading failed.
    return m_startMs >= 0 && endMs >= 0 ? endMs - m_startMs : -1;
}

double CCpuMeter::Read() const
{
    // With a Unix process found by the exe's file name the scheduler's time is read; otherwise the
    // process's own times.
    return m_nUnixPid != 0 ? UnixCpuMs(m_nUnixPid) : ProcessCpuMs(m_run.Process(), m_run.ProcessId());
}

bool RunAndRecord(testsupport::CFakeTray& tray, const Program& program, Samples* pSamples, std::string* pError)
{
    CRunningProgram run;
    if (!run.Start(tray, program, pError))
        return false;
    // Both peak and processor time are read after the window answers and before closing, so they
    // cover creation to ready.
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
        // Processor time is kept only when it could be read, so cpuMs may hold fewer samples than
        // the other lists.
        if (cpuMs >= 0)
            pSamples->cpuMs.push_back(cpuMs);
    }
    return true;
}
