// A stand-in notification area for the start-up benchmark: a hidden top-level
// window of class "Shell_TrayWnd" on its own thread, which the shell's
// Shell_NotifyIcon finds and sends its WM_COPYDATA to. It answers every request
// with TRUE and time-stamps the first NIM_ADD that comes from the process being
// watched, then hands the icon's window over to the benchmark.
#pragma once
#include <windows.h>
#include <string>

class CTrayStandIn {
public:
    CTrayStandIn();
    ~CTrayStandIn();
    CTrayStandIn(const CTrayStandIn&) = delete;
    CTrayStandIn& operator=(const CTrayStandIn&) = delete;

    // Creates the window on its thread and makes it the first window of its class,
    // the one the shell sends to. False with a reason when that cannot be had.
    bool Start(std::string* pError);
    // True while the stand-in is the window the shell finds first.
    bool IsFirstTray() const;
    // How many other "Shell_TrayWnd" windows exist (Wine's own notification area).
    int CountOtherTrays() const;
    // Makes the stand-in watch for the first NIM_ADD of the process.
    void Watch(DWORD dwProcessId);
    // Waits for that NIM_ADD or for the handle (the process) to end; true with the
    // counter reading at receipt and the icon's window.
    bool WaitForAdd(HANDLE hProcess, DWORD dwTimeoutMs, LONGLONG* pllReceived, HWND* phwndIcon);

private:
    static DWORD WINAPI ThreadMain(void* pParam);
    static LRESULT CALLBACK WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void OnCopyData(HWND hwndSender, const COPYDATASTRUCT* pData);
    bool RaiseToTop();

    HANDLE m_hThread;
    HANDLE m_hReady;      // the window exists (or could not be made)
    HANDLE m_hAdded;      // the watched process's NIM_ADD arrived
    HWND m_hWnd;
    CRITICAL_SECTION m_lock;
    DWORD m_dwWatched;    // guarded by m_lock
    LONGLONG m_llAdded;   // guarded by m_lock
    HWND m_hwndIcon;      // guarded by m_lock
};
