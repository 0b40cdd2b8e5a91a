// The watch timers and the printer-removal check: what a deleted printer's
// agent removes, that a spooler which cannot answer removes nothing, the
// monitoring switch, the timers' re-arming, a running utility postponing all
// checks, and an agent known only by its port.
#include "tests/frame/framefixture.h"
#include "app/trayiconapp.h"
#include "settings/targets.h"
#include "tests/support/failingspooler.h"
#include "tests/support/logcapture.h"
#include "tests/support/registry.h"
#include <gtest/gtest.h>
#include <string>

using namespace frametest;
using testsupport::Quoted;

namespace {

// Driver, file stem and printer names are the ones CMenuDriver installs for this fixture, and the
// timer tests look these same names up in the spooler and the registry.
const char kDriver[] = "TA Timer Driver";
const char kStem[] = "tatimer";
const char kPrinter[] = "TA Timer Printer";
const char kPort[] = "TA_TIMER_PORT:";
// Upper bound for every pump and event wait in this file, 15 seconds, so a missing log line fails
// the test instead of hanging it.
const DWORD kWaitMs = 15000;

std::string DriverData()
{
    // The install data gives the driver an SMRT_ZENDAL entry naming the test zendal.dll, and the
    // removal check later loads that path, as the expected "load smart zendal dll" line shows.
    return MenuInstallData(kDriver, {{"SMRT_ZENDAL", Quoted(testsupport::BinFile("zendal.dll"))}}, {});
}

// The agent's start-up value, its parameter file and its target key, and the
// consumables library's record of its close calls.
class CRegistrations {
public:
    // The Run value's command line names the parameter file by "/F", so two registrations made
    // under one name leave the Run value pointing at whichever was built last.
    CRegistrations(const std::string& name, int fNetwork) : m_name(name)
    {
        m_paramFile = m_dir.File("agent.par");
        testsupport::WriteTextFile(m_paramFile, "[Param]\r\n");
        testsupport::RegSetString(HKEY_CURRENT_USER, testsupport::kRunKey, name.c_str(),
                                  "\"C:\\agent\\trayagent.exe\" /F \"" + m_paramFile + "\"");
        char szPath[MAX_PATH] = {0};
        // CreateTarget writes the target's key path into szPath, and its return value is kept so
        // that Made() can require 0.
        m_nCreated = CreateTarget(name.c_str(), fNetwork, szPath, MAX_PATH);
        m_targetPath = szPath;
        // These variables belong to the process, not the object: each new CRegistrations takes
        // over the record file, and ZENDAL_RESULT 7 is what the checks later log as "result : 7".
        SetEnvironmentVariableA("ZENDAL_RECORD", m_dir.File("zendal.txt").c_str());
        SetEnvironmentVariableA("ZENDAL_RESULT", "7");
    }
    // Removes only what this object registered under its own name, and it also clears the
    // environment, even when another registration made the same names.
    ~CRegistrations()
    {
        testsupport::RegDeleteValueAt(HKEY_CURRENT_USER, testsupport::kRunKey, m_name.c_str());
        // Skipped when CreateTarget left the buffer empty, so no delete runs on a path nothing
        // created.
        if (!m_targetPath.empty())
            testsupport::RegDeleteTreeAt(HKEY_CURRENT_USER, m_targetPath);
        SetEnvironmentVariableA("ZENDAL_RECORD", NULL);
        SetEnvironmentVariableA("ZENDAL_RESULT", NULL);
    }
    CRegistrations(const CRegistrations&) = delete;
    CRegistrations& operator=(const CRegistrations&) = delete;

    // True only when creation returned 0 and the Run value, the parameter file and the target key
    // all exist.
    bool Made() const { return m_nCreated == 0 && AllThere(); }
    bool RunValueThere() const
    {
        std::string value;
        return testsupport::RegReadString(HKEY_CURRENT_USER, testsupport::kRunKey, m_name.c_str(), &value);
    }
    bool FileThere() const { return testsupport::PathExists(m_paramFile); }
    const std::string& ParamFile() const { return m_paramFile; }
    bool TargetThere() const { return testsupport::RegKeyExists(HKEY_CURRENT_USER, m_targetPath); }
    // AllThere and NoneThere are not opposites: a partial removal makes both false, which is how
    // the tests catch a check that removes only some of the three.
    bool AllThere() const { return RunValueThere() && FileThere() && TargetThere(); }
    bool NoneThere() const { return !RunValueThere() && !FileThere() && !TargetThere(); }
    // Each library call leaves the printer name and a newline in the record file, so one call for
    // kPrinter reads "TA Timer Printer\n", and no call at all gives an empty string.
    std::string ZendalCalls() const
    {
        std::string text;
        testsupport::ReadTextFile(m_dir.File("zendal.txt"), &text);
        return text;
    }

private:
    // Declared first, so the directory exists before the constructor body builds m_paramFile
    // inside it, and it is destroyed only after the destructor body has run.
    testsupport::CTempDir m_dir;
    std::string m_name;
    std::string m_paramFile;
    std::string m_targetPath;
    int m_nCreated;
};

// Counts whole log lines: the "; " prefix and the "\r\n" ending must both match, so "Post
// WM_CLOSE(1)" is not counted inside "Post WM_CLOSE(10)". For example, "a; X\r\nb; X\r\n" with
// line "X" gives 2.
size_t Count(const std::string& text, const std::string& line)
{
    size_t nCount = 0;
    // Each new search starts one past the last match, so every occurrence is counted exactly once.
    for (size_t nPos = text.find("; " + line + "\r\n"); nPos != std::string::npos;
         nPos = text.find("; " + line + "\r\n", nPos + 1))
        ++nCount;
    return nCount;
}

// A frame for the timer printer with its window, and the driver installed.
class TimerTest : public ::testing::Test {
protected:
    // The frame gets the application's clean-up of the start-up registration, as in the program.
    TimerTest() : m_driver(kDriver, kStem, kPrinter, DriverData())
    {
        m_harness.SetNames(kPrinter, kDriver);
        // Without this pointer the frame would skip removing the Run value, and every "Delete Reg
        // HKCU\\run" expectation depends on it.
        Frame().m_pfnRemoveStartupReg = RemoveAgentStartupReg;
    }
    bool WaitForClose() { return m_harness.PumpUntil([this] { return m_harness.Closed(); }, kWaitMs); }
    // The log builds up over the whole test, so the count includes lines from earlier ticks, and
    // callers ask for a total rather than for new lines.
    bool WaitForLines(const std::string& line, size_t nCount)
    {
        return m_harness.PumpUntil([&] { return Count(m_log.Text(), line) >= nCount; }, kWaitMs);
    }
    // The first tick comes soon; the agent re-arms with its own periods.
    void ArmMaskCheck() { Frame().m_nMaskTimer = SetTimer(m_harness.Window(), IDT_MASKCHECK, 20, NULL); }
    // Fills in the same period and handle fields the frame keeps for itself, so the frame's own
    // kill and re-arm code finds this timer.
    void ArmPrinterCheck(UINT nPeriod)
    {
        Frame().m_nPrnCheckTime = nPeriod;
        Frame().m_nPrnTimer = SetTimer(m_harness.Window(), IDT_PRINTERCHECK, nPeriod, NULL);
    }
    CMainFrame& Frame() { return m_harness.Frame(); }

    // m_log is built before m_harness and destroyed after it, so the capture sees the frame's
    // logging from its creation through its teardown.
    CMenuDriver m_driver;
    testsupport::CLogCapture m_log;
    CFrameWithWindow m_harness;
};

TEST_F(TimerTest, DeletedPrinterIsCleanedUpByTheMaskCheck)
{
    ASSERT_TRUE(m_driver.Ready());
    CRegistrations agent(kPrinter, 0);
    ASSERT_TRUE(agent.Made());
    // Mask check at 20 ms and printer check at a minute, so within the test's waits only the mask
    // check decides anything.
    ArmMaskCheck();
    ArmPrinterCheck(60000);
    ASSERT_TRUE(WaitForLines("CMainFrame::OnTimer : Mask check", 1));
    // Delivers messages the tick may have posted, so a close that had been posted would show up in
    // Closed().
    ASSERT_TRUE(m_harness.DispatchPosted());
    EXPECT_FALSE(m_harness.Closed()) << "the printer is there";
    EXPECT_TRUE(agent.AllThere());
    EXPECT_NE(0u, Frame().m_nMaskTimer) << "re-armed";

    ASSERT_TRUE(testsupport::RemovePrinter(kPrinter));
    // The tick that posts the close, before the close tears the frame down.
    ASSERT_TRUE(WaitForLines("Post WM_CLOSE(1)", 1));
    EXPECT_TRUE(agent.NoneThere());
    EXPECT_EQ(std::string(kPrinter) + "\n", agent.ZendalCalls());
    EXPECT_EQ(0u, Frame().m_nMaskTimer);
    EXPECT_EQ(0u, Frame().m_nPrnTimer) << "the removal check kills the printer check";
    ASSERT_TRUE(WaitForClose());
    // The removal steps in the order they must appear: open the printer, fail with 0, drop the Run
    // value, call the library, and post the close with code 1.
    const std::string order[] = {"CMainFrame::OnTimer : Mask check",
                                 "CMainFrame::ChkDelPrn : start",
                                 "PrinterName : TA Timer Printer",
                                 "enter : QZ_OpenPrinter",
                                 "exit : QZ_OpenPrinter",
                                 "result : 0",
                                 "Delete Reg HKCU\\run",
                                 "get smart zendal dll name",
                                 "load smart zendal dll : " + testsupport::BinFile("zendal.dll"),
                                 "call smart zendal api : TA Timer Printer",
                                 "result : 7",
                                 "Post WM_CLOSE(1)"};
    const std::string text = m_log.Text();
    // Anchors on the mask-check tick just before the last check start, so the earlier tick on the
    // present printer, which also started a check, cannot satisfy the sequence.
    size_t nPos = text.rfind("; CMainFrame::ChkDelPrn : start");
    nPos = nPos == std::string::npos ? 0 : text.rfind("; CMainFrame::OnTimer : Mask check", nPos);
    for (const std::string& line : order) {
        SCOPED_TRACE(line);
        // Each line is searched for from the previous match. After a miss the search restarts at
        // 0, so one missing line is reported alone rather than failing every line after it.
        nPos = text.find("; " + line + "\r\n", nPos == std::string::npos ? 0 : nPos);
        EXPECT_NE(std::string::npos, nPos);
    }

    // The close's teardown asked again, and so does one more: the printer
    // counts as gone, and nothing is removed or told a second time.
    EXPECT_TRUE(m_log.HasLine("CMainFrame::DestroyWindow"));
    // With the printer already gone, a second teardown and a direct check both return 0, and the
    // call and deletion counts stay at one.
    EXPECT_EQ(0, Frame().DestroyWindow());
    EXPECT_EQ(0, Frame().ChkDelPrn());
    EXPECT_EQ(std::string(kPrinter) + "\n", agent.ZendalCalls());
    EXPECT_EQ(1u, Count(m_log.Text(), "Delete Reg HKCU\\run"));
}

// A printer named like another program's Run value: the removal check leaves
// that value and the file its command line names, and removes the rest.
TEST_F(TimerTest, RemovalCheckLeavesAnotherProgramsRunValue)
{
    ASSERT_TRUE(m_driver.Ready());
    CRegistrations agent(kPrinter, 0);
    ASSERT_TRUE(agent.Made());
    // Overwrites the agent's Run value with a command line for another program that names the same
    // parameter file, so only the target key belongs to the agent alone.
    ASSERT_TRUE(testsupport::RegSetString(HKEY_CURRENT_USER, testsupport::kRunKey, kPrinter,
                                          "\"C:\\Tools\\sync.exe\" /F \"" + agent.ParamFile() + "\""));
    ASSERT_TRUE(testsupport::RemovePrinter(kPrinter));
    // 0 means the printer is gone, and the library is still called once for it.
    EXPECT_EQ(0, Frame().ChkDelPrn());
    EXPECT_TRUE(agent.RunValueThere());
    EXPECT_TRUE(agent.FileThere());
    EXPECT_FALSE(agent.TargetThere());
    EXPECT_EQ(std::string(kPrinter) + "\n", agent.ZendalCalls());
}

TEST_F(TimerTest, PrinterCheckRearmsThenClosesWhenThePrinterIsGone)
{
    ASSERT_TRUE(m_driver.Ready());
    CRegistrations agent(kPrinter, 0);
    ASSERT_TRUE(agent.Made());
    // At 20 ms, three ticks on a present printer show that the timer was re-armed after each one.
    ArmPrinterCheck(20);
    ASSERT_TRUE(WaitForLines("CMainFrame::OnTimer : Printer check", 3));
    ASSERT_TRUE(m_harness.DispatchPosted());
    EXPECT_FALSE(m_harness.Closed());
    EXPECT_TRUE(agent.AllThere());

    ASSERT_TRUE(testsupport::RemovePrinter(kPrinter));
    // The printer check posts its close with code 2, where the mask check posts 1.
    ASSERT_TRUE(WaitForLines("Post WM_CLOSE(2)", 1));
    EXPECT_EQ(0u, Frame().m_nPrnTimer) << "not re-armed";
    EXPECT_TRUE(agent.NoneThere());
    EXPECT_EQ(std::string(kPrinter) + "\n", agent.ZendalCalls());
    EXPECT_TRUE(WaitForClose());
}

TEST_F(TimerTest, InstallationAgentPrinterCheckNeverCloses)
{
    ASSERT_TRUE(m_driver.Ready());
    CRegistrations agent(kPrinter, 0);
    ASSERT_TRUE(agent.Made());
    // Marks the frame as an installation agent. The printer is removed before the timer is armed,
    // so any check that ran would find it gone.
    Frame().m_fIconInstall = 1;
    ASSERT_TRUE(testsupport::RemovePrinter(kPrinter));
    ArmPrinterCheck(20);
    ASSERT_TRUE(WaitForLines("CMainFrame::OnTimer : Printer check", 3));
    ASSERT_TRUE(m_harness.DispatchPosted());
    EXPECT_FALSE(m_harness.Closed());
    // The printer check stays armed and never starts the removal check for an installation agent.
    EXPECT_NE(0u, Frame().m_nPrnTimer);
    EXPECT_FALSE(m_log.HasLine("CMainFrame::ChkDelPrn : start"));
    EXPECT_TRUE(agent.AllThere());

    // The mask check still runs the removal check.
    ArmMaskCheck();
    // The mask check, unlike the printer check, still removes and closes for an installation
    // agent.
    ASSERT_TRUE(WaitForClose());
    EXPECT_TRUE(agent.NoneThere());
}

TEST_F(TimerTest, TicksOfNoArmedTimerDoNothing)
{
    ASSERT_TRUE(m_driver.Ready());
    // The printer is gone, so any tick that ran the check would close the frame.
    ASSERT_TRUE(testsupport::RemovePrinter(kPrinter));
    // Neither timer armed: both fields 0.
    for (UINT_PTR nID : {UINT_PTR(0), UINT_PTR(IDT_MASKCHECK), UINT_PTR(IDT_PRINTERCHECK), UINT_PTR(7)})
        Frame().OnTimer(nID);
    // Every id is logged, even one that matches no armed timer. The ids that match the unset
    // fields, 0 included, run no check.
    EXPECT_TRUE(m_log.HasLine("CMainFrame::OnTimer ID : 0"));
    EXPECT_FALSE(m_log.HasLine("CMainFrame::OnTimer : Mask check"));
    EXPECT_FALSE(m_log.HasLine("CMainFrame::OnTimer : Printer check"));
    EXPECT_FALSE(m_log.HasLine("CMainFrame::ChkDelPrn : start"));
    ASSERT_TRUE(m_harness.DispatchPosted());
    EXPECT_FALSE(m_harness.Closed());
}

TEST_F(TimerTest, MonitoringSwitchedOffClosesWithoutRemovingAnything)
{
    ASSERT_TRUE(m_driver.Ready());
    CRegistrations agent(kPrinter, 0);
    ASSERT_TRUE(agent.Made());
    // KIVSetting 1 on the printer switches monitoring off: the tick still starts the check, then
    // closes without removing anything.
    ASSERT_TRUE(testsupport::SetPrinterDword(kPrinter, "KIVSetting", 1));
    ArmMaskCheck();
    ASSERT_TRUE(WaitForLines("Post WM_CLOSE(1)", 1));
    EXPECT_TRUE(m_log.HasLine("CMainFrame::ChkDelPrn : start"));
    EXPECT_EQ(0u, Frame().m_nMaskTimer) << "not re-armed";
    ASSERT_TRUE(WaitForClose());
    EXPECT_TRUE(agent.AllThere()) << "neither the tick nor the teardown removed anything";
    EXPECT_EQ("", agent.ZendalCalls());
}

TEST_F(TimerTest, OnlyAnUnknownNameMeansThePrinterIsGone)
{
    ASSERT_TRUE(m_driver.Ready());
    // fPresent is the expected ChkDelPrn result. Only ERROR_INVALID_PRINTER_NAME counts as gone,
    // and every other failure keeps the agent.
    const struct {
        DWORD dwError;
        BOOL fPresent;
    } cases[] = {
        {RPC_S_SERVER_UNAVAILABLE, 1},  // spooler not started yet, or restarting
        {RPC_S_CALL_FAILED, 1},
        {ERROR_ACCESS_DENIED, 1},
        {ERROR_NOT_ENOUGH_MEMORY, 1},
        {ERROR_INVALID_PRINTER_NAME, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dwError);
        // A fresh registration and a fresh failing spooler each round, so every error code meets a
        // complete agent.
        CRegistrations agent(kPrinter, 0);
        ASSERT_TRUE(agent.Made());
        testsupport::CFailingSpooler spooler(c.dwError);
        EXPECT_EQ(c.fPresent, Frame().ChkDelPrn());
        EXPECT_EQ(c.fPresent != 0, agent.AllThere());
        EXPECT_EQ(c.fPresent == 0, agent.NoneThere());
        EXPECT_EQ(c.fPresent ? "" : std::string(kPrinter) + "\n", agent.ZendalCalls());
    }
    // 1722 is the value of RPC_S_SERVER_UNAVAILABLE, the first case.
    EXPECT_TRUE(m_log.HasLine("CMainFrame::ChkDelPrn : printer state unknown, error : 1722"));
}

TEST_F(TimerTest, MaskCheckWithASpoolerThatCannotAnswerKeepsTheAgent)
{
    ASSERT_TRUE(m_driver.Ready());
    CRegistrations agent(kPrinter, 0);
    ASSERT_TRUE(agent.Made());
    // The failing spooler lives for the whole test, so both timers tick several times against a
    // spooler that cannot answer.
    testsupport::CFailingSpooler spooler(RPC_S_SERVER_UNAVAILABLE);
    ArmMaskCheck();
    ArmPrinterCheck(20);
    ASSERT_TRUE(WaitForLines("CMainFrame::OnTimer : Printer check", 3));
    ASSERT_TRUE(WaitForLines("CMainFrame::OnTimer : Mask check", 1));
    ASSERT_TRUE(m_harness.DispatchPosted());
    EXPECT_FALSE(m_harness.Closed());
    // Neither timer is killed, so both keep checking until the spooler answers.
    EXPECT_NE(0u, Frame().m_nMaskTimer);
    EXPECT_NE(0u, Frame().m_nPrnTimer);
    EXPECT_TRUE(agent.AllThere());
}

TEST_F(TimerTest, RunningUtilityPostponesEveryCheck)
{
    ASSERT_TRUE(m_driver.Ready());
    CRegistrations agent(kPrinter, 0);
    ASSERT_TRUE(agent.Made());
    // The process id keeps the event names apart from any other test process.
    const std::string prefix = "utydll_timers_" + std::to_string(GetCurrentProcessId());
    // Manual-reset events, created unsignalled. The utility signals "_entered" and waits for
    // "_release", both found through the UTYDLL_HOLD prefix.
    HANDLE hEntered = CreateEventA(NULL, TRUE, FALSE, (prefix + "_entered").c_str());
    HANDLE hRelease = CreateEventA(NULL, TRUE, FALSE, (prefix + "_release").c_str());
    SetEnvironmentVariableA("UTYDLL_HOLD", prefix.c_str());
    Frame().m_UtyCall.StartUtyCall(kPrinter, (testsupport::BinFile("utydll.dll") + " /U2").c_str());
    // The checks below must run while the utility is inside its call, so the test waits until it
    // says it has entered.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(hEntered, kWaitMs));

    ASSERT_TRUE(testsupport::RemovePrinter(kPrinter));
    ArmMaskCheck();
    ArmPrinterCheck(20);
    // Six skipped checks across both timers, all while the printer is already gone.
    EXPECT_TRUE(WaitForLines("return utility executing", 6));
    // A skipped check answers 1, as if the printer were present, and the spooler is never opened.
    EXPECT_EQ(1, Frame().ChkDelPrn()) << "a direct check is skipped as well";
    EXPECT_FALSE(m_log.HasLine("enter : QZ_OpenPrinter"));
    EXPECT_FALSE(m_log.HasLine("CMainFrame::OnTimer : Mask check"));
    ASSERT_TRUE(m_harness.DispatchPosted());
    EXPECT_FALSE(m_harness.Closed());
    EXPECT_NE(0u, Frame().m_nMaskTimer) << "the timers stay armed";
    EXPECT_NE(0u, Frame().m_nPrnTimer);
    EXPECT_TRUE(agent.AllThere());

    // Once the utility is released, the next tick finds the printer gone and closes.
    SetEvent(hRelease);
    EXPECT_TRUE(WaitForClose());
    EXPECT_TRUE(agent.NoneThere());
    // The utility thread must end before its environment variable is cleared and the events are
    // closed.
    if (Frame().m_UtyCall.m_hThread != NULL)
        WaitForSingleObject(Frame().m_UtyCall.m_hThread, kWaitMs);
    SetEnvironmentVariableA("UTYDLL_HOLD", NULL);
    CloseHandle(hEntered);
    CloseHandle(hRelease);
}

TEST_F(TimerTest, PortOnlyAgentAsksTheSpoolerForItsEmptyName)
{
    ASSERT_TRUE(m_driver.Ready());
    // The agent has an empty printer name and is known only by its port, so its registrations
    // carry kPort's name.
    m_harness.SetNames("", kDriver, kPort);
    {
        // The spooler opens an empty name (as the local print server): nothing is removed.
        CRegistrations agent(kPort, 1);
        ASSERT_TRUE(agent.Made());
        // The spooler opens the empty name, so the printer counts as present.
        EXPECT_EQ(1, Frame().ChkDelPrn());
        EXPECT_TRUE(agent.AllThere());
        EXPECT_EQ("", agent.ZendalCalls());
        ArmMaskCheck();
        // Two mask ticks, so the tick was re-armed after a check that found the printer present.
        EXPECT_TRUE(WaitForLines("CMainFrame::OnTimer : Mask check", 2));
        ASSERT_TRUE(m_harness.DispatchPosted());
        EXPECT_FALSE(m_harness.Closed());
        EXPECT_TRUE(agent.AllThere());
    }
    {
        CRegistrations agent(kPort, 1);
        ASSERT_TRUE(agent.Made());
        testsupport::CFailingSpooler spooler(RPC_S_SERVER_UNAVAILABLE);
        // A spooler that cannot answer keeps a port-only agent as well.
        EXPECT_EQ(1, Frame().ChkDelPrn());
        EXPECT_TRUE(agent.AllThere());
    }
    {
        // A spooler that does not know the empty name: the port's registrations go.
        CRegistrations localNamesake(kPort, 0);
        // Both registrations share kPort's name, so this one's Run value and environment replace
        // the namesake's.
        CRegistrations agent(kPort, 1);  // made last: the Run value names its parameter file
        ASSERT_TRUE(agent.Made());
        testsupport::CFailingSpooler spooler(ERROR_INVALID_PRINTER_NAME);
        EXPECT_EQ(0, Frame().ChkDelPrn());
        EXPECT_FALSE(agent.RunValueThere());
        EXPECT_FALSE(agent.TargetThere());
        EXPECT_FALSE(agent.FileThere());
        // The namesake's target, made with the other network flag, is left, so only the target key
        // is chosen by that flag.
        EXPECT_TRUE(localNamesake.TargetThere()) << "only the port-based target is looked at";
        EXPECT_EQ("\n", agent.ZendalCalls()) << "called with the (empty) printer name";
    }
}

} // namespace
