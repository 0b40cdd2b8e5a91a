// CTrayIconApp: the application object. It decides from the command line
// whether an agent runs for the printer, creates and starts the one frame,
// and removes the agent's start-up registration when the printer must not
// have an agent any more.
#pragma once
#include <windows.h>

class CCmdLineInfo;

class CTrayIconApp {
public:
    CTrayIconApp() {}
    virtual ~CTrayIconApp() {}
    CTrayIconApp(const CTrayIconApp&) = delete;
    CTrayIconApp& operator=(const CTrayIconApp&) = delete;

    // TRUE when the frame runs and the message loop is to start.
    BOOL InitInstance(const char* pszCmdLine, HINSTANCE hInstance);
    // The start-up delay: longer from the machine's Run key, and while
    // another agent's frame window exists.
    void WaitBeforeStart(CCmdLineInfo& cmdInfo);
    // Deletes the frame and releases the driver's auxiliary library.
    void ExitInstance();

    // Removes the agent's value from the user's Run key: the value named like
    // the printer, else the first whose data holds the parameter file's name;
    // only a value that starts this program.
    void DeleteStartupReg(const char* pszPrinterName, const char* pszParamFile);
    // Deletes the parameter file that the /F of a start-up value names, when
    // the value starts this program.
    void DelOldIconRegFile(HKEY hRoot, const char* pszSubKey, const char* pszEntry);
};

// The removal check's part of the clean-up, which the application hands to its
// frame: the parameter file that the Run value of the name names, then the value.
void RemoveAgentStartupReg(const char* pszName);
// TRUE when the command line starts this program (trayagent.exe or
// trayagent-alt.exe, any letter case, quoted or not, with or without a folder).
BOOL IsAgentCommandLine(const char* pszCommand);
// Deletes a parameter file named by path, or by bare name in the temporary folder.
void DeleteNamedParamFile(const char* pszFile);

extern CTrayIconApp g_App;
