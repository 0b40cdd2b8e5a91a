// Clicks on the notification icon: a double click opens the status window, a
// right click shows the context menu at the cursor, Ctrl+Shift+Space held at a
// right click closes the agent. Each click first checks that the printer
// still exists, so a deleted printer's agent goes the moment it is touched.
#include "frame/mainframe.h"
#include "app/base/debuglog.h"

namespace {

BOOL IsKeyDown(int nVirtualKey)
{
    return (GetAsyncKeyState(nVirtualKey) & 0x8000) != 0;
}

} // namespace

BOOL CMainFrame::OnTrayNotify(WPARAM, LPARAM lParam)
{
    switch (lParam) {
    case WM_LBUTTONDBLCLK:
        if (m_fIconInstall || ChkDelPrn()) {
            OnStatusWindow();
            return 0;
        }
        LogText("Post WM_CLOSE(1)");
        PostMessageA(m_hWnd, WM_CLOSE, 0, 0);
        return 1;
    case WM_RBUTTONDOWN:
        if (!m_fIconInstall && !ChkDelPrn()) {
            LogText("Post WM_CLOSE(2)");
            PostMessageA(m_hWnd, WM_CLOSE, 0, 0);
            return 1;
        }
        SetForegroundWindow(m_hWnd);
        SetFocus(m_hWnd);
        if (IsKeyDown(VK_CONTROL) && IsKeyDown(VK_SHIFT) && IsKeyDown(VK_SPACE)) {
            LogText("Post WM_CLOSE(3)");
            PostMessageA(m_hWnd, WM_CLOSE, 0, 0);
            return 0;
        }
        ShowPopupMenu();
        return 0;
    default:
        return 0;
    }
}

void CMainFrame::ShowPopupMenu()
{
    HMENU hPopup = m_hMenu != NULL ? GetSubMenu(m_hMenu, 0) : NULL;
    if (hPopup == NULL)
        return;
    POINT pt = {0, 0};
    GetCursorPos(&pt);
    HWND hOwner = m_hWnd;
    while (hOwner != NULL && (GetWindowLongA(hOwner, GWL_STYLE) & WS_CHILD) != 0) {
        HWND hParent = GetParent(hOwner);
        if (hParent == NULL)
            break;
        hOwner = hParent;
    }
    DrawMenuBar(hOwner);
    TrackPopupMenu(hPopup, TPM_RIGHTBUTTON, pt.x, pt.y, 0, hOwner, NULL);
    // Lets the menu close when the user clicks elsewhere, and open again on the next click.
    PostMessageA(m_hWnd, WM_NULL, 0, 0);
}
