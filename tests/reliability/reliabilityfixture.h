// The agent program as the reliability tests drive it: a driver with its
// installation folder (profile, resource, bitmap, printer and auxiliary
// libraries, a stand-in status-monitor program), printers of that driver with
// the start-up registration a logon start leaves (Run value, parameter file,
// target key), agent processes started plainly or with a fault injected, and
// what the tests look at from outside: the shared map, the agent's window,
// its handle count and the message boxes it shows.
#pragma once
#include "tests/support/agentprocess.h"
#include "tests/support/faultinjection.h"
#include "tests/support/files.h"
#include "tests/support/mapreader.h"
#include "tests/support/spooler.h"
#include <windows.h>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace reliability {

const char kModel[] = "MODEL1";
const DWORD kStartBoundMs = 30000;  // an agent is up or has ended within this
const DWORD kSendTimeoutMs = 15000;

// True when the counts of the full run are asked for (RELIABILITY_FULL=1).
bool FullCounts();

// One printer's registration as a logon start leaves it.
struct Registration {
    bool fRunValue = false;
    bool fParamFile = false;
    bool fTarget = false;
    bool All() const { return fRunValue && fParamFile && fTarget; }
    bool None() const { return !fRunValue && !fParamFile && !fTarget; }
};

class CAgentDriver {
public:
    // stem: distinct per test program run (driver files share one directory).
    CAgentDriver(const std::string& driverName, const std::string& stem);
    ~CAgentDriver();
    CAgentDriver(const CAgentDriver&) = delete;
    CAgentDriver& operator=(const CAgentDriver&) = delete;

    bool Ready() const { return m_fReady; }
    const std::string& Name() const { return m_name; }
    std::string InstallFile(const std::string& name) const { return m_install.File(name); }
    // The installed installation-data file and the driver's profile.
    std::string InstallDataPath() const;
    std::string ProfilePath() const { return m_install.File("taprofile.ini"); }
    // Puts the standard installation data, profile and DLLs back.
    bool Restore();

    bool AddPrinter(const std::string& printer);
    // Deletes the printer from the spooler; its registration stays for the agent to clean.
    bool DeletePrinter(const std::string& printer);
    // Writes the Run value, its parameter file and the target key of the printer.
    bool Register(const std::string& printer);
    Registration RegistrationOf(const std::string& printer) const;
    void Unregister(const std::string& printer);
    // Deletes the printer's target key, as before its agent's first start.
    void ForgetTarget(const std::string& printer);
    // The command line of the printer's Run value.
    std::string RunCommandLine(const std::string& printer, bool fAlt = false) const;
    std::string ParamFile(const std::string& printer) const;

private:
    bool PlaceInstallFolder();
    std::string StandardInstallData() const;

    std::string m_name;
    std::string m_stem;
    testsupport::CTempDir m_install;
    std::unique_ptr<testsupport::CScopedDriver> m_driver;
    std::vector<std::string> m_printers;
    bool m_fReady = false;
};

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
