// The smallest useful notification-area program, the yardstick for the agent's
// start-up: it registers a window class, creates a hidden window, adds one icon
// and runs the message loop until its window is closed.
#include <windows.h>
#include <shellapi.h>

namespace {

const UINT WM_MINITRAYNOTIFY = WM_APP + 1;
NOTIFYICONDATAA g_nid;

LRESULT CALLBACK MiniTrayWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        Shell_NotifyIconA(NIM_DELETE, &g_nid);
        PostQuitMessage(0);
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

} // namespace

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = MiniTrayWndProc;
    wc.hInstance = hInstance;
    wc.lpszClassName = "MiniTrayWClass";
    if (!RegisterClassA(&wc))
        return 1;
    HWND hwnd = CreateWindowA(wc.lpszClassName, "Mini Tray", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, NULL, NULL, hInstance, NULL);
    if (hwnd == NULL)
        return 1;
    g_nid.cbSize = sizeof(g_nid);
    g_nid.hWnd = hwnd;
    g_nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    g_nid.uCallbackMessage = WM_MINITRAYNOTIFY;
    g_nid.hIcon = static_cast<HICON>(LoadImageA(hInstance, MAKEINTRESOURCEA(1), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
    lstrcpynA(g_nid.szTip, "Mini Tray", sizeof(g_nid.szTip));
    if (!Shell_NotifyIconA(NIM_ADD, &g_nid)) {
        DestroyWindow(hwnd);
        return 2;
    }
    MSG msg;
    while (GetMessageA(&msg, NULL, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return static_cast<int>(msg.wParam);
}
