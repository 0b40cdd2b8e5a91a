// The agent program as the reliability tests drive it: the test driver with
// a stand-in status-monitor program, agent processes started plainly or with
// a fault injected, and what the tests look at from outside: the shared map,
// the agent's window, its handle count and the message boxes it shows.
#pragma once
#include "tests/support/agentdriver.h"
#include "tests/support/agentprocess.h"
#include "tests/support/faultinjection.h"
#include "tests/support/mapreader.h"
#include <windows.h>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace reliability {

const DWORD kStartBoundMs = 30000;  // an agent is up or has ended within this
const DWORD kSendTimeoutMs = 15000;

// True when the counts of the full run are asked for (RELIABILITY_FULL=1).
bool FullCounts();

using testsupport::CAgentDriver;
using testsupport::Registration;

// A driver whose installation data names a stand-in status-monitor program.
std::unique_ptr<CAgentDriver> NewAgentDriver(const std::string& driverName, const std::string& stem);

// The number of kernel handles (files, keys, events, ...) open in the process,
// found by duplicating every handle value in turn; the keys that Wine's own
// display-device cache holds are not counted.
int CountHandles(HANDLE hProcess);

// Closes every message box of one process as soon as it appears and keeps its text.
class CBoxCloser {
public:
    explicit CBoxCloser(DWORD dwProcessId);
    ~CBoxCloser();
    CBoxCloser(const CBoxCloser&) = delete;
    CBoxCloser& operator=(const CBoxCloser&) = delete;
    std::vector<std::string> Texts();

private:
    void Watch();
    DWORD m_dwProcessId;
    std::atomic<bool> m_fStop{false};
    std::mutex m_lock;
    std::vector<std::string> m_texts;
    std::thread m_thread;
};

// An agent process as the reliability tests watch it: every message box it
// shows is closed and kept, and it counts as up only once it has settled.
class CAgent : public testsupport::CAgentProcess {
public:
    // Suspended, it runs from Resume on (agents started at the same moment).
    explicit CAgent(const std::string& commandLine, StartMode mode = kRun);
    CAgent(const std::string& commandLine, const testsupport::FaultPlan& plan);

    // The agent is up when its message loop runs (the process is idle), no
    // message box is open and the map names its window under the key. The
    // window, or null when the process ended or the bound passed.
    HWND WaitUp(const std::string& key, DWORD dwBoundMs = kStartBoundMs);
    // The same without the map: its window once the message loop runs.
    HWND WaitIdleWindow(DWORD dwBoundMs = kStartBoundMs);
    HWND Window() const { return m_hWnd; }
    // Sends a message and waits for it to be handled; false on timeout.
    bool Send(UINT uMsg, WPARAM wParam, LPARAM lParam);
    bool Close(DWORD dwBoundMs = kEndBoundMs);
    std::vector<std::string> Boxes() { return m_boxes ? m_boxes->Texts() : std::vector<std::string>(); }

private:
    void WatchBoxes();
    // Polls until find gives a window on several polls in a row while the process is idle.
    HWND WaitSettled(const std::function<HWND()>& find, DWORD dwBoundMs);
    HWND RegisteredWindow(const std::string& key) const;

    HWND m_hWnd = NULL;
    std::unique_ptr<CBoxCloser> m_boxes;
};

// The agent's frame windows of a process.
std::vector<HWND> AgentWindowsOf(DWORD dwProcessId);
// All agent frame windows of the session.
std::vector<HWND> AllAgentWindows();

} // namespace reliability
