// A stand-in for the shell's notification area inside the test program: a
// hidden window of the class the shell's icon calls look for, on a thread of
// its own, that accepts every call and records what it was told.
#pragma once
#include <windows.h>
#include <shellapi.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct TrayCall {
    DWORD dwMessage;  // NIM_ADD, NIM_MODIFY, NIM_DELETE ...
    DWORD dwWindow;   // the icon's window
    UINT uFlags;
    std::string tip;
    std::string data;  // the whole record as the shell passed it, picture included
};

class CFakeTray {
public:
    CFakeTray();
    ~CFakeTray();
    CFakeTray(const CFakeTray&) = delete;
    CFakeTray& operator=(const CFakeTray&) = delete;

    // True when the shell's icon calls reach this window.
    bool IsReady() const { return m_hWnd != NULL && FindWindowA("Shell_TrayWnd", NULL) == m_hWnd; }
    HWND Window() const { return m_hWnd; }

    std::vector<TrayCall> Calls() const;
    // The calls of one message for one window (0: any window).
    std::vector<TrayCall> CallsOf(DWORD dwMessage, DWORD dwWindow = 0) const;
    // Waits until there are at least nCount such calls.
    bool WaitForCalls(DWORD dwMessage, DWORD dwWindow, size_t nCount, DWORD dwTimeoutMs = 10000) const;

private:
    static LRESULT CALLBACK WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    void Run(HANDLE hReady);
    void Record(const COPYDATASTRUCT& copyData);

    mutable std::mutex m_mutex;
    std::vector<TrayCall> m_calls;
    HWND m_hWnd;
    DWORD m_dwThreadId;
    std::thread m_thread;
};
