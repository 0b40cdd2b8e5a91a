// Start-up of the frame: the message texts, the duplicate check and map
// registration, the printer's icon settings, the resource and bitmap DLLs, the
// notification icon, the timers, and switching the icon off for a printer that
// is not to have an agent.
//
// A result of -1 makes the application remove the agent's Run value and
// parameter file, so it follows only from facts that were read: monitoring
// switched off, a printer the spooler no longer knows, an icon switched off
// where its settings could be read, a resource DLL that is not there. When the
// spooler cannot answer (at logon it may not have started yet), or the icon
// switch could not be read or stands nowhere yet, start-up ends quietly and the
// next logon tries again.
#include "frame/mainframe.h"
#include "app/base/boundedtext.h"
#include "app/base/debuglog.h"
#include "app/base/handles.h"
#include "app/base/str.h"
#include "frame/regdword.h"
#include "settings/driversettings.h"
#include "settings/langres.h"
#include "settings/printeropen.h"
#include "settings/targets.h"
#include "statusmap/maplock.h"
#include "statusmap/rtltext.h"
#include "statusmap/statusmap.h"
#include <stdlib.h>
#include <string.h>

static_assert(sizeof(void*) != 4 || sizeof(NOTIFYICONDATAA) == TRAY_NID_SIZE,
              "the 32-bit program hands the shell the icon record with guidItem");

namespace {

BOOL CopyMessageTexts(CMainFrame& frame)
{
    const struct {
        char* pszField;
        const char* pszText;
    } texts[] = {
        {frame.m_szCaption, MSG_CAPTION},         {frame.m_szMsgStatusFail, MSG_STATUS_FAIL},
        {frame.m_szMsgPrefFail, MSG_PREF_FAIL},   {frame.m_szMsgNoMemory, MSG_NO_MEMORY},
        {frame.m_szMsgNoFile, MSG_NO_FILE},
    };
    for (const auto& text : texts) {
        if (StringCchCopyA(text.pszField, MAX_PATH, text.pszText) != S_OK)
            return FALSE;
    }
    return TRUE;
}

// The spooler says nothing now about a printer it cannot be asked about. A
// port-only agent has no printer to ask about.
BOOL IsSpoolerSilent(const char* pszPrinterName)
{
    if (pszPrinterName[0] == '\0' || QueryPrinterPresence(pszPrinterName) != PRINTER_UNKNOWN)
        return FALSE;
    LogText("Spooler cannot answer.");
    return TRUE;
}

// The result of a step that failed for want of the printer's data.
int RemoveUnlessSpoolerSilent(const char* pszPrinterName)
{
    return IsSpoolerSilent(pszPrinterName) ? STARTUP_END : STARTUP_REMOVE;
}

HWND WindowFromMap(DWORD dwWindow)
{
    return reinterpret_cast<HWND>(static_cast<LONG_PTR>(static_cast<LONG>(dwWindow)));
}

// A resource DLL that is not there is a fact only when its path in the
// installation folder names no file, or when the profile, which could be read,
// has no resource DLL of any language beside it. A path in the current folder
// stands for an installation folder that could not be looked up this once; an
// empty path means a lookup of the installation data failed; and a DLL that is
// there but does not load tells nothing about the printer.
BOOL IsResDllMissing(const CMainFrame& frame)
{
    if (frame.m_szResDllPath[0] != '\0') {
        char szDir[MAX_PATH] = "";
        if (!GetInstallPath(szDir, MAX_PATH, frame.m_szDriverName, frame.m_szModelID, frame.m_szPrinterName) ||
            _strnicmp(frame.m_szResDllPath, szDir, strlen(szDir)) != 0)
            return FALSE;
        return !FileExists(frame.m_szResDllPath);
    }
    char szSection[MAX_PATH] = "";
    DWORD cchSection = MAX_PATH;
    return ChooseLanguageSection(szSection, &cchSection, frame.m_szDatPath) >= 0 && szSection[0] == '\0';
}

// The target key holds no icon switch, or cannot be opened.
const int kSwitchAbsent = 2;

// The icon switch of the printer's target key: REGSET_ON or REGSET_OFF as
// read, kSwitchAbsent, or REGSET_UNKNOWN when the value is there but its read
// failed. The picture is taken from the key when it opens.
int ReadTargetSwitch(CMainFrame& frame)
{
    CKeyHandle key;
    // An empty path would open HKEY_CURRENT_USER itself: no target key then.
    LONG lResult = frame.m_szRegKey[0] == '\0' ? ERROR_FILE_NOT_FOUND
                                               : RegOpenKeyExA(HKEY_CURRENT_USER, frame.m_szRegKey, 0, KEY_READ,
                                                               key.Receive());
    if (lResult != ERROR_SUCCESS) {
        LogTextInt("CMainFrame::LoadRegSet : target key not opened, error", static_cast<int>(lResult));
        return kSwitchAbsent;
    }
    DWORD dwIconSel = 0;
    if (ReadRegDword(key.Get(), "TrayIconSelected", &dwIconSel))
        frame.m_nIconSel = static_cast<int>(dwIconSel);
    DWORD dwEnable = 0;
    DWORD cb = sizeof(dwEnable);
    lResult = RegQueryValueExA(key.Get(), "TrayIconEnable", NULL, NULL, reinterpret_cast<BYTE*>(&dwEnable), &cb);
    if (lResult == ERROR_FILE_NOT_FOUND)
        return kSwitchAbsent;
    if (lResult != ERROR_SUCCESS) {
        LogTextInt("CMainFrame::LoadRegSet : icon switch not read, error", static_cast<int>(lResult));
        return REGSET_UNKNOWN;
    }
    return dwEnable != 0 ? REGSET_ON : REGSET_OFF;
}

// "TrayIconEnable" of the model's section in the profile: REGSET_UNKNOWN when
// there is no profile, no such key, or no number in it.
int ReadProfileSwitch(const char* pszModelID, const char* pszDatPath)
{
    if (pszDatPath[0] == '\0')
        return REGSET_UNKNOWN;
    char szValue[32] = "";
    GetPrivateProfileStringA(pszModelID, "TrayIconEnable", "", szValue, sizeof(szValue), pszDatPath);
    char* pszEnd = szValue;
    long nValue = strtol(szValue, &pszEnd, 10);
    if (pszEnd == szValue)
        return REGSET_UNKNOWN;
    return nValue != 0 ? REGSET_ON : REGSET_OFF;
}

// The menu and the icons have been made from the DLLs; they stay valid.
void FreeResDlls(CMainFrame& frame)
{
    if (frame.m_hResDll != NULL)
        FreeLibrary(frame.m_hResDll);
    frame.m_hResDll = NULL;
    CStr::SetResourceModule(NULL);
    if (frame.m_hBmpDll != NULL && frame.m_fFreeBmpDll) {
        FreeLibrary(frame.m_hBmpDll);
        frame.m_fFreeBmpDll = 0;
    }
    frame.m_hBmpDll = NULL;
}

// False when the mask check cannot be armed: an agent without it would never
// notice by itself that its printer was deleted or its monitoring switched off.
BOOL ArmTimers(CMainFrame& frame)
{
    if (frame.m_szDatPath[0] != '\0')
        frame.m_nPrnCheckTime = GetPrivateProfileIntA(frame.m_szModelID, "TrayIconEndTime", 0, frame.m_szDatPath);
    if (frame.m_nPrnCheckTime != 0)
        frame.m_nPrnTimer = SetTimer(frame.m_hWnd, IDT_PRINTERCHECK, frame.m_nPrnCheckTime, NULL);
    frame.m_nMaskTimer = SetTimer(frame.m_hWnd, IDT_MASKCHECK, MASKCHECK_PERIOD, NULL);
    return frame.m_nMaskTimer != 0;
}

} // namespace

int CMainFrame::StartUp()
{
    LogText("CMainFrame::StartUp");
    if (!CopyMessageTexts(*this))
        return STARTUP_REMOVE;
    if (!DuplicationChk())
        return STARTUP_END;
    if (m_fRemove) {
        LeaveMap(&m_hMapFile, m_szPrinterName, m_szPortName);
        return STARTUP_END;
    }
    if (IsSpoolerSilent(m_szPrinterName))
        return STARTUP_END;
    if (IsKivSettingOn(m_szPrinterName)) {
        LogText("Kiv is invalid.");
        return STARTUP_REMOVE;
    }
    int fProfile = GetProfilePath(m_szDatPath, MAX_PATH, m_szDriverName, m_szModelID, m_szPrinterName);
    LogTextStr("m_szDatPath", m_szDatPath);
    // No profile path says nothing about the printer: the installation data
    // may just not have been readable this once. End without removing anything.
    if (!fProfile || m_szDatPath[0] == '\0')
        return STARTUP_END;
    int nRegSet = LoadRegSet();
    if (nRegSet == REGSET_UNKNOWN)
        return STARTUP_END;
    if (nRegSet == REGSET_OFF)
        return RemoveUnlessSpoolerSilent(m_szPrinterName);
    if (!LoadResDll(m_szResDllPath))
        return IsResDllMissing(*this) ? RemoveUnlessSpoolerSilent(m_szPrinterName) : STARTUP_END;
    BOOL fShown = SetTrayIcon(m_nIconSel, TRUE) && SetUpMenu();
    FreeResDlls(*this);
    if (!fShown)
        return STARTUP_END;
    return ArmTimers(*this) ? STARTUP_RUN : STARTUP_END;
}

BOOL CMainFrame::DuplicationChk()
{
    LogText("CMainFrame::DuplicationChk : start");
    DWORD dwOther = 0;
    m_hMapFile = NULL;
    int nResult;
    {
        // The check and the registration are one step among agents.
        CMapLock lock(m_szPrinterName, m_szPortName);
        LogText("enter : MultiExecuteCheck");
        nResult = MultiExecuteCheck(m_szPrinterName, m_szPortName, MAP_APPSEL_TRAYAGENT, MAP_WINDOW_PLACEHOLDER,
                                    &dwOther, &m_hMapFile);
        LogText("exit : MultiExecuteCheck");
        LogTextInt("result", nResult);
        if (nResult == MAP_CHECK_REGISTERED) {
            LogText("enter : SethWindow");
            int nSet = SethWindow(m_szPrinterName, m_szPortName, static_cast<DWORD>(reinterpret_cast<UINT_PTR>(m_hWnd)),
                                  MAP_APPSEL_TRAYAGENT);
            LogTextInt("exit : SethWindow", nSet);
            LogText("CMainFrame::DuplicationChk : end");
            return TRUE;
        }
    }
    if (nResult == MAP_CHECK_RUNNING && dwOther != 0) {
        if (m_fRemove) {
            LogText("Post WM_CLOSE");
            PostMessageA(WindowFromMap(dwOther), WM_CLOSE, 0, 0);
        } else {
            PostMessageA(WindowFromMap(dwOther), WM_RELOADICON, 0, 0);
        }
    } else if (nResult != MAP_CHECK_RUNNING) {
        RtlMessageBox(NULL, m_szMsgNoMemory, m_szCaption, MB_OK);
    }
    if (m_hMapFile != NULL) {
        CloseHandle(m_hMapFile);
        m_hMapFile = NULL;
    }
    LogText("CMainFrame::DuplicationChk : end2");
    return FALSE;
}

int CMainFrame::LoadRegSet()
{
    LogText("CMainFrame::LoadRegSet");
    char szPath[MAX_PATH] = "";
    OpenOrCreateTarget(m_szPrinterName, m_szPortName, m_szModelID, NULL, szPath, MAX_PATH, NULL);
    if (szPath[0] != '\0' && StringCchCopyA(m_szRegKey, MAX_PATH, szPath) != S_OK)
        return REGSET_UNKNOWN;
    int nSwitch = ReadTargetSwitch(*this);
    if (nSwitch == kSwitchAbsent) {
        // A target without the value is one the printer DLL has not filled yet
        // (a first start, or a port that never gets defaults): the profile decides.
        nSwitch = ReadProfileSwitch(m_szModelID, m_szDatPath);
        if (nSwitch != REGSET_UNKNOWN)
            m_nIconSel = static_cast<int>(GetPrivateProfileIntA(m_szModelID, "TrayIconSelected", 0, m_szDatPath));
        else
            LogText("CMainFrame::LoadRegSet : no icon switch in the target key or the profile");
    }
    if (nSwitch == REGSET_ON)
        GetResDllPath(m_szResDllPath, MAX_PATH, m_szDriverName, m_szModelID, m_szPrinterName);
    return nSwitch;
}

BOOL CMainFrame::LoadResDll(const char* pszPath)
{
    LogText("CMainFrame::LoadResDll");
    m_hResDll = pszPath != NULL && pszPath[0] != '\0' ? LoadLibraryA(pszPath) : NULL;
    if (m_hResDll == NULL) {
        RtlMessageBox(m_hWnd, m_szMsgNoFile, m_szCaption, MB_OK);
        return FALSE;
    }
    CStr::SetResourceModule(m_hResDll);
    char szBmpDll[MAX_PATH] = "";
    m_hBmpDll = m_hResDll;
    if (GetBmpDllPath(szBmpDll, MAX_PATH, m_szDriverName, m_szModelID, m_szPrinterName) && szBmpDll[0] != '\0') {
        HMODULE hBmpDll = LoadLibraryA(szBmpDll);
        if (hBmpDll != NULL) {
            m_hBmpDll = hBmpDll;
            m_fFreeBmpDll = 1;
        }
    }
    return TRUE;
}

BOOL CMainFrame::SetTrayIcon(int nIndex, BOOL fAdd)
{
    if (StringCchCopyA(m_nid.szTip, ARRAYSIZE(m_nid.szTip), MapKeyOf(m_szPrinterName, m_szPortName)) != S_OK)
        return FALSE;
    // The selection comes from the registry or the profile unchecked: a
    // picture that does not exist shows the first one.
    if (nIndex < 0 || nIndex >= TRAY_ICON_COUNT)
        nIndex = 0;
    if (!fAdd) {
        m_nid.hIcon = m_hIcon[nIndex];
        Shell_NotifyIconA(NIM_MODIFY, &m_nid);
        return TRUE;
    }
    m_nid.cbSize = sizeof(m_nid);
    m_nid.hWnd = m_hWnd;
    m_nid.uID = 0;
    m_nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    m_nid.uCallbackMessage = WM_TRAYNOTIFY;
    for (int i = 0; i < TRAY_ICON_COUNT; ++i) {
        m_hIcon[i] = static_cast<HICON>(LoadImageA(m_hBmpDll, MAKEINTRESOURCEA(IDI_TRAYSTATE0 + i), IMAGE_ICON,
                                                   TRAY_ICON_SIZE, TRAY_ICON_SIZE, LR_DEFAULTCOLOR));
    }
    m_nid.hIcon = m_hIcon[nIndex];
    return Shell_NotifyIconA(NIM_ADD, &m_nid);
}

BOOL CMainFrame::DisableIconReg()
{
    LogText("CMainFrame::DisableIconReg");
    int fByPort = m_szPrinterName[0] == '\0';
    char szPath[MAX_PATH] = "";
    const char* pszName = fByPort ? m_szPortName : m_szPrinterName;
    if (FindTarget(pszName, fByPort, szPath, MAX_PATH) != FIND_TARGET_FOUND || szPath[0] == '\0')
        return FALSE;
    CKeyHandle key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, szPath, 0, KEY_ALL_ACCESS, key.Receive()) != ERROR_SUCCESS)
        return FALSE;
    DWORD dwOff = 0;
    return RegSetValueExA(key.Get(), "TrayIconEnable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwOff),
                          sizeof(dwOff)) == ERROR_SUCCESS;
}
