// The agent's start-up registration: its value in the user's Run key and the
// parameter file that value's command line names. Both go when the printer
// must not have an agent any more or has been deleted.
#include "app/trayiconapp.h"
#include "app/debuglog.h"
#include "settings/driversettings.h"
#include "settings/registrykey.h"

CTrayIconApp g_App;

namespace {

const char kRunKeyPath[] = "software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The path between the first two double quotes after the first "/F"; empty
// when the data holds no such pair.
CStr ParamFileOfCommand(const CStr& strCommand)
{
    int nSwitch = strCommand.Find("/F");
    if (nSwitch < 0)
        return CStr();
    CStr strRest = strCommand.Mid(nSwitch);
    int nOpen = strRest.Find('"');
    if (nOpen < 0)
        return CStr();
    strRest = strRest.Mid(nOpen + 1);
    int nClose = strRest.Find('"');
    if (nClose < 0)
        return CStr();
    return strRest.Left(nClose);
}

// The first value whose data holds the parameter file's name; a value that
// cannot be read whole, or one with empty data, ends the search.
void DeleteValueNamingFile(CRegistryKey& key, const char* pszParamFile)
{
    for (DWORD dwIndex = 0;; ++dwIndex) {
        CStr strName;
        CStr strData = key.EnumValue(dwIndex, strName);
        if (strData.IsEmpty())
            return;
        if (strData.Find(pszParamFile) >= 0) {
            key.DeleteValue(strName.c_str());
            return;
        }
    }
}

} // namespace

void CTrayIconApp::DeleteStartupReg(const char* pszPrinterName, const char* pszParamFile)
{
    LogText("CTrayIconApp::DeleteStartupReg");
    BOOL fPrinter = pszPrinterName != NULL && pszPrinterName[0] != '\0';
    BOOL fParamFile = pszParamFile != NULL && pszParamFile[0] != '\0';
    // Without either name no value can be told to be this agent's.
    if (!fPrinter && !fParamFile)
        return;
    CRegistryKey key;
    if (!key.Open(HKEY_CURRENT_USER, kRunKeyPath, KEY_ALL_ACCESS))
        return;
    if (fPrinter)
        key.DeleteValue(pszPrinterName);
    else
        DeleteValueNamingFile(key, pszParamFile);
    key.Close();
}

void CTrayIconApp::DelOldIconRegFile(HKEY hRoot, const char* pszSubKey, const char* pszEntry)
{
    LogText("CTrayIconApp::DelOldIconRegFile");
    LogTextStr("SubKey", pszSubKey);
    LogTextStr("Entry", pszEntry);
    CRegistryKey key(hRoot, pszSubKey, TRUE, KEY_ALL_ACCESS);
    if (!key.m_fOpen)
        return;
    CStr strParam = key.QueryString(pszEntry, CStr(), MAX_PATH);
    LogTextStr("csParam", strParam.c_str());
    CStr strPath = ParamFileOfCommand(strParam);
    if (!strPath.IsEmpty()) {
        LogTextStr("Path", strPath.c_str());
        // FileExists refuses wildcards, which would match some other file than the one named.
        if (FileExists(strPath.c_str()))
            DeleteFileA(strPath.c_str());
    }
    key.Close();
}
