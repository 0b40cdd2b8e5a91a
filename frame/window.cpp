// The frame window: its class and creation, the window procedure that hands
// each message to one frame operation, the icon reload, the icon's return
// after the notification area was recreated, and the frame's teardown.
#include "frame/mainframe.h"
#include "app/base/debuglog.h"
#include "app/base/handles.h"
#include "frame/regdword.h"
#include "statusmap/maplock.h"

namespace {

typedef LRESULT (*MessageHandler)(CMainFrame* pFrame, WPARAM wParam, LPARAM lParam);

LRESULT HandleDestroy(CMainFrame* pFrame, WPARAM, LPARAM)
{
    LogText("WM_DESTROY");
    // The wait for this agent's utility handles messages: none of them may
    // start new work or destroy the window a second time.
    pFrame->m_fClosing = 1;
    pFrame->CheckUtyCall();
    pFrame->DestroyWindow();
    PostQuitMessage(0);
    return 0;
}

LRESULT HandleClose(CMainFrame*, WPARAM, LPARAM)
{
    LogText("WM_CLOSE");
    return 0;
}

LRESULT HandleDrawItem(CMainFrame* pFrame, WPARAM wParam, LPARAM lParam)
{
    pFrame->OnDrawItem(wParam, reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    return 0;
}

LRESULT HandleMeasureItem(CMainFrame* pFrame, WPARAM wParam, LPARAM lParam)
{
    pFrame->OnMeasureItem(wParam, reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
    return 0;
}

LRESULT HandleCommand(CMainFrame* pFrame, WPARAM wParam, LPARAM)
{
    UINT nID = LOWORD(wParam);
    if (nID == IDM_STATUS)
        pFrame->OnStatusWindow();
    else if (nID == IDM_PREFERENCES)
        pFrame->OnPreferences();
    if (nID >= IDM_EXMENU_FIRST && nID <= IDM_AUX_LAST)
        pFrame->OnAux(nID);
    return 0;
}

LRESULT HandleTimer(CMainFrame* pFrame, WPARAM wParam, LPARAM)
{
    pFrame->OnTimer(wParam);
    return 0;
}

LRESULT HandleTrayNotify(CMainFrame* pFrame, WPARAM wParam, LPARAM lParam)
{
    return pFrame->OnTrayNotify(wParam, lParam);
}

LRESULT HandleReloadIcon(CMainFrame* pFrame, WPARAM wParam, LPARAM lParam)
{
    return pFrame->OnReloadIcon(wParam, lParam);
}

struct MessageEntry {
    UINT uMsg;
    MessageHandler pfnHandler;
};

const MessageEntry kMessageTable[] = {
    {WM_DESTROY, HandleDestroy},
    {WM_CLOSE, HandleClose},
    {WM_DRAWITEM, HandleDrawItem},
    {WM_MEASUREITEM, HandleMeasureItem},
    {WM_COMMAND, HandleCommand},
    {WM_TIMER, HandleTimer},
    {WM_TRAYNOTIFY, HandleTrayNotify},
    {WM_RELOADICON, HandleReloadIcon},
};

// The shell broadcasts this registered message when it builds the
// notification area anew (after Explorer restarted); 0 until registered.
UINT g_uTaskbarCreated = 0;

void Dispatch(CMainFrame* pFrame, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == g_uTaskbarCreated && g_uTaskbarCreated != 0) {
        pFrame->OnTaskbarCreated();
        return;
    }
    for (const MessageEntry& entry : kMessageTable) {
        if (entry.uMsg == uMsg) {
            entry.pfnHandler(pFrame, wParam, lParam);
            return;
        }
    }
}

BOOL IsRefusedWhileClosing(UINT uMsg)
{
    return uMsg == WM_CLOSE || uMsg == WM_COMMAND || uMsg == WM_TIMER || uMsg == WM_TRAYNOTIFY;
}

} // namespace

LRESULT CALLBACK MainFrameWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (g_pMainFrame != NULL && g_pMainFrame->m_fClosing && IsRefusedWhileClosing(uMsg)) {
        LogTextInt("MainFrameWndProc : closing, message ignored", static_cast<int>(uMsg));
        return 0;
    }
    if (g_pMainFrame != NULL)
        Dispatch(g_pMainFrame, uMsg, wParam, lParam);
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
