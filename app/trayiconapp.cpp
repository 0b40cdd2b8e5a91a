// The application object's start and end: from the command line to a running
// frame, the start-up delay, and the clean-up after the message loop.
#include "app/trayiconapp.h"
#include "app/base/boundedtext.h"
#include "app/base/debuglog.h"
#include "cmdline/cmdlineinfo.h"
#include "drvcheck/drvsupport.h"
#include "frame/mainframe.h"
#include <new>

namespace {

const DWORD kMachineRunDelayMs = 2000;
const DWORD kStartDelayMs = 100;
const DWORD kOtherAgentDelayMs = 1500;
const int kFromMachineRunKey = 2;
const int kComctlInitOrdinal = 17;

// The common controls' initialisation entry, by its ordinal. The library stays
// loaded for the life of the process, as an import would.
void InitCommonControlsByOrdinal()
{
    typedef void(WINAPI * InitProc)();
    HMODULE hComctl = LoadLibraryA("comctl32.dll");
    if (hComctl == NULL)
        return;
    InitProc pfnInit = reinterpret_cast<InitProc>(
        reinterpret_cast<void*>(GetProcAddress(hComctl, MAKEINTRESOURCEA(kComctlInitOrdinal))));
    if (pfnInit != NULL)
        pfnInit();
}

void LogCommandLine(const CCmdLineInfo& cmdInfo)
{
    LogTextStr("cmdInfo.m_szPrinterName", cmdInfo.m_szPrinterName.c_str());
    LogTextStr("cmdInfo.m_szDriverName", cmdInfo.m_szDriverName.c_str());
    LogTextStr("cmdInfo.m_szPortName", cmdInfo.m_szPortName.c_str());
    LogTextStr("cmdInfo.m_szModelID", cmdInfo.m_szModelID.c_str());
    LogTextInt("cmdInfo.m_IconFrom", cmdInfo.m_IconFrom);
    LogTextInt("cmdInfo.m_fRemove", cmdInfo.m_fRemove);
    LogTextInt("cmdInfo.m_fIconInstall", cmdInfo.m_fIconInstall);
}

// A printer the spooler can complete, or a port-only agent.
BOOL HasPrinterToServe(CCmdLineInfo& cmdInfo)
{
    if (!cmdInfo.m_szPrinterName.IsEmpty())
        return cmdInfo.CompleteDriverPort() != 0;
    return !cmdInfo.m_szPortName.IsEmpty();
}

BOOL CopyNamesToFrame(const CCmdLineInfo& cmdInfo, CMainFrame& frame)
{
    const struct {
        char* pszField;
        const CStr& value;
    } names[] = {
        {frame.m_szModelID, cmdInfo.m_szModelID},
        {frame.m_szPrinterName, cmdInfo.m_szPrinterName},
        {frame.m_szPortName, cmdInfo.m_szPortName},
        {frame.m_szDriverName, cmdInfo.m_szDriverName},
    };
    for (const auto& name : names) {
        if (StringCchCopyA(name.pszField, MAX_PATH, name.value.c_str()) != S_OK)
            return FALSE;
    }
    frame.m_fRemove = cmdInfo.m_fRemove;
    frame.m_fIconInstall = cmdInfo.m_fIconInstall;
    return TRUE;
}

} // namespace

BOOL CTrayIconApp::InitInstance(const char* pszCmdLine, HINSTANCE hInstance)
{
    LogText("CTrayIconApp::InitInstance");
    LogTextStr("CmdLine", pszCmdLine);
    InitCommonControlsByOrdinal();
    CCmdLineInfo cmdInfo(pszCmdLine);
    if (CheckDriverSupport(AUX_KIND_DRIVER, cmdInfo.m_szDriverName.c_str()) == -1)
        return FALSE;
    cmdInfo.CompleteModel();
    if (cmdInfo.m_szModelID.IsEmpty())
        return FALSE;
    LogCommandLine(cmdInfo);
    WaitBeforeStart(cmdInfo);
    if (!HasPrinterToServe(cmdInfo))
        return FALSE;
    g_pMainFrame = new (std::nothrow) CMainFrame;
    if (g_pMainFrame == NULL)
        return FALSE;
    CMainFrame& frame = *g_pMainFrame;
    frame.m_pfnRemoveStartupReg = RemoveAgentStartupReg;
    // Without its window an agent could never be told to close: stop here
    // (the frame is deleted by ExitInstance).
    if (!frame.Create(FRAME_CLASS_NAME, FRAME_WINDOW_NAME, FRAME_WINDOW_STYLE, hInstance, NULL))
        return FALSE;
    if (!CopyNamesToFrame(cmdInfo, frame))
        return FALSE;
    int nResult = frame.StartUp();
    LogTextInt("MainFrame.StartUp() : Result", nResult);
    if (nResult == STARTUP_REMOVE) {
        DeleteStartupReg(cmdInfo.m_szPrinterName.c_str(), cmdInfo.m_szParamFile.c_str());
        DeleteNamedParamFile(cmdInfo.m_szParamFile.c_str());
        frame.DisableIconReg();
    }
    if (nResult == STARTUP_REMOVE || nResult == STARTUP_END) {
        frame.DestroyWindow();
        return FALSE;
    }
    ShowWindow(frame.m_hWnd, SW_HIDE);
    UpdateWindow(frame.m_hWnd);
    return TRUE;
}

void CTrayIconApp::WaitBeforeStart(CCmdLineInfo& cmdInfo)
{
    if (cmdInfo.m_IconFrom == kFromMachineRunKey) {
        Sleep(kMachineRunDelayMs);
        return;
    }
    Sleep(kStartDelayMs);
    // Another agent that is starting gets time to finish its start-up.
    if (!cmdInfo.m_fRemove && FindWindowA(FRAME_CLASS_NAME, FRAME_WINDOW_NAME) != NULL)
        Sleep(kOtherAgentDelayMs);
}

void CTrayIconApp::ExitInstance()
{
    if (g_pMainFrame != NULL) {
        delete g_pMainFrame;
        g_pMainFrame = NULL;
    }
    ReleaseDriverSupport();
}
