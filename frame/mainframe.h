// CMainFrame: the agent's one frame object. It owns the hidden window that
// receives the icon callbacks, menu commands, owner-draw requests and timer
// ticks, the notification icon, the context menu, the timers and the utility
// caller. Its operations live in files by concern:
//   mainframe.cpp    construction and destruction
//   window.cpp       window, window procedure, teardown, icon reload
//   startup.cpp      start-up, duplicate check, icon settings, resource DLL, icon
//   menu.cpp         menu set-up, extra items, ink ordering
//   menudraw.cpp     measuring and drawing the extra items
//   traynotify.cpp   icon clicks and the popup
//   commands.cpp     menu commands (status window, preferences, extra items)
//   driverupdate.cpp the driver-update program's name and folder
//   programstart.cpp starting programs, the driver-update command's format
//   timers.cpp       timers and the printer-removal check
#pragma once
#include <windows.h>
#include <shellapi.h>
#include "frame/frameids.h"
#include "utility/utycall.h"

// One possible extra menu item; the record of command id n is entry n - 920.
class CExMenuItem {
public:
    CExMenuItem();
    virtual ~CExMenuItem();

    int m_nID;
    HBITMAP m_hBitmap;  // deleted by the frame's destructor
    char m_szText[MAX_PATH];
};

// Removes the agent's start-up registration for a printer (or port) name: the
// parameter file that its Run value names, then the value. The application owns
// that clean-up and hands it to its frame, whose removal check runs it.
typedef void (*PFN_RemoveStartupReg)(const char* pszName);

class CMainFrame {
public:
    CMainFrame();
    CMainFrame(const CMainFrame&) = delete;
    CMainFrame& operator=(const CMainFrame&) = delete;

    // Teardown: timers, map registration, icon, menu, a last removal check.
    // Safe to call twice. Always 0; the Win32 window is left alone.
    virtual int DestroyWindow();
    virtual ~CMainFrame();

    // Window and start-up.
    BOOL Create(const char* pszClassName, const char* pszWindowName, DWORD dwStyle, HINSTANCE hInstance,
                LPVOID pParam);
    int StartUp();
    BOOL DuplicationChk();
    // REGSET_ON, REGSET_OFF, or REGSET_UNKNOWN when no switch could be read.
    int LoadRegSet();
    BOOL LoadResDll(const char* pszPath);
    BOOL SetTrayIcon(int nIndex, BOOL fAdd);
    BOOL OnReloadIcon(WPARAM wParam, LPARAM lParam);
    BOOL OnTaskbarCreated();
    BOOL DisableIconReg();
    BOOL CheckUtyCall();

    // Tray menu.
    BOOL SetUpMenu();
    int IsRtlOS(HMENU hPopup);
    BOOL AddExMenu(HMENU hPopup);
    BOOL GetDepExeName(char* pszBuffer, int cchSize);
    BOOL IsInkOrderMenu(UINT nID, const char* pszName);
    BOOL IsEnableInkOrder();
    void OnMeasureItem(WPARAM wParam, MEASUREITEMSTRUCT* pItem);
    void OnDrawItem(WPARAM wParam, DRAWITEMSTRUCT* pItem);
    BOOL OnTrayNotify(WPARAM wParam, LPARAM lParam);
    void ShowPopupMenu();

    // Menu commands.
    void OnStatusWindow();
    void OnPreferences();
    BOOL StartKIVExe(const char* pszPath, int fPref);
    BOOL StartExe(const char* pszCmdLine);
    void OnAux(UINT nID);
    BOOL GetDriverUpdateExeName(char* pszName, int cchName, char* pszDir, int cchDir);
    BOOL IsDriverUpdateMenu(const char* pszCommand, const char* pszName);

    // Timers and the printer-removal check.
    void OnTimer(UINT_PTR nIDEvent);
    BOOL ChkDelPrn();

    CExMenuItem* m_pExMenu;
    char m_szPortName[MAX_PATH];
    char m_szModelID[MAX_PATH];
    char m_szPrinterName[MAX_PATH];
    char m_szDriverName[MAX_PATH];
    char m_szRegKey[MAX_PATH];
    HWND m_hWnd;
    HMENU m_hMenu;
    HANDLE m_hMapFile;
    char m_szCaption[MAX_PATH];
    char m_szMsgStatusFail[MAX_PATH];
    char m_szMsgPrefFail[MAX_PATH];
    char m_szMsgNoMemory[MAX_PATH];
    char m_szMsgNoFile[MAX_PATH];
    int m_fRemove;
    int m_fIconInstall;
    HICON m_hIcon[TRAY_ICON_COUNT];
    int m_nIconSel;
    NOTIFYICONDATAA m_nid;
    HMODULE m_hResDll;
    HMODULE m_hBmpDll;
    int m_fFreeBmpDll;
    char m_szResDllPath[MAX_PATH];
    CUtyCall m_UtyCall;
    int m_fRtl;
    char m_szDatPath[MAX_PATH];
    UINT_PTR m_nPrnTimer;
    UINT m_nPrnCheckTime;
    int m_nExMenuCount;
    UINT_PTR m_nMaskTimer;
    // Set when the window is being destroyed: from then on the frame takes no
    // new work (commands, clicks, ticks, a second close).
    int m_fClosing;
    int m_fPrinterRemoved;  // the removal check has cleaned up after the deleted printer
    PFN_RemoveStartupReg m_pfnRemoveStartupReg;  // null: a registration is none of this frame's business
};

// The one frame; null until the application has created it.
extern CMainFrame* g_pMainFrame;

// The frame class's window procedure: hands each message to g_pMainFrame.
// WM_CLOSE destroys the window, and WM_DESTROY tears the frame down and posts
// the quit message; while that runs, commands, ticks, clicks and a second
// close are refused.
LRESULT CALLBACK MainFrameWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
