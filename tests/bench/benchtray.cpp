// The benchmark's stand-in notification area (see benchtray.h).
#include "tests/bench/benchtray.h"
#include <shellapi.h>

namespace {

const char kTrayClass[] = "Shell_TrayWnd";
// Windows sends a signature and the request code at the start of the data; Wine
// passes the request code in dwData.
const DWORD kTraySignature = 0x34753423;

DWORD RequestCode(const COPYDATASTRUCT* pData)
{
    // The two-DWORD layout is used only when the data is long enough and starts with the
    // signature; otherwise the code is taken from dwData.
    const DWORD* pdw = static_cast<const DWORD*>(pData->lpData);
    if (pData->cbData >= 2 * sizeof(DWORD) && pdw != NULL && pdw[0] == kTraySignature)
        return pdw[1];
    return static_cast<DWORD>(pData->dwData);
}

// The same performance counter as the benchmark's own Now, so the add time can be subtracted from
// its start reading.
LONGLONG Now()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

} // namespace

// Both events are manual-reset and start unsignalled; m_hAdded stays set until the next Watch.
CTrayStandIn::CTrayStandIn()
    : m_hThread(NULL), m_hReady(CreateEventA(NULL, TRUE, FALSE, NULL)), m_hAdded(CreateEventA(NULL, TRUE, FALSE, NULL)),
      m_hWnd(NULL), m_dwWatched(0), m_llAdded(0), m_hwndIcon(NULL)
{
    InitializeCriticalSection(&m_lock);
}

CTrayStandIn::~CTrayStandIn()
{
    if (m_hThread != NULL) {
        // WM_CLOSE destroys the window through DefWindowProcA, and WM_DESTROY ends the thread's
        // message loop; the thread is given 5 s.
        if (m_hWnd != NULL)
            PostMessageA(m_hWnd, WM_CLOSE, 0, 0);
        WaitForSingleObject(m_hThread, 5000);
        CloseHandle(m_hThread);
    }
    CloseHandle(m_hReady);
    CloseHandle(m_hAdded);
    DeleteCriticalSection(&m_lock);
}

bool CTrayStandIn::Start(std::string* pError)
{
    // Wine starts its desktop process, and with it its own notification area,
    // on the first need of a desktop window: let it come up first.
    GetDesktopWindow();
    // Waits up to 2 s (20 steps of 100 ms) for Wine's own notification area to appear.
    for (int i = 0; i < 20 && FindWindowA(kTrayClass, NULL) == NULL; ++i)
        Sleep(100);
    m_hThread = CreateThread(NULL, 0, ThreadMain, this, 0, NULL);
    // m_hWnd is NULL after the event when the window could not be created.
    if (m_hThread == NULL || WaitForSingleObject(m_hReady, 10000) != WAIT_OBJECT_0 || m_hWnd == NULL) {
        *pError = "the stand-in notification window could not be created";
        return false;
    }
    if (!RaiseToTop()) {
        *pError = "another Shell_TrayWnd window stays ahead of the stand-in";
        return false;
    }
    return true;
}

bool CTrayStandIn::RaiseToTop()
{
    if (IsFirstTray())
        return true;
    SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return IsFirstTray();
}

bool CTrayStandIn::IsFirstTray() const
{
    return m_hWnd != NULL && FindWindowA(kTrayClass, NULL) == m_hWnd;
}

int CTrayStandIn::CountOtherTrays() const
{
    int nCount = 0;
    // Walks every top-level window of the class.
    for (HWND hwnd = FindWindowExA(NULL, NULL, kTrayClass, NULL); hwnd != NULL;
         hwnd = FindWindowExA(NULL, hwnd, kTrayClass, NULL)) {
        if (hwnd != m_hWnd)
            ++nCount;
    }
    return nCount;
}

void CTrayStandIn::Watch(DWORD dwProcessId)
{
    EnterCriticalSection(&m_lock);
    // A watched id of 0 matches no sender, so adds are ignored until a process is named.
    m_dwWatched = dwProcessId;
    m_llAdded = 0;
    m_hwndIcon = NULL;
    ResetEvent(m_hAdded);
    LeaveCriticalSection(&m_lock);
}

bool CTrayStandIn::WaitForAdd(HANDLE hProcess, DWORD dwTimeoutMs, LONGLONG* pllReceived, HWND* phwndIcon)
{
    HANDLE handles[2] = {m_hAdded, hProcess};
    // Fails on timeout, and also when the process handle is signalled first (it ended without an
    // add).
    if (WaitForMultipleObjects(2, handles, FALSE, dwTimeoutMs) != WAIT_OBJECT_0)
        return false;
    EnterCriticalSection(&m_lock);
    *pllReceived = m_llAdded;
    *phwndIcon = m_hwndIcon;
    LeaveCriticalSection(&m_lock);
    return true;
}

void CTrayStandIn::OnCopyData(HWND hwndSender, const COPYDATASTRUCT* pData)
{
    // Stamped on arrival, before any filtering, so checks do not add to the measured time.
    LONGLONG llNow = Now();
    if (pData == NULL || RequestCode(pData) != NIM_ADD)
        return;
    DWORD dwSenderProcess = 0;
    GetWindowThreadProcessId(hwndSender, &dwSenderProcess);
    bool fFirst = false;
    EnterCriticalSection(&m_lock);
    // Only the first NIM_ADD from the watched process is taken; later adds and other processes are
    // ignored.
    if (m_dwWatched != 0 && dwSenderProcess == m_dwWatched && m_hwndIcon == NULL) {
        m_llAdded = llNow;
        m_hwndIcon = hwndSender;
        fFirst = true;
    }
    LeaveCriticalSection(&m_lock);
    if (!fFirst)
        return;
    // Release the sender before the benchmark talks to its window: a message sent
    // while the sender still waits for this answer would be handled at once,
    // before the program has finished starting.
    ReplyMessage(TRUE);
    SetEvent(m_hAdded);
}

LRESULT CALLBACK CTrayStandIn::WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // GWLP_USERDATA is set only after CreateWindowExA returns, so messages during creation see
    // NULL.
    CTrayStandIn* pThis = reinterpret_cast<CTrayStandIn*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    switch (message) {
    case WM_COPYDATA:
        if (pThis != NULL)
            pThis->OnCopyData(reinterpret_cast<HWND>(wParam), reinterpret_cast<const COPYDATASTRUCT*>(lParam));
        return TRUE;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

DWORD WINAPI CTrayStandIn::ThreadMain(void* pParam)
{
    CTrayStandIn* pThis = static_cast<CTrayStandIn*>(pParam);
    // The window lives on its own thread so it can answer the program while the benchmark's thread
    // waits.
    WNDCLASSA wc = {};
    wc.lpfnWndProc = WndProc;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.lpszClassName = kTrayClass;
    RegisterClassA(&wc);
    HWND hwnd = CreateWindowExA(WS_EX_TOOLWINDOW, kTrayClass, "", WS_POPUP, 0, 0, 0, 0, NULL, NULL, wc.hInstance, NULL);
    if (hwnd != NULL)
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pThis));
    // m_hWnd is written before the event is set, so Start reads it only after the thread has set
    // it.
    pThis->m_hWnd = hwnd;
    SetEvent(pThis->m_hReady);
    if (hwnd == NULL)
        return 1;
    MSG msg;
    // The loop ends on WM_QUIT (0) and also on an error (-1).
    while (GetMessageA(&msg, NULL, 0, 0) > 0)
        DispatchMessageA(&msg);
    return 0;
}
