// Placeholders of frame operations not written yet; each group goes when its
// real file lands. This file must be gone before the agent ships.
#include "frame/mainframe.h"

// ---- window and start-up (window.cpp, startup.cpp)
int CMainFrame::DestroyWindow() { return 0; }
BOOL CMainFrame::Create(const char*, const char*, DWORD, HINSTANCE, LPVOID) { return 0; }
int CMainFrame::StartUp() { return 0; }
BOOL CMainFrame::DuplicationChk() { return 0; }
BOOL CMainFrame::LoadRegSet() { return 0; }
BOOL CMainFrame::LoadResDll(const char*) { return 0; }
BOOL CMainFrame::SetTrayIcon(int, BOOL) { return 0; }
BOOL CMainFrame::OnReloadIcon(WPARAM, LPARAM) { return 0; }
BOOL CMainFrame::OnTaskbarCreated() { return 0; }
BOOL CMainFrame::DisableIconReg() { return 0; }
BOOL CMainFrame::CheckUtyCall() { return 0; }
LRESULT CALLBACK MainFrameWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}
