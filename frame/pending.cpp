// Placeholders of frame operations not written yet; each group goes when its
// real file lands. This file must be gone before the agent ships.
#include "frame/mainframe.h"

// ---- commands and frame object (commands.cpp, mainframe.cpp)
CMainFrame* g_pMainFrame = NULL;
CExMenuItem::CExMenuItem() : m_nID(0), m_hBitmap(NULL) { m_szText[0] = '\0'; }
CExMenuItem::~CExMenuItem() {}
CMainFrame::CMainFrame() : m_pExMenu(NULL), m_hWnd(NULL), m_hMenu(NULL), m_hMapFile(NULL), m_nExMenuCount(0) {}
CMainFrame::~CMainFrame() {}
void CMainFrame::OnStatusWindow() {}
void CMainFrame::OnPreferences() {}
BOOL CMainFrame::StartKIVExe(const char*, int) { return 0; }
BOOL CMainFrame::StartExe(const char*) { return 0; }
void CMainFrame::OnAux(UINT) {}
BOOL CMainFrame::GetDriverUpdateExeName(char*, int, char*, int) { return 0; }
BOOL CMainFrame::IsDriverUpdateMenu(const char*, const char*) { return 0; }

// ---- menu, drawing, clicks, timers (menu.cpp, menudraw.cpp, traynotify.cpp, timers.cpp)
BOOL CMainFrame::SetUpMenu() { return 0; }
int CMainFrame::IsRtlOS(HMENU) { return 0; }
BOOL CMainFrame::AddExMenu(HMENU) { return 0; }
BOOL CMainFrame::GetDepExeName(char*, int) { return 0; }
BOOL CMainFrame::IsInkOrderMenu(UINT, const char*) { return 0; }
BOOL CMainFrame::IsEnableInkOrder() { return 0; }
void CMainFrame::OnMeasureItem(WPARAM, MEASUREITEMSTRUCT*) {}
void CMainFrame::OnDrawItem(WPARAM, DRAWITEMSTRUCT*) {}
BOOL CMainFrame::OnTrayNotify(WPARAM, LPARAM) { return 0; }
void CMainFrame::ShowPopupMenu() {}
void CMainFrame::OnTimer(UINT_PTR) {}
BOOL CMainFrame::ChkDelPrn() { return 1; }
