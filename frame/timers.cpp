// The two watch timers and the printer-removal check. The mask check closes
// the agent when monitoring is switched off for its printer; the printer check
// closes it when its printer has been deleted, after removing what would start
// it again or belongs to the printer. Nothing is checked while a utility runs.
#include "frame/mainframe.h"
#include "app/base/boundedtext.h"
#include "app/base/debuglog.h"
#include "app/base/handles.h"
#include "app/base/regpaths.h"
#include "installdata/driverfiles.h"
#include "installdata/instdatalookup.h"
#include "settings/driversettings.h"
#include "settings/printeropen.h"
#include "settings/targets.h"
#include <string.h>

namespace {

// The consumables-ordering library's farewell call for a deleted printer.
const char kZendalValueName[] = "SMRT_ZENDAL";
const char kZendalCloseExport[] = "FY07ZendalCloseExA";
typedef int(__cdecl* ZendalCloseProc)(char* pszPrinterName);

// Deletes the target key at the path below HKEY_CURRENT_USER through its base key.
void DeleteTargetKey(const char* pszPath, int fNetwork)
{
    const char* pszBase = fNetwork ? NETWORK_TARGET_BASE : LOCAL_TARGET_BASE;
    const size_t cchBase = strlen(pszBase);
    if (strncmp(pszPath, pszBase, cchBase) != 0 || pszPath[cchBase] != '\\')
        return;
    CKeyHandle base;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, pszBase, 0, KEY_ALL_ACCESS, base.Receive()) != ERROR_SUCCESS)
        return;
    RegDeleteKeyA(base.Get(), pszPath + cchBase + 1);
}

} // namespace

void CMainFrame::OnTimer(UINT_PTR nIDEvent)
{
    LogTextInt("CMainFrame::OnTimer ID", static_cast<int>(nIDEvent));
    if (!m_UtyCall.CheckUtyCall(0)) {
        LogText("return utility executing");
        return;
    }
    // A field of 0 holds no timer: a tick with id 0 is nobody's.
    if (nIDEvent != 0 && nIDEvent == m_nMaskTimer) {
        LogText("CMainFrame::OnTimer : Mask check");
        KillTimer(m_hWnd, m_nMaskTimer);
        m_nMaskTimer = 0;
        if (IsKivSettingOn(m_szPrinterName)) {
            ChkDelPrn();
            LogText("Post WM_CLOSE(1)");
            PostMessageA(m_hWnd, WM_CLOSE, 0, 0);
            return;
        }
        m_nMaskTimer = SetTimer(m_hWnd, IDT_MASKCHECK, MASKCHECK_PERIOD, NULL);
        return;
    }
    if (nIDEvent != 0 && nIDEvent == m_nPrnTimer) {
        LogText("CMainFrame::OnTimer : Printer check");
        KillTimer(m_hWnd, m_nPrnTimer);
        m_nPrnTimer = 0;
        if (m_fIconInstall || ChkDelPrn()) {
            m_nPrnTimer = SetTimer(m_hWnd, IDT_PRINTERCHECK, m_nPrnCheckTime, NULL);
            return;
        }
        LogText("Post WM_CLOSE(2)");
        PostMessageA(m_hWnd, WM_CLOSE, 0, 0);
    }
}

BOOL CMainFrame::ChkDelPrn()
{
    LogText("CMainFrame::ChkDelPrn : start");
    LogTextStr("PrinterName", m_szPrinterName);
    // The printer's things are removed once per agent: the teardown that
    // follows a removal found by a tick or a click asks again.
    if (m_fPrinterRemoved)
        return 0;
    if (!m_UtyCall.CheckUtyCall(0))
        return 1;

    LogText("enter : QZ_OpenPrinter");
    CPrinterHandle printer;
    const BOOL fOpened = QZ_OpenPrinter(m_szPrinterName, printer.Receive(), NULL);
    const DWORD dwError = fOpened ? ERROR_SUCCESS : GetLastError();
    LogText("exit : QZ_OpenPrinter");
    LogTextInt("result", fOpened);
    if (fOpened)
        return 1;
    // Only a spooler that does not know the name tells that the printer is
    // gone; a spooler starting, restarting or refusing for a moment must not
    // cost the user the agent's registrations and settings. This holds for an
    // agent known only by its port as well: the empty name is asked like any other.
    if (PresenceFromOpenError(dwError) != PRINTER_GONE) {
        LogTextInt("CMainFrame::ChkDelPrn : printer state unknown, error", static_cast<int>(dwError));
        return 1;
    }

    if (m_nPrnTimer != 0) {
        KillTimer(m_hWnd, m_nPrnTimer);
        m_nPrnTimer = 0;
    }
    m_fPrinterRemoved = 1;
    LogText("Delete Reg HKCU\\run");
    const int fByPort = m_szPrinterName[0] == '\0';
    const char* pszName = fByPort ? m_szPortName : m_szPrinterName;
    if (m_pfnRemoveStartupReg != NULL)
        m_pfnRemoveStartupReg(pszName);
    char szTarget[MAX_PATH] = {0};
    if (FindTarget(pszName, fByPort, szTarget, sizeof(szTarget)) == FIND_TARGET_FOUND)
        DeleteTargetKey(szTarget, fByPort);

    LogText("get smart zendal dll name");
    CStr driverKey;
    driverKey.Format("%s%s", DRIVER_KEY_PREFIX, m_szDriverName);
    CStr zendalDll = CInstDataLookup().GetValueForDriver(m_szDriverName, driverKey, kZendalValueName);
    if (zendalDll.IsEmpty())
        return 0;
    LogTextStr("load smart zendal dll", zendalDll.c_str());
    CLibraryHandle library(zendalDll.c_str());
    LogTextInt("load smart zendal dll", static_cast<int>(GetLastError()));
    if (library.Get() == NULL)
        return 0;
    ZendalCloseProc pfnClose =
        reinterpret_cast<ZendalCloseProc>(reinterpret_cast<void*>(GetProcAddress(library.Get(), kZendalCloseExport)));
    if (pfnClose == NULL)
        return 0;
    LogTextStr("call smart zendal api", m_szPrinterName);
    LogTextInt("result", pfnClose(m_szPrinterName));
    return 0;
}
