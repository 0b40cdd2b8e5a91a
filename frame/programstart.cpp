// Process start for the menu commands and the checks that keep a command from
// the installation data from starting anything but what it names.
#include "frame/programstart.h"
#include "app/base/boundedtext.h"
#include "app/base/debuglog.h"
#include "app/base/handles.h"
#include <string.h>

namespace {

const char kExe[] = ".exe";

BOOL IsBlank(char ch)
{
    return ch == ' ' || ch == '\t';
}

BOOL IsExistingFile(const char* pszPath)
{
    DWORD dwAttributes = GetFileAttributesA(pszPath);
    return dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Characters that no file name holds, and a colon after the drive's.
BOOL IsOutsideFileNames(const char* pszText, const char* p)
{
    return (*p != '\0' && strchr("/*?\"<>|", *p) != NULL) || (*p == ':' && p - pszText != 1);
}

// An ".exe" that ends a file name: followed by a blank, a tab, the end of the
// text or a character that no file name holds (the bar of "prog.exe|/x").
BOOL IsExeAt(const char* pszText, const char* p)
{
    const size_t cchExe = sizeof(kExe) - 1;
    const char* pAfter = p + cchExe;
    return _strnicmp(p, kExe, cchExe) == 0 &&
           (*pAfter == '\0' || IsBlank(*pAfter) || IsOutsideFileNames(pszText, pAfter));
}

// The end of the program path that an unquoted command names: its first
// ".exe" that ends a file name. Null when the
// text before such an ".exe" cannot be a file name: the ".exe" then stands in
// an argument (/in C:\setup.exe) and the command names no ".exe" program.
const char* FindProgramEnd(const char* pszCommand)
{
    for (const char* p = pszCommand; *p != '\0'; p = CharNextA(p)) {
        if (IsOutsideFileNames(pszCommand, p))
            return NULL;
        if (IsExeAt(pszCommand, p))
            return p + sizeof(kExe) - 1;
    }
    return NULL;
}

BOOL HasBlank(const char* pszText, const char* pszEnd)
{
    for (const char* p = pszText; p < pszEnd; ++p) {
        if (IsBlank(*p))
            return 1;
    }
    return 0;
}

// The system tries each part of the command that ends at a blank, with ".exe"
// added, before the whole path: the first such file that exists would start
// in place of the program. 1 with its name in pszFound.
BOOL FindShadowingProgram(const char* pszCommand, const char* pszEnd, char* pszFound, int cchFound)
{
    for (const char* p = pszCommand; p < pszEnd; ++p) {
        if (!IsBlank(*p))
            continue;
        if (FAILED(StringCchCopyNA(pszFound, cchFound, pszCommand, static_cast<size_t>(p - pszCommand))) ||
            FAILED(StringCchCatA(pszFound, cchFound, kExe)))
            break;
        if (IsExistingFile(pszFound))
            return 1;
    }
    pszFound[0] = '\0';
    return 0;
}

BOOL CreateProgramProcess(const char* pszProgram, const char* pszCmdLine)
{
    char szLine[COMMAND_LINE_SIZE];
    if (FAILED(StringCchCopyA(szLine, COMMAND_LINE_SIZE, pszCmdLine))) {
        LogText("CMainFrame::StartExe : command line too long");
        return 0;
    }
    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof(startup));
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process;
    ZeroMemory(&process, sizeof(process));
    if (!CreateProcessA(pszProgram, szLine, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process)) {
        LogTextInt("CMainFrame::StartExe : CreateProcess error", static_cast<int>(GetLastError()));
        return 0;
    }
    CKernelHandle thread(process.hThread);
    CKernelHandle child(process.hProcess);
    return 1;
}

} // namespace

int FindCharMb(const char* pszText, char ch)
{
    for (const char* p = pszText; *p != '\0'; p = CharNextA(p)) {
        if (*p == ch)
            return static_cast<int>(p - pszText);
    }
    return -1;
}

BOOL FindProgramFile(const char* pszCommand, char* pszProgram, int cchProgram)
{
    if (pszProgram == NULL || cchProgram <= 0)
        return 0;
    pszProgram[0] = '\0';
    if (pszCommand == NULL)
        return 1;
    while (IsBlank(*pszCommand))
        ++pszCommand;
    const char* pszEnd = pszCommand[0] == '"' ? NULL : FindProgramEnd(pszCommand);
    if (pszEnd == NULL || !HasBlank(pszCommand, pszEnd))
        return 1;
    if (FAILED(StringCchCopyNA(pszProgram, cchProgram, pszCommand, static_cast<size_t>(pszEnd - pszCommand)))) {
        pszProgram[0] = '\0';
        LogText("CMainFrame::StartExe : program path too long");
        return 0;
    }
    if (IsExistingFile(pszProgram))
        return 1;
    LogTextStr("CMainFrame::StartExe : program file not found", pszProgram);
    pszProgram[0] = '\0';
    char szShadow[MAX_PATH];
    if (!FindShadowingProgram(pszCommand, pszEnd, szShadow, MAX_PATH))
        return 1;
    LogTextStr("CMainFrame::StartExe : another program would start in its place", szShadow);
    return 0;
}

BOOL StartProgram(const char* pszProgram, const char* pszCommand, const char* pszCmdLine)
{
    if (pszCmdLine == NULL)
        return 0;
    LogTextStr("CMainFrame::StartExe : lpszCmdLine", pszCmdLine);
    char szProgram[MAX_PATH] = {0};
    if (pszProgram == NULL) {
        if (!FindProgramFile(pszCommand, szProgram, MAX_PATH))
            return 0;
        if (szProgram[0] != '\0')
            pszProgram = szProgram;
    }
    return CreateProgramProcess(pszProgram, pszCmdLine);
}

BOOL FormatDriverUpdateLine(char* pszLine, int cchLine, const char* pszFormat, const char* pszDir)
{
    if (pszLine == NULL || cchLine <= 0 || pszFormat == NULL || pszDir == NULL)
        return 0;
    pszLine[0] = '\0';
    int nStrings = 0;
    for (const char* p = pszFormat; *p != '\0'; ++p) {
        char szPart[2] = {*p, '\0'};
        const char* pszPart = szPart;
        if (*p == '%') {
            ++p;
            if (*p == 's' && ++nStrings == 1) {
                pszPart = pszDir;
            } else if (*p != '%') {
                LogTextStr("CMainFrame::OnAux : driver-update command refused", pszFormat);
                pszLine[0] = '\0';
                return 0;
            }
        }
        if (FAILED(StringCchCatA(pszLine, cchLine, pszPart))) {
            LogText("CMainFrame::OnAux : command line too long");
            pszLine[0] = '\0';
            return 0;
        }
    }
    return 1;
}
