// The driver-update program: its upper-case file name, which marks an extra
// item's command as the driver-update command, and its folder, which the
// command line is built with.
#include "frame/mainframe.h"
#include "app/base/boundedtext.h"
#include "app/base/debuglog.h"
#include "app/base/regpaths.h"
#include "installdata/instdatalookup.h"
#include <string.h>

namespace {

// Where the standard path split puts the end of drive and directory: after
// the last backslash or slash, or after a drive letter's colon.
int PathSplitPoint(const char* pszPath)
{
    int nSplit = (pszPath[0] != '\0' && pszPath[1] == ':') ? 2 : 0;
    for (const char* p = pszPath; *p != '\0'; p = CharNextA(p)) {
        if (*p == '\\' || *p == '/')
            nSplit = static_cast<int>(p - pszPath) + 1;
    }
    return nSplit;
}

BOOL CopyOrClear(char* pszBuffer, int cchBuffer, const char* pszText)
{
    if (SUCCEEDED(StringCchCopyA(pszBuffer, cchBuffer, pszText)))
        return 1;
    ZeroMemory(pszBuffer, cchBuffer);
    return 0;
}

} // namespace

BOOL CMainFrame::GetDriverUpdateExeName(char* pszName, int cchName, char* pszDir, int cchDir)
{
    LogText("CMainFrame::GetDriverUpdateExeName");
    if (pszName == NULL || cchName <= 0)
        return 0;
    BOOL fWantDir = pszDir != NULL && cchDir > 0;
    ZeroMemory(pszName, cchName);
    if (fWantDir)
        ZeroMemory(pszDir, cchDir);

    CInstDataLookup lookup;
    CStr value = lookup.GetValueForPrinter(m_szPrinterName, CStr(DRIVER_KEY_PREFIX) + m_szDriverName,
                                           "DriverUpdateName");
    LogTextStr("CMainFrame::GetDriverUpdateExeName : csValue", value.c_str());
    if (value.IsEmpty())
        return 0;
    int nSplit = PathSplitPoint(value.c_str());
    CStr name = value.Mid(nSplit);
    name.MakeUpper();
    if (!CopyOrClear(pszName, cchName, name.c_str()))
        return 0;
    if (fWantDir) {
        if (!CopyOrClear(pszDir, cchDir, value.Left(nSplit).c_str())) {
            ZeroMemory(pszName, cchName);
            return 0;
        }
        LogTextStr("CMainFrame::GetDriverUpdateExeName : Path", pszDir);
    }
    return 1;
}

BOOL CMainFrame::IsDriverUpdateMenu(const char* pszCommand, const char* pszName)
{
    LogText("CMainFrame::IsDriverUpdateMenu");
    if (pszCommand == NULL || pszName == NULL || pszCommand[0] == '\0' || pszName[0] == '\0')
        return 0;
    return strstr(pszCommand, pszName) != NULL ? 1 : 0;
}
