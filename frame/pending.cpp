// Placeholders of frame operations not written yet; each group goes when its
// real file lands. This file must be gone before the agent ships.
#include "frame/mainframe.h"

// ---- commands and frame object (commands.cpp, mainframe.cpp)
void CMainFrame::OnStatusWindow() {}
void CMainFrame::OnPreferences() {}
BOOL CMainFrame::StartKIVExe(const char*, int) { return 0; }
BOOL CMainFrame::StartExe(const char*) { return 0; }
void CMainFrame::OnAux(UINT) {}
BOOL CMainFrame::GetDriverUpdateExeName(char*, int, char*, int) { return 0; }
BOOL CMainFrame::IsDriverUpdateMenu(const char*, const char*) { return 0; }
