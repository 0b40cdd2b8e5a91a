// A stand-in for the shell's notification area inside a test or benchmark
// program: a hidden topmost window of the class the shell's icon calls look
// for, on a thread of its own, that answers every call with TRUE, records what
// it was told and can time the first icon of one process.
#pragma once
#include <windows.h>
#include <shellapi.h>
#include <string>
#include <vector>

namespace testsupport {

struct TrayCall {
    DWORD dwMessage;  // NIM_ADD, NIM_MODIFY, NIM_DELETE ...
    DWORD dwWindow;   // the icon's window
    UINT uFlags;
    std::string tip;
    std::string data;  // the whole record as the shell passed it, picture included
};

// Lets the system's own notification area come up first: Wine starts it with
// its desktop process on the first need of a desktop window, and one that came
// up after the stand-in would stand ahead of it.
void AwaitSystemTray();

class CFakeTray {
public:
    CFakeTray();
    ~CFakeTray();
    CFakeTray(const CFakeTray&) = delete;
    CFakeTray& operator=(const CFakeTray&) = delete;

    // True while the shell's icon calls reach this window: it is the first of its class.
    bool IsReady() const { return m_hWnd != NULL && FindWindowA("Shell_TrayWnd", NULL) == m_hWnd; }
    HWND Window() const { return m_hWnd; }
    // How many other "Shell_TrayWnd" windows exist (the system's own notification area).
    int CountOtherTrays() const;

    std::vector<TrayCall> Calls() const;
    // The calls of one message for one window (0: any window).
    std::vector<TrayCall> CallsOf(DWORD dwMessage, DWORD dwWindow = 0) const;
    // Waits until there are at least nCount such calls.
    bool WaitForCalls(DWORD dwMessage, DWORD dwWindow, size_t nCount, DWORD dwTimeoutMs = 10000) const;

    // Watches for the first NIM_ADD that a window of the process sends (0: none).
    void Watch(DWORD dwProcessId);
    // Waits for that NIM_ADD or for the process to end; true with the
    // performance-counter reading at its receipt and the icon's window.
    bool WaitForAdd(HANDLE hProcess, DWORD dwTimeoutMs, LONGLONG* pllReceived, HWND* phwndIcon);

private:
    static DWORD WINAPI ThreadMain(void* pParam);
    static LRESULT CALLBACK WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    void OnCopyData(HWND hwndSender, const COPYDATASTRUCT& copyData);
    bool TakeWatchedAdd(HWND hwndSender, LONGLONG llReceived);

    HANDLE m_hThread;
    HANDLE m_hReady;     // the window exists (or could not be made)
    HANDLE m_hAdded;     // the watched process's NIM_ADD arrived
    HWND m_hWnd;
    mutable CRITICAL_SECTION m_lock;
    std::vector<TrayCall> m_calls;  // guarded by m_lock
    DWORD m_dwWatched;              // guarded by m_lock
    LONGLONG m_llAdded;             // guarded by m_lock
    HWND m_hwndIcon;                // guarded by m_lock
};

} // namespace testsupport
