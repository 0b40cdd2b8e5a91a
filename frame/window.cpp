// The frame window: its class and creation, the window procedure that hands
// each message to one frame operation and says what the message answers, the
// icon reload, the icon's return after the notification area was recreated,
// and the frame's teardown.
#include "frame/mainframe.h"
#include "app/base/debuglog.h"
#include "app/base/handles.h"
#include "frame/regdword.h"
#include "statusmap/maplock.h"

namespace {

// The shell broadcasts this registered message when it builds the
// notification area anew (after Explorer restarted); 0 until registered.
UINT g_uTaskbarCreated = 0;

BOOL IsRefusedWhileClosing(UINT uMsg)
{
    return uMsg == WM_CLOSE || uMsg == WM_COMMAND || uMsg == WM_TIMER || uMsg == WM_TRAYNOTIFY;
}

void OnDestroy(CMainFrame& frame)
{
    LogText("WM_DESTROY");
    // The wait for this agent's utility handles messages: none of them may
    // start new work or destroy the window a second time.
    frame.m_fClosing = 1;
    frame.CheckUtyCall();
    frame.DestroyWindow();
    PostQuitMessage(0);
}

void OnCommand(CMainFrame& frame, UINT nID)
{
    if (nID == IDM_STATUS)
        frame.OnStatusWindow();
    else if (nID == IDM_PREFERENCES)
        frame.OnPreferences();
    if (nID >= IDM_EXMENU_FIRST && nID <= IDM_AUX_LAST)
        frame.OnAux(nID);
}

// What the frame does with each message before the default procedure sees it.
void Handle(CMainFrame& frame, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg) {
    case WM_CLOSE:
        // The default procedure then destroys the window; WM_DESTROY ends the agent.
        LogText("WM_CLOSE");
        return;
    case WM_DESTROY:
        OnDestroy(frame);
        return;
    case WM_DRAWITEM:
        frame.OnDrawItem(wParam, reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
        return;
    case WM_MEASUREITEM:
        frame.OnMeasureItem(wParam, reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
        return;
    case WM_COMMAND:
        OnCommand(frame, LOWORD(wParam));
        return;
    case WM_TIMER:
        frame.OnTimer(wParam);
        return;
    case WM_TRAYNOTIFY:
        // Posted by the shell: whether the click closed the agent answers nobody.
        frame.OnTrayNotify(wParam, lParam);
        return;
    case WM_RELOADICON:
        // Posted by a second agent, which waits for no answer.
        frame.OnReloadIcon(wParam, lParam);
        return;
    default:
        break;
    }
    if (uMsg == g_uTaskbarCreated && g_uTaskbarCreated != 0)
        frame.OnTaskbarCreated();
}

} // namespace

LRESULT CALLBACK MainFrameWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    // Before the frame exists and after it is gone the window is a plain one.
    if (g_pMainFrame == NULL)
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    if (g_pMainFrame->m_fClosing && IsRefusedWhileClosing(uMsg)) {
        LogTextInt("MainFrameWndProc : closing, message ignored", static_cast<int>(uMsg));
        return 0;
    }
    Handle(*g_pMainFrame, uMsg, wParam, lParam);
    // Every message ends in the default procedure, whose answer is the answer: for
    // the messages the frame handles it does nothing more and answers 0, except
    // WM_CLOSE, which it answers by destroying the window.
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

BOOL CMainFrame::Create(const char* pszClassName, const char* pszWindowName, DWORD dwStyle, HINSTANCE hInstance,
                        LPVOID pParam)
{
    WNDCLASSA wc = {};
    wc.style = FRAME_CLASS_STYLE;
    wc.lpfnWndProc = MainFrameWndProc;
    wc.hInstance = hInstance;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(1);
    wc.lpszClassName = pszClassName;
    RegisterClassA(&wc);
    g_uTaskbarCreated = RegisterWindowMessageA(TASKBAR_CREATED_MESSAGE);
    m_hWnd = CreateWindowExA(0, pszClassName, pszWindowName, dwStyle, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, NULL, NULL, hInstance, pParam);
    return m_hWnd != NULL;
}

BOOL CMainFrame::OnReloadIcon(WPARAM, LPARAM)
{
    LogText("CMainFrame::OnReloadIcon");
    if (m_szRegKey[0] == '\0')
        return FALSE;
    CKeyHandle key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, m_szRegKey, 0, KEY_READ, key.Receive()) != ERROR_SUCCESS)
        return FALSE;
    DWORD dwIconSel = 0;
    if (ReadRegDword(key.Get(), "TrayIconSelected", &dwIconSel)) {
        m_nIconSel = static_cast<int>(dwIconSel);
        SetTrayIcon(m_nIconSel, FALSE);
    }
    UpdateWindow(m_hWnd);
    return TRUE;
}

BOOL CMainFrame::OnTaskbarCreated()
{
    LogText("CMainFrame::OnTaskbarCreated");
    // Only an icon that was set up comes back, with the picture it showed.
    if (m_nid.hWnd == NULL)
        return FALSE;
    return Shell_NotifyIconA(NIM_ADD, &m_nid);
}

BOOL CMainFrame::CheckUtyCall()
{
    LogText("CMainFrame::CheckUtyCall");
    return m_UtyCall.CheckUtyCall(1);
}

int CMainFrame::DestroyWindow()
{
    LogText("CMainFrame::DestroyWindow");
    if (m_nMaskTimer != 0) {
        KillTimer(m_hWnd, m_nMaskTimer);
        m_nMaskTimer = 0;
    }
    if (m_hMapFile != NULL)
        LeaveMap(&m_hMapFile, m_szPrinterName, m_szPortName);
    if (m_nid.hWnd != NULL) {
        Shell_NotifyIconA(NIM_DELETE, &m_nid);
        m_nid.hWnd = NULL;
    }
    if (m_hMenu != NULL) {
        DestroyMenu(m_hMenu);
        m_hMenu = NULL;
    }
    if (m_nPrnTimer != 0) {
        KillTimer(m_hWnd, m_nPrnTimer);
        m_nPrnTimer = 0;
    }
    ChkDelPrn();
    return 0;
}
