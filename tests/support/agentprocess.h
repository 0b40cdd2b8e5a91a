// Test helper: a program the test starts and watches as a process (the agent,
// mostly): started plainly, suspended until Resume, with the fault-injection
// DLL and a fault plan, or with another DLL of the build loaded before it
// runs; waited for with a bound, and ended when the object goes.
#pragma once
#include "tests/support/faultinjection.h"
#include <windows.h>
#include <string>

namespace testsupport {

// The agent program built beside the test (or the alternative deliverable).
std::string AgentExe(bool fAlt = false);
// The command line of the agent with the arguments.
std::string AgentCommand(const std::string& arguments, bool fAlt = false);

class CAgentProcess {
public:
    enum StartMode { kRun, kSuspended };
    static constexpr DWORD kEndBoundMs = 20000;  // an agent ends within this after WM_CLOSE
    static constexpr DWORD kKilledExitCode = 997;

    explicit CAgentProcess(const std::string& commandLine, StartMode mode = kRun);
    CAgentProcess(const std::string& commandLine, const FaultPlan& plan);
    // The DLL built beside the test is loaded into the process before it runs.
    CAgentProcess(const std::string& commandLine, const std::string& dll);
    ~CAgentProcess();
    CAgentProcess(const CAgentProcess&) = delete;
    CAgentProcess& operator=(const CAgentProcess&) = delete;

    bool Started() const { return m_hProcess != NULL; }
    // Lets a process started suspended run.
    void Resume();
    HANDLE Process() const { return m_hProcess; }
    DWORD ProcessId() const { return m_dwProcessId; }
    bool IsRunning() const;
    // Waits for the end; false when it did not end within the bound (it is then killed).
    bool WaitEnd(DWORD dwBoundMs = kEndBoundMs);
    void Kill();
    // The exit code once ended; STILL_ACTIVE before.
    DWORD ExitCode() const { return m_dwExitCode; }

private:
    HANDLE m_hProcess = NULL;
    HANDLE m_hSuspendedThread = NULL;
    DWORD m_dwProcessId = 0;
    DWORD m_dwExitCode = STILL_ACTIVE;
};

} // namespace testsupport
