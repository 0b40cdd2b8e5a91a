// Starting and timing one program for the start-up benchmark (see benchrun.h).
#include "tests/bench/benchrun.h"
#include "tests/bench/procstats.h"
#include <algorithm>

namespace {

const DWORD kIconTimeoutMs = 120000;
const DWORD kReadyTimeoutMs = 300000;
const DWORD kExitTimeoutMs = 30000;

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

std::string FileName(const std::string& path)
{
    size_t at = path.find_last_of("\\/");
    return at == std::string::npos ? path : path.substr(at + 1);
}

} // namespace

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

double Median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    size_t n = values.size();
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

CCpuMeter::CCpuMeter(const CRunningProgram& run, const std::string& exe)
    : m_run(run), m_nUnixPid(FindUnixProcess(FileName(exe))), m_startMs(Read())
{
}

double CCpuMeter::Elapsed() const
{
    double endMs = Read();
    return m_startMs >= 0 && endMs >= 0 ? endMs - m_startMs : -1;
}

double CCpuMeter::Read() const
{
    return m_nUnixPid != 0 ? UnixCpuMs(m_nUnixPid) : ProcessCpuMs(m_run.Process(), m_run.ProcessId());
}

bool RunAndRecord(testsupport::CFakeTray& tray, const Program& program, Samples* pSamples, std::string* pError)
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
