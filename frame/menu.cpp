// The icon's context menu: menu 801 of the resource DLL, its first item made
// the printer's own entry, the reading order taken from its texts, and the
// extra items that the driver's installation data lists, among them the
// ink-ordering entry that shows only while ink ordering is enabled.
#include "frame/mainframe.h"
#include "app/base/boundedtext.h"
#include "app/base/debuglog.h"
#include "app/base/regpaths.h"
#include "installdata/instdatalookup.h"
#include "settings/registrykey.h"
#include "statusmap/rtltext.h"
#include <limits.h>
#include <stdlib.h>
#include <string.h>

namespace {

const int kMaxSeparators = IDM_EXMENU_COUNT;

// "Software\NOVRA\KIV3\Driver\<driver>" with the suffix; 0 when it does not fit.
BOOL FormatDriverKey(char* pszKey, const char* pszDriverName, const char* pszSuffix)
{
    return StringCchPrintfA(pszKey, MAX_PATH, "%s%s%s", DRIVER_KEY_PREFIX, pszDriverName, pszSuffix) == S_OK;
}

// Up to kMaxSeparators decimal numbers of a comma-separated list, in order;
// entries that are not given, or that overflow, stay 0.
void ParseSeparators(const char* pszList, long* pnSeparators)
{
    const char* pszPiece = pszList;
    for (int nIndex = 0; nIndex < kMaxSeparators; ++nIndex) {
        long nValue = strtol(pszPiece, NULL, 10);
        if (nValue != LONG_MAX && nValue != LONG_MIN)
            pnSeparators[nIndex] = nValue;
        const char* pszComma = strchr(pszPiece, ',');
        if (pszComma == NULL)
            return;
        pszPiece = pszComma + 1;
    }
}

// Item 900 as the printer's default item, with the reading order of the texts.
void MakeDefaultItem(HMENU hPopup, char* pszTitle, int fRtl)
{
    char szText[MAX_PATH] = {0};
    MENUITEMINFOA info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_STATE | MIIM_TYPE;
    info.dwTypeData = szText;
    info.cch = sizeof(szText);
    if (!GetMenuItemInfoA(hPopup, IDM_STATUS, FALSE, &info))
        return;
    const UINT fRtlType = MFT_RIGHTJUSTIFY | MFT_RIGHTORDER;
    info.fMask = MIIM_STATE | MIIM_TYPE;
    info.fState = MFS_DEFAULT;
    info.fType = fRtl == 1 ? MFT_STRING | fRtlType : MFT_STRING;
    info.dwTypeData = pszTitle;
    info.cch = lstrlenA(pszTitle);
    SetMenuItemInfoA(hPopup, IDM_STATUS, FALSE, &info);
    if (fRtl != 1)
        return;
    MENUITEMINFOA preferences = {};
    preferences.cbSize = sizeof(preferences);
    preferences.fMask = MIIM_FTYPE;
    if (!GetMenuItemInfoA(hPopup, IDM_PREFERENCES, FALSE, &preferences))
        return;
    preferences.fType |= fRtlType;
    SetMenuItemInfoA(hPopup, IDM_PREFERENCES, FALSE, &preferences);
}

} // namespace

BOOL CMainFrame::SetUpMenu()
{
    m_hMenu = LoadMenuA(m_hResDll, MAKEINTRESOURCEA(IDR_TRAYMENU));
    HMENU hPopup = m_hMenu != NULL ? GetSubMenu(m_hMenu, 0) : NULL;
    if (hPopup == NULL)
        return 0;
    m_fRtl = IsRtlOS(hPopup);
    char* pszTitle = m_szPrinterName[0] != '\0' ? m_szPrinterName : m_szPortName;
    ModifyMenuA(hPopup, 0, MF_BYPOSITION | MF_STRING, IDM_STATUS, pszTitle);
    MakeDefaultItem(hPopup, pszTitle, m_fRtl);
    AddExMenu(hPopup);
    return 1;
}

int CMainFrame::IsRtlOS(HMENU hPopup)
{
    LogText("CMainFrame::IsRtlOS");
    if (hPopup == NULL)
        return 0;
    MENUITEMINFOA info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_STRING;
    GetMenuItemInfoA(hPopup, IDM_PREFERENCES, FALSE, &info);
    LogTextInt("StringSize", static_cast<int>(info.cch));
    if (info.cch == 0)
        return 0;
    CStr text;
    const int cchText = static_cast<int>(info.cch);
    info.dwTypeData = text.GetBuffer(cchText);
    if (info.dwTypeData == NULL)
        return 0;
    info.cch = cchText + 1;
    BOOL fRead = GetMenuItemInfoA(hPopup, IDM_PREFERENCES, FALSE, &info);
    text.ReleaseBuffer();
    if (!fRead)
        return 0;
    LogTextStr("EnvName", text.c_str());
    LogTextInt("EnvNameLen", text.GetLength());
    int fRtl = CRtlTextCheck().HasRtlText(text.c_str());
    LogTextStr("RtlReading", fRtl ? "TRUE" : "FALSE");
    return fRtl;
}

BOOL CMainFrame::AddExMenu(HMENU hPopup)
{
    LogText("CMainFrame::AddExMenu");
    // The separator ends the resource's own items whatever follows.
    AppendMenuA(hPopup, MF_SEPARATOR, 0, NULL);
    char szMenuKey[MAX_PATH] = {0};
    if (!FormatDriverKey(szMenuKey, m_szDriverName, "\\Menu")) {
        LogText("CMainFrame::AddExMenu : menu key does not fit");
        return 0;
    }
    // A frame without its item records shows no extra items.
    if (m_pExMenu == NULL || m_nExMenuCount < IDM_EXMENU_COUNT) {
        LogText("CMainFrame::AddExMenu : no item records");
        return 0;
    }

    char szInkName[MAX_PATH] = {0};
    GetDepExeName(szInkName, sizeof(szInkName));
    const BOOL fInkEnabled = IsEnableInkOrder();
    UINT nInkID = 0;
    for (UINT nID = IDM_EXMENU_FIRST; nID <= IDM_EXMENU_LAST && nInkID == 0; ++nID) {
        if (IsInkOrderMenu(nID, szInkName))
            nInkID = nID;
    }
    char szUpdateName[MAX_PATH] = {0};
    if (GetDriverUpdateExeName(szUpdateName, sizeof(szUpdateName), NULL, 0))
        LogText("CMainFrame::AddExMenu  bIsDriverUpdate = TRUE");

    CInstDataLookup lookup;
    CStr separators = lookup.GetValueForPrinter(m_szPrinterName, szMenuKey, "Separators");
    LogTextStr("CMainFrame::AddExMenu : csSeparators", separators.c_str());
    char szSeparators[MAX_PATH] = {0};
    if (StringCchCopyA(szSeparators, sizeof(szSeparators), separators.c_str()) != S_OK)
        return 0;
    long nSeparators[kMaxSeparators] = {0};
    ParseSeparators(szSeparators, nSeparators);

    int nShown = 0;
    int nNext = 0;
    for (UINT nID = IDM_EXMENU_FIRST; nID <= IDM_EXMENU_LAST; ++nID) {
        char szID[16] = {0};
        if (StringCchPrintfA(szID, sizeof(szID), "%d", nID) != S_OK)
            return 0;
        CStr value = lookup.GetValueForPrinter(m_szPrinterName, szMenuKey, szID);
        LogTextStr("ValueName", value.c_str());
        if (value.IsEmpty())
            continue;
        CStr text;
        text.LoadString(nID, m_hResDll);
        LogTextStr("MenuName", text.c_str());
        if (nID == nInkID && !fInkEnabled)
            text.Empty();
        if (text.IsEmpty())
            continue;

        ++nShown;
        if (nNext < kMaxSeparators && nShown == nSeparators[nNext]) {
            AppendMenuA(hPopup, MF_SEPARATOR, 0, NULL);
            ++nNext;
        }
        CExMenuItem& item = m_pExMenu[nID - IDM_EXMENU_FIRST];
        if (item.m_hBitmap != NULL)
            DeleteObject(item.m_hBitmap);
        item.m_hBitmap = LoadBitmapA(m_hBmpDll, MAKEINTRESOURCEA(nID));
        LogTextInt("Bmp Handle", static_cast<int>(reinterpret_cast<INT_PTR>(item.m_hBitmap)));
        item.m_nID = static_cast<int>(nID);
        LogTextInt("ID", item.m_nID);
        if (StringCchCopyA(item.m_szText, sizeof(item.m_szText), text.c_str()) != S_OK) {
            item.m_szText[0] = '\0';
            return 0;
        }
        BOOL fAppended = AppendMenuA(hPopup, MF_OWNERDRAW, nID, item.m_szText);
        LogTextInt("AppendMenu", fAppended);
    }
    return 1;
}

BOOL CMainFrame::GetDepExeName(char* pszBuffer, int cchSize)
{
    LogText("CMainFrame::GetDepExeName");
    if (pszBuffer == NULL || cchSize <= 0)
        return 0;
    ZeroMemory(pszBuffer, cchSize);
    char szKey[MAX_PATH] = {0};
    if (!FormatDriverKey(szKey, m_szDriverName, ""))
        return 0;
    CStr value = CInstDataLookup().GetValueForPrinter(m_szPrinterName, szKey, "DepExe");
    LogTextStr("CMainFrame::GetDepExeName : csValue", value.c_str());
    char szValue[MAX_PATH] = {0};
    if (StringCchCopyA(szValue, sizeof(szValue), value.c_str()) != S_OK || szValue[0] == '\0')
        return 0;
    const char* pszBackslash = strrchr(szValue, '\\');
    if (pszBackslash != NULL && StringCchCopyA(pszBuffer, cchSize, pszBackslash + 1) != S_OK)
        return 0;
    CharUpperA(pszBuffer);
    return 1;
}

BOOL CMainFrame::IsInkOrderMenu(UINT nID, const char* pszName)
{
    LogText("CMainFrame::IsInkOrderMenu");
    if (pszName == NULL || pszName[0] == '\0')
        return 0;
    char szMenuKey[MAX_PATH] = {0};
    if (!FormatDriverKey(szMenuKey, m_szDriverName, "\\Menu"))
        return 0;
    char szValueName[16] = {0};
    if (StringCchPrintfA(szValueName, sizeof(szValueName), "%u", nID) != S_OK)
        return 0;
    // The machine's own menu key, where it exists, decides alone, even with an empty value.
    CStr value;
    CRegistryKey machineMenu(HKEY_LOCAL_MACHINE, szMenuKey, FALSE, KEY_READ);
    if (machineMenu.m_fOpen) {
        value = machineMenu.QueryString(szValueName, CStr(""), MAX_PATH);
    } else {
        value = CInstDataLookup().GetValueForPrinter(m_szPrinterName, szMenuKey, szValueName);
        LogTextStr("CMainFrame::IsInkOrderMenu : csValue", value.c_str());
    }
    char szValue[MAX_PATH] = {0};
    if (StringCchCopyA(szValue, sizeof(szValue), value.c_str()) != S_OK || szValue[0] == '\0')
        return 0;
    CharUpperA(szValue);
    return strstr(szValue, pszName) != NULL && strstr(szValue, "MENU") != NULL;
}

BOOL CMainFrame::IsEnableInkOrder()
{
    LogText("CMainFrame::IsEnableInkOrder");
    char szKey[MAX_PATH] = {0};
    if (StringCchPrintfA(szKey, sizeof(szKey), INK_ORDER_KEY_FORMAT, m_szDriverName) != S_OK)
        return 0;
    CRegistryKey machineKey;
    if (machineKey.Open(HKEY_LOCAL_MACHINE, szKey, KEY_READ))
        return 1;
    CDriverRegistryKey driverKey(HKEY_LOCAL_MACHINE, szKey, FALSE, KEY_READ);
    return driverKey.m_fOpen;
}
