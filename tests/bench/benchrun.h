// Starting and timing one program for the start-up benchmark: created, watched
// until the stand-in notification area receives its icon and its window answers,
// measured, and closed with WM_CLOSE.
#pragma once
#include "tests/support/agentprocess.h"
#include "tests/support/faketray.h"
#include <windows.h>
#include <memory>
#include <string>
#include <vector>

// A program to start: a label for messages, the exe, its arguments, and the class
// of its window (a window left from an earlier run is waited out).
struct Program {
    const char* pszLabel;
    std::string exe;
    std::string arguments;
    const char* pszWindowClass;
};

// Milliseconds of a difference of performance-counter readings; a reading now.
double Ms(LONGLONG llTicks);
LONGLONG Now();
// The median of the values; -1 when there are none.
double Median(std::vector<double> values);

// One started program, from creation to its ready window, closed on destruction.
class CRunningProgram {
public:
    CRunningProgram() : m_hwnd(NULL), m_dwStartTick(0), m_iconMs(0), m_readyMs(0) {}
    ~CRunningProgram() { Close(); }
    CRunningProgram(const CRunningProgram&) = delete;
    CRunningProgram& operator=(const CRunningProgram&) = delete;

    bool Start(testsupport::CFakeTray& tray, const Program& program, std::string* pError);
    // Posts WM_CLOSE and waits for the end; false when the program had to be stopped.
    bool Close();
    HANDLE Process() const { return m_process ? m_process->Process() : NULL; }
    DWORD ProcessId() const { return m_process ? m_process->ProcessId() : 0; }
    // The system's tick count just before the process was created.
    DWORD StartTick() const { return m_dwStartTick; }
    double IconMs() const { return m_iconMs; }
    double ReadyMs() const { return m_readyMs; }

private:
    std::unique_ptr<testsupport::CAgentProcess> m_process;
    HWND m_hwnd;
    DWORD m_dwStartTick;
    double m_iconMs;
    double m_readyMs;
};

// Processor time of a running program by the finest account at hand: the
// scheduler's own under Wine, else the system's thread times (10 ms steps).
class CCpuMeter {
public:
    CCpuMeter(const CRunningProgram& run, const std::string& exe);
    // The time used since the meter was made; -1 when it cannot be had.
    double Elapsed() const;
    bool Fine() const { return m_nUnixPid != 0; }
    int UnixPid() const { return m_nUnixPid; }
    // The time the program had used when the meter was made.
    double AtStart() const { return m_startMs; }

private:
    double Read() const;
    const CRunningProgram& m_run;
    int m_nUnixPid;
    double m_startMs;
};

// What the runs of one program measured.
struct Samples {
    std::vector<double> icon, ready, afterIcon, cpuMs, peakKiB;
    std::vector<DWORD> startTicks;
};

// Starts the program, records what it measured (when pSamples is given) and closes it.
bool RunAndRecord(testsupport::CFakeTray& tray, const Program& program, Samples* pSamples, std::string* pError);
