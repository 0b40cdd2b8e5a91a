// The agent's start-up registration: its value in the user's Run key and the
// parameter file that value's command line names. Both go when the printer
// must not have an agent any more or has been deleted, and only when the
// value starts this program: a printer may share its name with another
// program's Run value.
#include "app/trayiconapp.h"
#include "app/base/boundedtext.h"
#include "app/base/debuglog.h"
#include "app/base/regpaths.h"
#include "settings/driversettings.h"
#include "settings/registrykey.h"
#include <string.h>

CTrayIconApp g_App;

namespace {

// The program's file names, of either build.
const char* const kAgentPrograms[] = {"trayagent.exe", "trayagent-alt.exe"};
const char kExeSuffix[] = ".exe";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The file name of the path between pszBegin and pszEnd names this program.
bool NamesAgentProgram(const char* pszBegin, const char* pszEnd)
{
    const char* pszName = pszBegin;
    for (const char* p = pszBegin; p < pszEnd && *p != '\0'; p = CharNextA(p)) {
        if (*p == '\\' || *p == '/' || *p == ':')
            pszName = p + 1;
    }
    const size_t cchName = static_cast<size_t>(pszEnd - pszName);
    for (const char* pszProgram : kAgentPrograms) {
        if (cchName == strlen(pszProgram) && _strnicmp(pszName, pszProgram, cchName) == 0)
            return true;
    }
    return false;
}

bool EndsWithExe(const char* pszBegin, const char* pszEnd)
{
    const size_t cchSuffix = sizeof(kExeSuffix) - 1;
    return static_cast<size_t>(pszEnd - pszBegin) >= cchSuffix && _strnicmp(pszEnd - cchSuffix, kExeSuffix, cchSuffix) == 0;
}

// Deletes the value when its command line starts this program.
void DeleteAgentValue(CRegistryKey& key, const char* pszName)
{
    CStr strData = key.QueryString(pszName, CStr(), 0);
    if (strData.IsEmpty())
        return;
    if (!IsAgentCommandLine(strData.c_str())) {
        LogTextStr("CTrayIconApp : Run value starts another program, kept", pszName);
        return;
    }
    key.DeleteValue(pszName);
}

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

// The first value of this program whose data holds the parameter file's name;
// a value that cannot be read whole, or one with empty data, ends the search.
void DeleteValueNamingFile(CRegistryKey& key, const char* pszParamFile)
{
    for (DWORD dwIndex = 0;; ++dwIndex) {
        CStr strName;
        CStr strData = key.EnumValue(dwIndex, strName);
        if (strData.IsEmpty())
            return;
        if (strData.Find(pszParamFile) >= 0 && IsAgentCommandLine(strData.c_str())) {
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
    if (!key.Open(HKEY_CURRENT_USER, RUN_KEY_PATH, KEY_ALL_ACCESS))
        return;
    if (fPrinter)
        DeleteAgentValue(key, pszPrinterName);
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
    if (!IsAgentCommandLine(strParam.c_str())) {
        if (!strParam.IsEmpty())
            LogTextStr("CTrayIconApp : Run value starts another program, its file kept", pszEntry);
        return;
    }
    CStr strPath = ParamFileOfCommand(strParam);
    if (!strPath.IsEmpty()) {
        LogTextStr("Path", strPath.c_str());
        DeleteNamedParamFile(strPath.c_str());
    }
    key.Close();
}

void RemoveAgentStartupReg(const char* pszName)
{
    g_App.DelOldIconRegFile(HKEY_CURRENT_USER, RUN_KEY_PATH, pszName);
    g_App.DeleteStartupReg(pszName, NULL);
}

BOOL IsAgentCommandLine(const char* pszCommand)
{
    if (pszCommand == NULL)
        return FALSE;
    const char* pszBegin = pszCommand;
    while (IsBlank(*pszBegin))
        ++pszBegin;
    if (*pszBegin == '"') {
        const char* pszClose = strchr(pszBegin + 1, '"');
        return pszClose != NULL && NamesAgentProgram(pszBegin + 1, pszClose);
    }
    // Unquoted, a folder may hold blanks: the program ends at the first blank
    // or the end that follows ".exe", as the system reads such a line.
    for (const char* pszEnd = pszBegin;; ++pszEnd) {
        if (*pszEnd != '\0' && !IsBlank(*pszEnd))
            continue;
        if (EndsWithExe(pszBegin, pszEnd))
            return NamesAgentProgram(pszBegin, pszEnd);
        if (*pszEnd == '\0')
            return FALSE;
    }
}

void DeleteNamedParamFile(const char* pszFile)
{
    if (pszFile == NULL || pszFile[0] == '\0')
        return;
    // A bare name is a file of the temporary folder, where parameter files are
    // written; it is never looked for in the current folder.
    char szPath[MAX_PATH] = "";
    if (strpbrk(pszFile, "\\/:") == NULL) {
        DWORD cchTemp = GetTempPathA(MAX_PATH, szPath);
        if (cchTemp == 0 || cchTemp >= MAX_PATH)
            StringCchCopyA(szPath, MAX_PATH, ".\\");
    }
    if (StringCchCatA(szPath, MAX_PATH, pszFile) != S_OK)
        return;
    // FileExists refuses wildcards, which would match some other file than the one named.
    if (FileExists(szPath))
        DeleteFileA(szPath);
}
