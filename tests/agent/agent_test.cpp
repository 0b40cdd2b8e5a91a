// The built agent program as a process under Wine: what it does for an empty
// command line, a printer, a port, a second agent for the same printer, a
// printer that is not to have an agent, a printer deleted while it runs, a
// notification area built anew, the debug log, and both deliverables at once.
#include "tests/agent/agentfixture.h"
#include "frame/frameids.h"
#include "settings/targets.h"
#include "tests/support/files.h"
#include "tests/support/registry.h"
#include "tests/support/spooler.h"
#include <gtest/gtest.h>
#include <shlobj.h>
#include <string>

using namespace agenttest;
using namespace testsupport;

namespace {

// The flags each icon add is expected to carry: callback message, icon and tip.
const UINT kTrayFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;

// The buffer starts empty, so a failed GetClassNameA yields an empty string.
std::string ClassOf(HWND hWnd)
{
    char sz[MAX_PATH] = "";
    GetClassNameA(hWnd, sz, MAX_PATH);
    return sz;
}

std::string TitleOf(HWND hWnd)
{
    char sz[MAX_PATH] = "";
    GetWindowTextA(hWnd, sz, MAX_PATH);
    return sz;
}

typedef AgentTest AgentProgram;

// The debug log at its fixed place, switched on for the test.
class CAgentLog {
public:
    // Switches the agent's debug log on through a per-user registry DWORD and deletes any earlier
    // log, so Text shows only this test's run. SHCreateDirectoryExA creates missing folder levels
    // and leaves existing ones.
    CAgentLog()
    {
        char szFolder[MAX_PATH] = "";
        SHGetSpecialFolderPathA(NULL, szFolder, CSIDL_COMMON_APPDATA, FALSE);
        const std::string dir = std::string(szFolder) + "\\NOVRA\\KIV3";
        SHCreateDirectoryExA(NULL, dir.c_str(), NULL);
        m_path = dir + "\\Q_S40IC.LOG";
        DeleteFileA(m_path.c_str());
        RegSetDword(HKEY_CURRENT_USER, kKey, "Q_SIC", 1);
    }
    // Removes the switch and the file, so later tests run without the log.
    ~CAgentLog()
    {
        RegDeleteValueAt(HKEY_CURRENT_USER, kKey, "Q_SIC");
        DeleteFileA(m_path.c_str());
    }
    // Reads the file at the time of the call, so call it only after the agent has ended.
    std::string Text() const
    {
        std::string text;
        ReadTextFile(m_path, &text);
        return text;
    }

private:
    static constexpr const char* kKey = "SOFTWARE\\NOVRA\\KIV3";
    std::string m_path;
};

// Both deliverables (fAlt false and true) must end with exit code 0 on an empty command line, and
// the tray record must show no call from either.
TEST_F(AgentProgram, EmptyCommandLineEndsAtOnceWithoutWindowOrIcon)
{
    for (bool fAlt : {false, true}) {
        DWORD dwExit = 99;
        ASSERT_TRUE(RunAgent("", &dwExit, fAlt)) << AgentExe(fAlt);
        EXPECT_EQ(0u, dwExit) << AgentExe(fAlt);
    }
    EXPECT_TRUE(m_tray.Calls().empty());
}

TEST_F(AgentProgram, PrinterAgentRunsHiddenWithIconRecordAndTarget)
{
    const std::string printer = NewPrinter("TA Agent Printer Main");
    // The process object keeps the agent running while the test inspects its window, map record,
    // icon and target.
    CAgentProcess agent(AgentCommand(PrinterSwitch(printer)));
    HWND hWnd = WaitForRunningAgent(printer);
    ASSERT_NE(nullptr, hWnd);
    EXPECT_FALSE(IsWindowVisible(hWnd));
    EXPECT_EQ("TrayIconWClass", ClassOf(hWnd));
    EXPECT_EQ("KIV3 TrayIcon", TitleOf(hWnd));
    EXPECT_EQ(1, m_map.CountRecords(printer));

    // The first NIM_ADD for this window carries the printer name as its tip.
    TrayCall add = m_tray.CallsOf(NIM_ADD, WindowValue(hWnd))[0];
    EXPECT_EQ(printer, add.tip);
    EXPECT_EQ(kTrayFlags, add.uFlags);

    // The printer DLL wrote its defaults into the target the agent created.
    const std::string target = TargetOf(printer);
    ASSERT_FALSE(target.empty());
    DWORD dwSelected = 99, dwEnable = 99;
    EXPECT_TRUE(RegReadDword(HKEY_CURRENT_USER, target, "TrayIconSelected", &dwSelected));
    EXPECT_TRUE(RegReadDword(HKEY_CURRENT_USER, target, "TrayIconEnable", &dwEnable));
    // The defaults expected from the printer DLL: icon selection 2, icon enabled 1.
    EXPECT_EQ(2u, dwSelected);
    EXPECT_EQ(1u, dwEnable);

    CloseAgent(agent, hWnd, printer);
    // CloseAgent ends the agent the ordinary way; the target key must survive that.
    EXPECT_FALSE(TargetOf(printer).empty()) << "an ordinary end keeps the printer's settings";
}

TEST_F(AgentProgram, PortOnlyAgentUsesThePortForTipRecordAndTarget)
{
    const std::string port = "TAAGENTPORT:";
    // Clears state left for the port before the test and again after it.
    ForgetPrinter(port, true);
    // No printer DLL writes defaults for a port: the status-monitor program's
    // preferences switch the icon on.
    char szTarget[MAX_PATH] = "";
    ASSERT_EQ(0, CreateTarget(port.c_str(), 1, szTarget, MAX_PATH));
    ASSERT_TRUE(RegSetDword(HKEY_CURRENT_USER, szTarget, "TrayIconEnable", 1));
    // A command line with no printer switch, only port, driver and model, so the agent's key is
    // the port name.
    CAgentProcess agent(AgentCommand("/O\"" + port + "\" /D\"" + kDriver + "\" /M\"MODEL1\""));
    HWND hWnd = WaitForRunningAgent(port);
    ASSERT_NE(nullptr, hWnd);
    EXPECT_EQ(port, m_tray.CallsOf(NIM_ADD, WindowValue(hWnd))[0].tip);
    // The agent must reuse the target created above, not make its own.
    EXPECT_EQ(szTarget, TargetOf(port, true));
    CloseAgent(agent, hWnd, port);
    ForgetPrinter(port, true);
}

TEST_F(AgentProgram, SecondAgentEndsAndTheFirstRereadsItsPicture)
{
    const std::string printer = NewPrinter("TA Agent Printer Twice");
    CAgentProcess first(AgentCommand(PrinterSwitch(printer)));
    HWND hWnd = WaitForRunningAgent(printer);
    ASSERT_NE(nullptr, hWnd);
    // Changing the selection before the second start makes the first agent's reread show up as
    // different icon data in NIM_MODIFY.
    ASSERT_TRUE(RegSetDword(HKEY_CURRENT_USER, TargetOf(printer), "TrayIconSelected", 0));

    DWORD dwExit = 99;
    // The second agent runs as the other deliverable, so the duplicate check is exercised across
    // both programs.
    ASSERT_TRUE(RunAgent(PrinterSwitch(printer), &dwExit, true));
    EXPECT_EQ(0u, dwExit);
    ASSERT_TRUE(m_tray.WaitForCalls(NIM_MODIFY, WindowValue(hWnd), 1));
    const TrayCall add = m_tray.CallsOf(NIM_ADD, WindowValue(hWnd))[0];
    const TrayCall modify = m_tray.CallsOf(NIM_MODIFY, WindowValue(hWnd))[0];
    EXPECT_EQ(printer, modify.tip);
    EXPECT_NE(add.data, modify.data) << "the picture did not change";
    EXPECT_EQ(1u, m_tray.CallsOf(NIM_ADD).size()) << "the second agent added an icon";
    EXPECT_TRUE(first.IsRunning());
    // The map record still names the first agent's window: the second did not take over the slot.
    EXPECT_EQ(WindowValue(hWnd), m_map.AgentWindow(printer));
    CloseAgent(first, hWnd, printer);
}

TEST_F(AgentProgram, SecondAgentWithRemoveEndsBoth)
{
    const std::string printer = NewPrinter("TA Agent Printer Remove");
    CAgentProcess first(AgentCommand(PrinterSwitch(printer)));
    HWND hWnd = WaitForRunningAgent(printer);
    ASSERT_NE(nullptr, hWnd);

    DWORD dwExit = 99;
    ASSERT_TRUE(RunAgent("/R " + PrinterSwitch(printer), &dwExit));
    EXPECT_EQ(0u, dwExit);
    // With /R, the second agent must make the running agent end with code 0 and leave no record
    // for the printer.
    ASSERT_TRUE(first.WaitEnd(kAgentEndMs));
    EXPECT_EQ(0u, first.ExitCode());
    EXPECT_EQ(0, m_map.CountRecords(printer));
    EXPECT_EQ(1u, m_tray.CallsOf(NIM_ADD).size());

    // With no agent running, /R registers, clears at once and ends.
    ASSERT_TRUE(RunAgent("/R " + PrinterSwitch(printer), &dwExit));
    // The NIM_ADD count stays at one: the /R run with no agent running never shows an icon.
    EXPECT_EQ(0u, dwExit);
    EXPECT_EQ(0, m_map.CountRecords(printer));
    EXPECT_EQ(1u, m_tray.CallsOf(NIM_ADD).size());
}

// A start from the user's Run key with a parameter file, as the installation registers it.
class CRunRegistration {
public:
    // The parameter file's name includes the process id, so concurrent test processes do not share
    // a file. The Run value is named after the printer and starts trayagent.exe with Arguments().
    explicit CRunRegistration(const std::string& printer)
        : m_printer(printer), m_file(TempFolder() + "taagent-" + std::to_string(GetCurrentProcessId()) + ".prm")
    {
        WriteTextFile(m_file, PrinterSwitch(printer));
        RegSetString(HKEY_CURRENT_USER, kRunKey, printer.c_str(), "\"" + BinFile("trayagent.exe") + "\" " + Arguments());
    }
    // Deletes only the file; the Run value is left for the agent or the test to remove.
    ~CRunRegistration() { DeleteFileA(m_file.c_str()); }
    std::string Arguments() const { return "/EF\"HKCU\" /F\"" + m_file + "\""; }
    bool RunValueExists() const
    {
        std::string value;
        return RegReadString(HKEY_CURRENT_USER, kRunKey, m_printer.c_str(), &value);
    }
    bool FileExists() const { return PathExists(m_file); }

private:
    std::string m_printer;
    std::string m_file;
};

// A new printer with its icon switched on in its target key and its monitoring
// switched off; false when it could not be set up.
bool MonitoringOffPrinter(const std::string& printer, char* pszTarget)
{
    // The chain stops at the first step that fails; CreateTarget signals success with 0.
    return CreateTarget(printer.c_str(), 0, pszTarget, MAX_PATH) == 0 &&
           RegSetDword(HKEY_CURRENT_USER, pszTarget, "TrayIconEnable", 1) && SetPrinterDword(printer, "KIVSetting", 1);
}

TEST_F(AgentProgram, PrinterWithMonitoringOffLosesRunValueFileAndIcon)
{
    const std::string printer = NewPrinter("TA Agent Printer Off");
    char szTarget[MAX_PATH] = "";
    ASSERT_TRUE(MonitoringOffPrinter(printer, szTarget));
    CRunRegistration run(printer);

    DWORD dwExit = 99;
    // The agent must end with 0 and remove its Run value and file. It must also switch
    // TrayIconEnable to 0, leave no map record and make no tray call.
    ASSERT_TRUE(RunAgent(run.Arguments(), &dwExit));
    EXPECT_EQ(0u, dwExit);
    EXPECT_FALSE(run.RunValueExists());
    EXPECT_FALSE(run.FileExists());
    DWORD dwEnable = 99;
    EXPECT_TRUE(RegReadDword(HKEY_CURRENT_USER, szTarget, "TrayIconEnable", &dwEnable));
    EXPECT_EQ(0u, dwEnable);
    EXPECT_EQ(0, m_map.CountRecords(printer));
    EXPECT_TRUE(m_tray.Calls().empty());
}

// A printer named like another program's Run value: that value and the file
// its command line names stay. The agent's own parameter file, named bare on
// its command line, is the temporary folder's, not the one of that name in
// the current folder.
TEST_F(AgentProgram, PrinterWithMonitoringOffTakesOnlyWhatIsItsOwn)
{
    const std::string printer = NewPrinter("TA Agent Printer Shared Name");
    char szTarget[MAX_PATH] = "";
    ASSERT_TRUE(MonitoringOffPrinter(printer, szTarget));
    CTempDir otherFolder;
    const std::string otherFile = otherFolder.File("sync.cfg");
    // The other program's command line names its own file, which must survive the agent.
    const std::string otherCommand = "\"C:\\Tools\\sync.exe\" /F \"" + otherFile + "\"";
    ASSERT_TRUE(WriteTextFile(otherFile, "theirs"));
    ASSERT_TRUE(RegSetString(HKEY_CURRENT_USER, kRunKey, printer.c_str(), otherCommand));
    const std::string bareName = "taagent-bare-" + std::to_string(GetCurrentProcessId()) + ".prm";
    ASSERT_TRUE(WriteTextFile(TempFolder() + bareName, PrinterSwitch(printer)));
    CTempDir currentFolder;
    // The same bare name exists in the temporary folder and in the current folder; only the
    // temporary folder's copy belongs to the agent.
    ASSERT_TRUE(WriteTextFile(currentFolder.File(bareName), PrinterSwitch(printer)));

    char szCurrent[MAX_PATH] = "";
    ASSERT_NE(0u, GetCurrentDirectoryA(MAX_PATH, szCurrent));
    ASSERT_TRUE(SetCurrentDirectoryA(currentFolder.Path().c_str()));
    DWORD dwExit = 99;
    bool fRan = RunAgent("/EF\"HKCU\" /F\"" + bareName + "\"", &dwExit);
    // The current folder is restored before any assertion, so a failure cannot leave it changed
    // for later tests.
    SetCurrentDirectoryA(szCurrent);
    ASSERT_TRUE(fRan);
    EXPECT_EQ(0u, dwExit);
    std::string value;
    EXPECT_TRUE(RegReadString(HKEY_CURRENT_USER, kRunKey, printer.c_str(), &value));
    EXPECT_EQ(otherCommand, value);
    EXPECT_TRUE(PathExists(otherFile));
    EXPECT_FALSE(PathExists(TempFolder() + bareName)) << "the agent's own file, in the temporary folder";
    EXPECT_TRUE(PathExists(currentFolder.File(bareName))) << "a file of the same name elsewhere";
    // Removes whatever is left of the agent's file and the shared Run value.
    DeleteFileA((TempFolder() + bareName).c_str());
    RegDeleteValueAt(HKEY_CURRENT_USER, kRunKey, printer.c_str());
}

TEST_F(AgentProgram, RunKeyStartKeepsItsRegistrationWhileThePrinterLives)
{
    const std::string printer = NewPrinter("TA Agent Printer Logon");
    CRunRegistration run(printer);
    CAgentProcess agent(AgentCommand(run.Arguments()));
    HWND hWnd = WaitForRunningAgent(printer);
    ASSERT_NE(nullptr, hWnd);
    // A start from the Run key with a printer that still exists keeps the Run value and file, both
    // while running and after an ordinary end.
    EXPECT_TRUE(run.RunValueExists());
    EXPECT_TRUE(run.FileExists());
    CloseAgent(agent, hWnd, printer);
    EXPECT_TRUE(run.RunValueExists());
    EXPECT_TRUE(run.FileExists());
}

TEST_F(AgentProgram, PrinterDeletedWhileRunningEndsTheAgentAndItsRegistration)
{
    const std::string printer = NewPrinter("TA Agent Printer Deleted");
    CRunRegistration run(printer);
    CAgentProcess agent(AgentCommand(run.Arguments()));
    HWND hWnd = WaitForRunningAgent(printer);
    ASSERT_NE(nullptr, hWnd);
    ASSERT_FALSE(TargetOf(printer).empty());

    ASSERT_TRUE(RemovePrinter(printer));
    // Deleting the printer must make the agent end by itself within 20000 ms with code 0. It must
    // also remove its Run value, file, target and map record, and delete its icon.
    ASSERT_TRUE(agent.WaitEnd(20000)) << "the agent outlived its printer";
    EXPECT_EQ(0u, agent.ExitCode());
    EXPECT_FALSE(run.RunValueExists());
    EXPECT_FALSE(run.FileExists());
    EXPECT_TRUE(TargetOf(printer).empty());
    EXPECT_EQ(0, m_map.CountRecords(printer));
    EXPECT_TRUE(m_tray.WaitForCalls(NIM_DELETE, WindowValue(hWnd), 1));
}

TEST_F(AgentProgram, NewNotificationAreaGetsTheIconAgain)
{
    const std::string printer = NewPrinter("TA Agent Printer Explorer");
    CAgentProcess agent(AgentCommand(PrinterSwitch(printer)));
    HWND hWnd = WaitForRunningAgent(printer);
    ASSERT_NE(nullptr, hWnd);
    // Selection 1 plus WM_RELOADICON gives a NIM_MODIFY whose picture is the one the icon must
    // show when it comes back.
    ASSERT_TRUE(RegSetDword(HKEY_CURRENT_USER, TargetOf(printer), "TrayIconSelected", 1));
    ASSERT_TRUE(PostMessageA(hWnd, WM_RELOADICON, 0, 0));
    ASSERT_TRUE(m_tray.WaitForCalls(NIM_MODIFY, WindowValue(hWnd), 1));

    // The TaskbarCreated message signals a rebuilt notification area; the agent must add its icon
    // a second time with the same tip, flags and picture.
    ASSERT_TRUE(PostMessageA(hWnd, RegisterWindowMessageA("TaskbarCreated"), 0, 0));
    ASSERT_TRUE(m_tray.WaitForCalls(NIM_ADD, WindowValue(hWnd), 2));
    const TrayCall again = m_tray.CallsOf(NIM_ADD, WindowValue(hWnd))[1];
    EXPECT_EQ(printer, again.tip);
    EXPECT_EQ(kTrayFlags, again.uFlags);
    EXPECT_EQ(m_tray.CallsOf(NIM_MODIFY, WindowValue(hWnd))[0].data, again.data)
        << "the icon came back with another picture than it showed";
    CloseAgent(agent, hWnd, printer);
}

TEST_F(AgentProgram, BothDeliverablesServeTwoPrintersSideBySide)
{
    const std::string printers[] = {NewPrinter("TA Agent Printer Plain"), NewPrinter("TA Agent Printer Alt")};
    CAgentProcess plain(AgentCommand(PrinterSwitch(printers[0])));
    CAgentProcess alt(AgentCommand(PrinterSwitch(printers[1]), true));
    HWND windows[] = {WaitForRunningAgent(printers[0]), WaitForRunningAgent(printers[1])};
    ASSERT_NE(nullptr, windows[0]);
    ASSERT_NE(nullptr, windows[1]);
    // Each deliverable must have its own window, and closing one agent must leave the other
    // running.
    EXPECT_NE(windows[0], windows[1]);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(printers[i], m_tray.CallsOf(NIM_ADD, WindowValue(windows[i]))[0].tip);
    }
    CloseAgent(plain, windows[0], printers[0]);
    EXPECT_TRUE(alt.IsRunning());
    CloseAgent(alt, windows[1], printers[1]);
}

TEST_F(AgentProgram, DebugLogHoldsStartStartUpResultAndEnd)
{
    const std::string printer = NewPrinter("TA Agent Printer Logged");
    CAgentLog log;
    CAgentProcess agent(AgentCommand(PrinterSwitch(printer)));
    HWND hWnd = WaitForRunningAgent(printer);
    ASSERT_NE(nullptr, hWnd);
    CloseAgent(agent, hWnd, printer);

    const std::string text = log.Text();
    const size_t start = text.find("; ***** LOG START ******\r\n");
    const size_t result = text.find("; MainFrame.StartUp() : Result : 1\r\n");
    const size_t close = text.find("; WM_CLOSE\r\n");
    const size_t end = text.find("; ***** LOG END ******\r\n");
    ASSERT_NE(std::string::npos, start) << text;
    ASSERT_NE(std::string::npos, result) << text;
    ASSERT_NE(std::string::npos, close) << text;
    ASSERT_NE(std::string::npos, end) << text;
    // The log lines must come in the order start, StartUp result, WM_CLOSE, end, each ending in
    // CRLF.
    EXPECT_LT(start, result);
    EXPECT_LT(result, close);
    EXPECT_LT(close, end);
    EXPECT_NE(std::string::npos, text.find("; cmdInfo.m_szPrinterName : " + printer + "\r\n"));
}

TEST_F(AgentProgram, DebugLogOfARefusedStartHasNoStartUpResult)
{
    CAgentLog log;
    DWORD dwExit = 99;
    ASSERT_TRUE(RunAgent("", &dwExit));
    const std::string text = log.Text();
    EXPECT_NE(std::string::npos, text.find("; ***** LOG START ******\r\n")) << text;
    EXPECT_NE(std::string::npos, text.find("; CmdLine : \r\n")) << text;
    // A refused start logs its start, an empty CmdLine line and its end, but never reaches a
    // StartUp result.
    EXPECT_EQ(std::string::npos, text.find("MainFrame.StartUp() : Result")) << text;
    EXPECT_NE(std::string::npos, text.find("; ***** LOG END ******\r\n")) << text;
}

} // namespace
