/*
 * Starts a program, usually the agent, as a Windows process and keeps its handle, process id and
 * exit code. The process can start running, start suspended until Resume, or be started by the
 * fault-injection helpers with a fault plan or a DLL. WaitEnd and Kill both store the exit code
 * once the process has ended. The destructor resumes a suspended process, kills it if it is still
 * running, and closes the handles.
 */
#include "tests/support/agentprocess.h"
#include "tests/support/files.h"
#include <vector>

namespace testsupport {

std::string AgentExe(bool fAlt)
{
    return BinFile(fAlt ? "trayagent-alt.exe" : "trayagent.exe");
}

std::string AgentCommand(const std::string& arguments, bool fAlt)
{
    return "\"" + AgentExe(fAlt) + "\" " + arguments;
}

CAgentProcess::CAgentProcess(const std::string& commandLine, StartMode mode)
{
    // CreateProcessA may write into its command-line buffer, so it gets a writable,
    // null-terminated copy.
    std::vector<char> cmd(commandLine.begin(), commandLine.end());
    cmd.push_back('\0');
    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    const DWORD dwFlags = mode == kSuspended ? CREATE_SUSPENDED : 0;
    // On failure both handles stay NULL, so Started is false and the destructor only does the
    // Resume check.
    if (!CreateProcessA(NULL, cmd.data(), NULL, NULL, FALSE, dwFlags, NULL, NULL, &si, &pi))
        return;
    m_hProcess = pi.hProcess;
    m_dwProcessId = pi.dwProcessId;
    // Only a suspended start keeps the main thread handle, because Resume needs it.
    if (mode == kSuspended)
        m_hSuspendedThread = pi.hThread;
    else
        CloseHandle(pi.hThread);
}

// The process id is written by the start itself, so the handle is taken in the
// body, after every member has its first value.
CAgentProcess::CAgentProcess(const std::string& commandLine, const FaultPlan& plan)
{
    m_hProcess = StartWithFaults(commandLine, plan, &m_dwProcessId);
}

CAgentProcess::CAgentProcess(const std::string& commandLine, const std::string& dll)
{
    m_hProcess = StartWithDll(commandLine, dll, &m_dwProcessId);
}

CAgentProcess::~CAgentProcess()
{
    // Resume runs first so the kept thread handle is always closed, even for a process that is
    // about to be killed.
    Resume();
    if (m_hProcess == NULL)
        return;
    if (IsRunning())
        Kill();
    CloseHandle(m_hProcess);
}

void CAgentProcess::Resume()
{
    if (m_hSuspendedThread == NULL)
        return;
    ResumeThread(m_hSuspendedThread);
    CloseHandle(m_hSuspendedThread);
    m_hSuspendedThread = NULL;
}

bool CAgentProcess::IsRunning() const
{
    return m_hProcess != NULL && WaitForSingleObject(m_hProcess, 0) == WAIT_TIMEOUT;
}

bool CAgentProcess::WaitEnd(DWORD dwBoundMs)
{
    if (m_hProcess == NULL)
        return false;
    bool fEnded = WaitForSingleObject(m_hProcess, dwBoundMs) == WAIT_OBJECT_0;
    if (!fEnded)
        Kill();
    GetExitCodeProcess(m_hProcess, &m_dwExitCode);
    return fEnded;
}

void CAgentProcess::Kill()
{
    // kKilledExitCode lets tests tell a kill from a natural end. The wait gives termination up to
    // kEndBoundMs to finish before the code is read.
    TerminateProcess(m_hProcess, kKilledExitCode);
    WaitForSingleObject(m_hProcess, kEndBoundMs);
    GetExitCodeProcess(m_hProcess, &m_dwExitCode);
}

} // namespace testsupport
