// The menu commands: the status window and the monitoring preferences through
// the status-monitor program, and the extra items, which start a utility, the
// driver-update program, a program with the printer's identity, or whatever
// the shell opens. The agent never waits for what it starts.
#include "frame/mainframe.h"
#include "frame/exmenucommand.h"
#include "frame/programstart.h"
#include "app/base/boundedtext.h"
#include "app/base/debuglog.h"
#include "cmdline/cmdlineinfo.h"
#include "settings/driversettings.h"
#include "statusmap/rtltext.h"
#include <string.h>

namespace {

// The printer's current port, asked from the spooler for a fresh parameter
// record, replaces the frame's. The spooler may give the driver without the
// port (a port too long for the completion's buffer): an empty port is no
// news, and the frame keeps its own. 0 when a port does not fit the frame's
// buffer; the frame's port then stays as it was.
BOOL TakeOverPort(CCmdLineInfo& info, char* pszPortName)
{
    if (!info.CompleteDriverPort() || info.m_szPortName.IsEmpty())
        return 1;
    if (info.m_szPortName.GetLength() >= MAX_PATH)
        return 0;
    return SUCCEEDED(StringCchCopyA(pszPortName, MAX_PATH, info.m_szPortName.c_str()));
}

int Length(const char* pszText)
{
    return static_cast<int>(strlen(pszText));
}

void ShowStatusMonitor(CMainFrame& frame, int fPref, const char* pszFailText)
{
    char szPath[MAX_PATH] = {0};
    if (GetStatusMonitorPath(szPath, MAX_PATH, frame.m_szDriverName, frame.m_szModelID, frame.m_szPrinterName) &&
        frame.StartKIVExe(szPath, fPref))
        return;
    RtlMessageBox(frame.m_hWnd, pszFailText, frame.m_szCaption, MB_OK);
}

// For commands from 950 on: the program is the text before the first '|',
// else before the first '/', else the whole command; the parameters are what
// follows the '|', or the text from the '/' on.
void SplitShellCommand(const CStr& command, CStr& program, CStr& parameters)
{
    program = command;
    parameters.Empty();
    int nBar = FindCharMb(command.c_str(), '|');
    int nSlash = FindCharMb(command.c_str(), '/');
    if (nBar >= 0) {
        program = command.Left(nBar);
        parameters = command.Mid(nBar + 1);
    } else if (nSlash >= 0) {
        program = command.Left(nSlash);
        parameters = command.Mid(nSlash);
    }
    program.TrimLeft();
    program.TrimRight();
    parameters.TrimLeft();
    parameters.TrimRight();
}

void OpenWithShell(const CStr& command)
{
    LogTextStr("over ID:950 param", command.c_str());
    CStr program;
    CStr parameters;
    SplitShellCommand(command, program, parameters);
    LogTextStr("ExeName", program.c_str());
    LogTextStr("parameter", parameters.c_str());
    ShellExecuteA(NULL, "open", program.c_str(), parameters.c_str(), NULL, SW_SHOWNORMAL);
}

// Values that the started program reads between quotes without a count: a
// quote inside one would end it early and turn the rest into switches.
BOOL HasQuote(const char* const* texts, int nCount)
{
    for (int i = 0; i < nCount; ++i) {
        if (strchr(texts[i], '"') != NULL)
            return 1;
    }
    return 0;
}

} // namespace

void CMainFrame::OnStatusWindow()
{
    ShowStatusMonitor(*this, 0, m_szMsgStatusFail);
}

void CMainFrame::OnPreferences()
{
    ShowStatusMonitor(*this, 1, m_szMsgPrefFail);
}

BOOL CMainFrame::StartKIVExe(const char* pszPath, int fPref)
{
    LogText("CMainFrame::StartKIVExe");
    if (pszPath == NULL || pszPath[0] == '\0')
        return 0;
    CCmdLineInfo info;
    info.m_fSwitchE = fPref;
    info.m_szPrinterName = m_szPrinterName;
    if (!TakeOverPort(info, m_szPortName))
        return 0;
    LogTextStr("CMainFrame::StartKIVExe : printer name", m_szPrinterName);
    LogTextStr("CMainFrame::StartKIVExe : port name", m_szPortName);
    LogTextStr("CMainFrame::StartKIVExe : model id", m_szModelID);

    char szLine[COMMAND_LINE_SIZE];
    HRESULT hr;
    BOOL fWritten = info.WriteParamFileFor(m_szPrinterName, m_szPortName, m_szModelID);
    if (fWritten) {
        LogText("CMainFrame::StartKIVExe : Parameter file");
        hr = StringCchPrintfA(szLine, COMMAND_LINE_SIZE, "%s /F \"%s\"", pszPath, info.m_szNewParamFile.c_str());
    } else {
        // No file (no temporary folder, a value that holds a quote, a line too
        // long): the counted values carry any byte, quotes included.
        hr = StringCchPrintfA(szLine, COMMAND_LINE_SIZE, "%s /P%d \"%s\" /O%d \"%s\" /M%d \"%s\" %s", pszPath,
                              Length(m_szPrinterName), m_szPrinterName, Length(m_szPortName), m_szPortName,
                              Length(m_szModelID), m_szModelID, fPref ? "/E" : "");
    }
    BOOL fStarted = 0;
    if (FAILED(hr)) {
        LogText("CMainFrame::StartKIVExe : command line too long");
    } else {
        LogTextStr("CMainFrame::StartKIVExe : command line", szLine);
        // The path comes from the settings: it names the program even when it holds blanks.
        fStarted = StartProgram(pszPath, NULL, szLine);
    }
    if (!fStarted && fWritten)
        info.DeleteParamFile(info.m_szNewParamFile.c_str());
    return fStarted;
}

BOOL CMainFrame::StartExe(const char* pszCmdLine)
{
    return StartProgram(NULL, pszCmdLine, pszCmdLine);
}

void CMainFrame::OnAux(UINT nID)
{
    LogTextInt("CMainFrame::OnAux : id", static_cast<int>(nID));
    CStr command = GetExMenuCommand(m_szPrinterName, m_szDriverName, nID);
    LogTextStr("CMainFrame::OnAux : Param", command.c_str());
    if (command.IsEmpty())
        return;
    if (nID >= IDM_SHELL_FIRST) {
        OpenWithShell(command);
        return;
    }

    BOOL fUtility = m_UtyCall.IsUtyCallMenu(m_szDriverName, m_szPrinterName, m_szModelID, command.c_str());
    char szName[MAX_PATH];
    char szDir[MAX_PATH];
    BOOL fDriverUpdate = GetDriverUpdateExeName(szName, MAX_PATH, szDir, MAX_PATH) &&
                         IsDriverUpdateMenu(command.c_str(), szName);
    if (fUtility) {
        LogTextStr("CMainFrame::OnUniAux : UtyCall Param", command.c_str());
        m_UtyCall.StartUtyCall(m_szPrinterName, command.c_str());
        return;
    }
    char szLine[COMMAND_LINE_SIZE];
    if (fDriverUpdate) {
        if (!FormatDriverUpdateLine(szLine, COMMAND_LINE_SIZE, command.c_str(), szDir))
            return;
        LogTextStr("CMainFrame::OnAux : command line", szLine);
        StartExe(szLine);
        return;
    }

    CCmdLineInfo info;
    info.m_szPrinterName = m_szPrinterName;
    if (!TakeOverPort(info, m_szPortName))
        return;
    LogTextStr("CMainFrame::OnAux : printer name", m_szPrinterName);
    LogTextStr("CMainFrame::OnAux : port name", m_szPortName);
    LogTextStr("CMainFrame::OnAux : model id", m_szModelID);
    LogTextStr("CMainFrame::OnAux : driver name", m_szDriverName);
    const char* const identity[] = {m_szPrinterName, m_szModelID, m_szDriverName, m_szPortName};
    if (HasQuote(identity, 4)) {
        LogText("CMainFrame::OnAux : printer identity holds a quote, nothing started");
        return;
    }
    if (FAILED(StringCchPrintfA(szLine, COMMAND_LINE_SIZE, "%s /P \"%s\" /M \"%s\" /D \"%s\" /O \"%s\"",
                                command.c_str(), m_szPrinterName, m_szModelID, m_szDriverName, m_szPortName))) {
        LogText("CMainFrame::OnAux : command line too long");
        return;
    }
    LogTextStr("CMainFrame::OnAux : command line", szLine);
    StartProgram(NULL, command.c_str(), szLine);
}
