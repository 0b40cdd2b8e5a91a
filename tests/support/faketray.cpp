// The stand-in notification area. The shell sends each icon call as
// WM_COPYDATA with the icon's window in wParam. Wine passes the request code
// in dwData and a record that begins with the icon's window, id, flags and
// callback message, then the tip as 128 wide characters; Windows puts a
// signature and the request code ahead of its record instead.
#include "tests/support/faketray.h"
#include "tests/support/poll.h"
#include <string.h>

namespace testsupport {

namespace {

const char kTrayClass[] = "Shell_TrayWnd";
const DWORD kTraySignature = 0x34753423;
const size_t kTipOffset = 16;
const size_t kTipChars = 128;

bool HasSignature(const COPYDATASTRUCT& copyData)
{
    const DWORD* pdw = static_cast<const DWORD*>(copyData.lpData);
    return copyData.cbData >= 2 * sizeof(DWORD) && pdw != NULL && pdw[0] == kTraySignature;
}

DWORD RequestCode(const COPYDATASTRUCT& copyData)
{
    return HasSignature(copyData) ? static_cast<const DWORD*>(copyData.lpData)[1]
                                  : static_cast<DWORD>(copyData.dwData);
}

// The call as Wine's record gives it; false when the record is not of that form.
bool DecodeCall(const COPYDATASTRUCT& copyData, TrayCall* pCall)
{
    const BYTE* pb = static_cast<const BYTE*>(copyData.lpData);
    if (pb == NULL || copyData.cbData < kTipOffset + kTipChars * sizeof(WCHAR) || HasSignature(copyData))
        return false;
    pCall->dwMessage = static_cast<DWORD>(copyData.dwData);
    memcpy(&pCall->dwWindow, pb, sizeof(DWORD));
    memcpy(&pCall->uFlags, pb + 8, sizeof(UINT));
    WCHAR szTip[kTipChars + 1] = {0};
    memcpy(szTip, pb + kTipOffset, kTipChars * sizeof(WCHAR));
    char szTipA[kTipChars * 2 + 1] = {0};
    WideCharToMultiByte(CP_ACP, 0, szTip, -1, szTipA, sizeof(szTipA) - 1, NULL, NULL);
    pCall->tip = szTipA;
    pCall->data.assign(reinterpret_cast<const char*>(pb), copyData.cbData);
    return true;
}

LONGLONG Now()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

} // namespace

void AwaitSystemTray()
{
    GetDesktopWindow();
    WaitUntil(2000, []() { return FindWindowA(kTrayClass, NULL) != NULL; }, 100);
}

CFakeTray::CFakeTray()
    : m_hThread(NULL), m_hReady(CreateEventA(NULL, TRUE, FALSE, NULL)), m_hAdded(CreateEventA(NULL, TRUE, FALSE, NULL)),
      m_hWnd(NULL), m_dwWatched(0), m_llAdded(0), m_hwndIcon(NULL)
{
    InitializeCriticalSection(&m_lock);
    m_hThread = CreateThread(NULL, 0, ThreadMain, this, 0, NULL);
    if (m_hThread != NULL)
        WaitForSingleObject(m_hReady, 10000);
}

CFakeTray::~CFakeTray()
{
    if (m_hThread != NULL) {
        if (m_hWnd != NULL)
            PostMessageA(m_hWnd, WM_CLOSE, 0, 0);
        WaitForSingleObject(m_hThread, 5000);
        CloseHandle(m_hThread);
    }
    CloseHandle(m_hReady);
    CloseHandle(m_hAdded);
    DeleteCriticalSection(&m_lock);
}

int CFakeTray::CountOtherTrays() const
{
    int nCount = 0;
    for (HWND hWnd = FindWindowExA(NULL, NULL, kTrayClass, NULL); hWnd != NULL;
         hWnd = FindWindowExA(NULL, hWnd, kTrayClass, NULL)) {
        if (hWnd != m_hWnd)
            ++nCount;
    }
    return nCount;
}

std::vector<TrayCall> CFakeTray::Calls() const
{
    EnterCriticalSection(&m_lock);
    std::vector<TrayCall> calls = m_calls;
    LeaveCriticalSection(&m_lock);
    return calls;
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
    return WaitUntil(dwTimeoutMs, [&]() { return CallsOf(dwMessage, dwWindow).size() >= nCount; }, 20);
}

void CFakeTray::Watch(DWORD dwProcessId)
{
    EnterCriticalSection(&m_lock);
    m_dwWatched = dwProcessId;
    m_llAdded = 0;
    m_hwndIcon = NULL;
    ResetEvent(m_hAdded);
    LeaveCriticalSection(&m_lock);
}

bool CFakeTray::WaitForAdd(HANDLE hProcess, DWORD dwTimeoutMs, LONGLONG* pllReceived, HWND* phwndIcon)
{
    HANDLE handles[2] = {m_hAdded, hProcess};
    if (WaitForMultipleObjects(2, handles, FALSE, dwTimeoutMs) != WAIT_OBJECT_0)
        return false;
    EnterCriticalSection(&m_lock);
    *pllReceived = m_llAdded;
    *phwndIcon = m_hwndIcon;
    LeaveCriticalSection(&m_lock);
    return true;
}

// True for the watched process's first NIM_ADD, which is then kept.
bool CFakeTray::TakeWatchedAdd(HWND hwndSender, LONGLONG llReceived)
{
    DWORD dwSenderProcess = 0;
    GetWindowThreadProcessId(hwndSender, &dwSenderProcess);
    bool fFirst = false;
    EnterCriticalSection(&m_lock);
    if (m_dwWatched != 0 && dwSenderProcess == m_dwWatched && m_hwndIcon == NULL) {
        m_llAdded = llReceived;
        m_hwndIcon = hwndSender;
        fFirst = true;
    }
    LeaveCriticalSection(&m_lock);
    return fFirst;
}

void CFakeTray::OnCopyData(HWND hwndSender, const COPYDATASTRUCT& copyData)
{
    const LONGLONG llReceived = Now();
    TrayCall call;
    if (DecodeCall(copyData, &call)) {
        EnterCriticalSection(&m_lock);
        m_calls.push_back(call);
        LeaveCriticalSection(&m_lock);
    }
    if (RequestCode(copyData) != NIM_ADD || !TakeWatchedAdd(hwndSender, llReceived))
        return;
    // Release the sender before the watcher talks to its window: a message sent
    // while the sender still waits for this answer would be handled at once,
    // before the program has finished starting.
    ReplyMessage(TRUE);
    SetEvent(m_hAdded);
}

LRESULT CALLBACK CFakeTray::WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    CFakeTray* pThis = reinterpret_cast<CFakeTray*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
    switch (uMsg) {
    case WM_COPYDATA:
        if (pThis != NULL && lParam != 0)
            pThis->OnCopyData(reinterpret_cast<HWND>(wParam), *reinterpret_cast<const COPYDATASTRUCT*>(lParam));
        return TRUE;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    }
}

DWORD WINAPI CFakeTray::ThreadMain(void* pParam)
{
    CFakeTray* pThis = static_cast<CFakeTray*>(pParam);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = WndProc;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.lpszClassName = kTrayClass;
    RegisterClassA(&wc);
    // Topmost and newest: the first window of its class that the shell finds.
    HWND hWnd = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kTrayClass, "", WS_POPUP, 0, 0, 1, 1, NULL, NULL,
                                wc.hInstance, NULL);
    if (hWnd != NULL) {
        SetWindowLongPtrA(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pThis));
        SetWindowPos(hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    pThis->m_hWnd = hWnd;
    SetEvent(pThis->m_hReady);
    MSG msg;
    while (hWnd != NULL && GetMessageA(&msg, NULL, 0, 0) > 0)
        DispatchMessageA(&msg);
    UnregisterClassA(kTrayClass, wc.hInstance);
    return 0;
}

} // namespace testsupport
