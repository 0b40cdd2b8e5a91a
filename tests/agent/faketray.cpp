// The test program's own notification area. The shell sends each icon call as
// WM_COPYDATA: the message in dwData, a record that begins with the icon's
// window, id, flags and callback message, then the tip as 128 wide characters.
#include "tests/agent/faketray.h"
#include <string.h>

namespace {

const char kClassName[] = "Shell_TrayWnd";
// The record's four leading 4-byte fields (window, id, flags, callback message) end at byte 16,
// where the tip starts.
const size_t kTipOffset = 16;
const size_t kTipChars = 128;

// WndProc is static, so it reaches the tray through this pointer; the newest object is the one
// that records.
CFakeTray* g_pTray = NULL;

} // namespace

CFakeTray::CFakeTray() : m_hWnd(NULL), m_dwThreadId(0)
{
    g_pTray = this;
    // Manual-reset, so the signal stays set however late the wait below starts; after 10 s the
    // constructor goes on anyway, and IsReady then tells whether the window exists.
    HANDLE hReady = CreateEventA(NULL, TRUE, FALSE, NULL);
    m_thread = std::thread(&CFakeTray::Run, this, hReady);
    WaitForSingleObject(hReady, 10000);
    CloseHandle(hReady);
}

CFakeTray::~CFakeTray()
{
    if (m_dwThreadId != 0)
        PostThreadMessageA(m_dwThreadId, WM_QUIT, 0, 0);
    if (m_thread.joinable())
        m_thread.join();
    g_pTray = NULL;
}

void CFakeTray::Run(HANDLE hReady)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = WndProc;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.lpszClassName = kClassName;
    RegisterClassA(&wc);
    // Topmost and newest: the first window of its class that the shell finds.
    HWND hWnd = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kClassName, "", WS_POPUP, 0, 0, 1, 1, NULL, NULL,
                                wc.hInstance, NULL);
    if (hWnd != NULL)
        SetWindowPos(hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    m_hWnd = hWnd;
    m_dwThreadId = GetCurrentThreadId();
    MSG msg;
    // Creates this thread's message queue before the ready signal, so a WM_QUIT that the
    // destructor posts to the thread is not lost.
    PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE);
    SetEvent(hReady);
    while (GetMessageA(&msg, NULL, 0, 0) > 0)
        DispatchMessageA(&msg);
    if (hWnd != NULL)
        DestroyWindow(hWnd);
    UnregisterClassA(kClassName, wc.hInstance);
}

LRESULT CALLBACK CFakeTray::WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    // Any other message, and a WM_COPYDATA without data, gets the default handling.
    if (uMsg != WM_COPYDATA || lParam == 0)
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    if (g_pTray != NULL)
        g_pTray->Record(*reinterpret_cast<const COPYDATASTRUCT*>(lParam));
    return TRUE;
}

void CFakeTray::Record(const COPYDATASTRUCT& copyData)
{
    const BYTE* pb = static_cast<const BYTE*>(copyData.lpData);
    // Records shorter than the whole tip field are dropped, so the copies below never read past
    // cbData: at least 16 + 128 × 2 = 272 bytes are needed.
    if (pb == NULL || copyData.cbData < kTipOffset + kTipChars * sizeof(WCHAR))
        return;
    TrayCall call;
    call.dwMessage = static_cast<DWORD>(copyData.dwData);
    memcpy(&call.dwWindow, pb, sizeof(DWORD));
    memcpy(&call.uFlags, pb + 8, sizeof(UINT));
    // One character more than the field, zeroed, so the tip ends even when all 128 characters are
    // used.
    WCHAR szTip[kTipChars + 1] = {0};
    memcpy(szTip, pb + kTipOffset, kTipChars * sizeof(WCHAR));
    char szTipA[kTipChars * 2 + 1] = {0};
    // One byte less than the buffer is passed, so its last zero stays as the terminator.
    WideCharToMultiByte(CP_ACP, 0, szTip, -1, szTipA, sizeof(szTipA) - 1, NULL, NULL);
    call.tip = szTipA;
    call.data.assign(reinterpret_cast<const char*>(pb), copyData.cbData);
    // Only the append is locked; Calls hands out a copy, so filtering never holds the lock.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.push_back(call);
}

std::vector<TrayCall> CFakeTray::Calls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

std::vector<TrayCall> CFakeTray::CallsOf(DWORD dwMessage, DWORD dwWindow) const
{
    std::vector<TrayCall> calls;
    for (const TrayCall& call : Calls()) {
        if (call.dwMessage == dwMessage && (dwWindow == 0 || call.dwWindow == dwWindow))
            calls.push_back(call);
    }
    return calls;
}

bool CFakeTray::WaitForCalls(DWORD dwMessage, DWORD dwWindow, size_t nCount, DWORD dwTimeoutMs) const
{
    DWORD dwStart = GetTickCount();
    while (CallsOf(dwMessage, dwWindow).size() < nCount) {
        // The unsigned subtraction keeps the elapsed time right across a wrap of the tick count.
        if (GetTickCount() - dwStart > dwTimeoutMs)
            return false;
        Sleep(20);
    }
    return true;
}
