// One agent per printer when agents start at the same moment (the icons are
// counted by a stand-in notification area of the test), an agent
// killed and its printer's agent started again, and the agent's handle count
// across many menu commands and timer ticks. The test command runs 5 rounds
// of the pair race and 4 of the kill; scripts/reliability runs 50 and 20.
#include "frame/frameids.h"
#include "tests/support/faketray.h"
#include "tests/reliability/reliabilityfixture.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <iostream>

using namespace reliability;
using namespace testsupport;

namespace {

const char kDriver[] = "RA Race Driver";
const char kPrinter[] = "RA Race Printer";
// Twenty printers are added for one test and deleted at its end.
const int kManyPrinters = 20;
// The bound within which one of two agents for the same printer must end.
const DWORD kLoserEndMs = 15000;

class AgentRace : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_driver = NewAgentDriver(kDriver, "rarace");
        s_fReady = s_driver->Ready() && s_driver->AddPrinter(kPrinter);
    }
    static void TearDownTestSuite() { s_driver.reset(); }
    void SetUp() override { ASSERT_TRUE(s_fReady); }

    // Builds an agent command that names one printer with /P; fAlt is handed to AgentCommand
    // unchanged.
    static std::string PrinterCommand(const std::string& printer, bool fAlt)
    {
        return AgentCommand("/P \"" + printer + "\"", fAlt);
    }

    static std::unique_ptr<CAgentDriver> s_driver;
    static bool s_fReady;
};

std::unique_ptr<CAgentDriver> AgentRace::s_driver;
bool AgentRace::s_fReady = false;

TEST_F(AgentRace, TwoAgentsStartedAtOnceLeaveOneWindowAndOneRecord)
{
    // FullCounts selects the 50 rounds of scripts/reliability instead of 5.
    const int nRounds = FullCounts() ? 50 : 5;
    CFakeTray tray;
    ASSERT_TRUE(tray.IsReady());
    DWORD dwLongestSettle = 0;
    for (int nRound = 0; nRound < nRounds; ++nRound) {
        SCOPED_TRACE("round " + std::to_string(nRound));
        CMapHolder holder;
        // The tray lives across all rounds, so its NIM_ADD calls are counted from this round's
        // start.
        const size_t nAddsBefore = tray.CallsOf(NIM_ADD).size();
        // Rounds alternate which of the two agents gets the fAlt form of the command.
        bool fAltFirst = nRound % 2 == 1;
        // Both agents start suspended and are resumed back to back, so their start-up begins as
        // close together as the test can make it.
        CAgent first(PrinterCommand(kPrinter, fAltFirst), CAgent::kSuspended);
        CAgent second(PrinterCommand(kPrinter, !fAltFirst), CAgent::kSuspended);
        ASSERT_TRUE(first.Started() && second.Started());
        DWORD dwStart = GetTickCount();
        first.Resume();
        second.Resume();
        HANDLE processes[] = {first.Process(), second.Process()};
        // With bWaitAll FALSE the result names the first agent that ended; a timeout or failure is
        // at least WAIT_OBJECT_0 + 2.
        DWORD dwWait = WaitForMultipleObjects(2, processes, FALSE, kLoserEndMs);
        ASSERT_LT(dwWait, WAIT_OBJECT_0 + 2) << "neither agent ended: both run for one printer";
        // The agent that ended first is taken as the loser, and the other must be the registered
        // one.
        CAgent& loser = dwWait == WAIT_OBJECT_0 ? first : second;
        CAgent& winner = dwWait == WAIT_OBJECT_0 ? second : first;
        HWND hWnd = winner.WaitUp(kPrinter);
        dwLongestSettle = std::max(dwLongestSettle, GetTickCount() - dwStart);
        ASSERT_NE(static_cast<HWND>(NULL), hWnd) << "the second agent is not registered";
        EXPECT_TRUE(loser.WaitEnd());
        EXPECT_EQ(0u, loser.ExitCode());
        EXPECT_TRUE(AgentWindowsOf(loser.ProcessId()).empty());
        EXPECT_EQ(1u, AgentWindowsOf(winner.ProcessId()).size());
        std::vector<MapRecord> records = MapRecordsOf(kPrinter);
        ASSERT_EQ(1u, records.size());
        EXPECT_EQ(WindowValue(hWnd), records[0].dwAgentWindow);
        // Exactly one icon was added in this round, and it belongs to the winner's window.
        EXPECT_EQ(nAddsBefore + 1, tray.CallsOf(NIM_ADD).size()) << "icons added for one printer";
        EXPECT_EQ(1u, tray.CallsOf(NIM_ADD, WindowValue(hWnd)).size());
        EXPECT_TRUE(winner.Close());
        EXPECT_EQ(0u, winner.ExitCode());
        EXPECT_TRUE(MapRecordsOf(kPrinter).empty());
        // Neither agent may show a message box during the race.
        EXPECT_TRUE(loser.Boxes().empty() && winner.Boxes().empty());
    }
    std::cout << "pair race: " << nRounds << " rounds, longest until settled " << dwLongestSettle << " ms\n";
}

TEST_F(AgentRace, TwentyAgentsForTwentyPrintersStartedAtOnce)
{
    std::vector<std::string> printers;
    for (int i = 1; i <= kManyPrinters; ++i) {
        printers.push_back("RA Many " + std::to_string(i));
        ASSERT_TRUE(s_driver->AddPrinter(printers.back()));
    }
    CFakeTray tray;
    ASSERT_TRUE(tray.IsReady());
    CMapHolder holder;
    std::vector<std::unique_ptr<CAgent>> agents;
    for (int i = 0; i < kManyPrinters; ++i)
        agents.emplace_back(new CAgent(PrinterCommand(printers[i], i % 2 == 1), CAgent::kSuspended));
    DWORD dwStart = GetTickCount();
    for (auto& agent : agents)
        agent->Resume();
    std::vector<HWND> windows;
    for (int i = 0; i < kManyPrinters; ++i) {
        HWND hWnd = agents[i]->WaitUp(printers[i]);
        EXPECT_NE(static_cast<HWND>(NULL), hWnd) << printers[i];
        windows.push_back(hWnd);
    }
    DWORD dwAllUp = GetTickCount() - dwStart;
    // Sorting puts equal windows next to each other; std::unique returns end only when no two are
    // equal, so every agent has its own window.
    std::sort(windows.begin(), windows.end());
    EXPECT_EQ(windows.end(), std::unique(windows.begin(), windows.end()));
    // The map holds one record per printer and nothing else.
    EXPECT_EQ(static_cast<size_t>(kManyPrinters), ReadMap().size());
    EXPECT_EQ(static_cast<size_t>(kManyPrinters), tray.CallsOf(NIM_ADD).size()) << "icons";
    for (HWND hWnd : windows)
        EXPECT_EQ(1u, tray.CallsOf(NIM_ADD, WindowValue(hWnd)).size());
    for (int i = 0; i < kManyPrinters; ++i) {
        EXPECT_EQ(1u, AgentWindowsOf(agents[i]->ProcessId()).size()) << printers[i];
        EXPECT_EQ(1u, MapRecordsOf(printers[i]).size()) << printers[i];
    }
    dwStart = GetTickCount();
    // WM_CLOSE is posted to every agent without waiting, so all twenty shut down at the same time.
    for (auto& agent : agents)
        PostMessageA(agent->Window(), WM_CLOSE, 0, 0);
    for (int i = 0; i < kManyPrinters; ++i) {
        EXPECT_TRUE(agents[i]->WaitEnd()) << printers[i];
        EXPECT_EQ(0u, agents[i]->ExitCode()) << printers[i];
    }
    DWORD dwAllEnded = GetTickCount() - dwStart;
    // After all twenty have ended, no record of any of them may stay in the map.
    EXPECT_TRUE(ReadMap().empty());
    std::cout << kManyPrinters << " agents: all up after " << dwAllUp << " ms, all ended " << dwAllEnded
              << " ms after WM_CLOSE\n";
    for (const std::string& printer : printers)
        s_driver->DeletePrinter(printer);
}

TEST_F(AgentRace, KilledAgentIsReplacedAndItsRegistrationStays)
{
    const int nRounds = FullCounts() ? 20 : 4;
    DWORD dwLongestRestart = 0;
    // The printer is registered once for all rounds; each start below uses its logon command line.
    ASSERT_TRUE(s_driver->Register(kPrinter));
    for (int nRound = 0; nRound < nRounds; ++nRound) {
        SCOPED_TRACE("round " + std::to_string(nRound));
        CMapHolder holder;
        {
            // The killed agent lives in this block, so its CAgent is gone before the next agent
            // starts.
            CAgent victim(s_driver->RunCommandLine(kPrinter));
            // Even rounds kill a running agent; odd rounds kill one in the middle of its start-up.
            if (nRound % 2 == 0) {
                ASSERT_NE(static_cast<HWND>(NULL), victim.WaitUp(kPrinter));
            } else {
                // The wait grows with the round: rounds 1 and 3 wait 20 and 60 ms, and with 20
                // rounds the longest is 380 ms.
                Sleep(20 * nRound);
            }
            victim.Kill();
            // A killed process does not end with 0.
            EXPECT_NE(0u, victim.ExitCode());
        }
        if (nRound % 2 == 0) {
            // Only an agent killed after it registered is sure to have left its record; in odd
            // rounds the kill may come before the record is written.
            EXPECT_EQ(1u, MapRecordsOf(kPrinter).size()) << "the killed agent's stale record";
        }
        DWORD dwStart = GetTickCount();
        CAgent next(s_driver->RunCommandLine(kPrinter));
        // The new agent must register although a stale record of the killed one may still be in
        // the map.
        ASSERT_NE(static_cast<HWND>(NULL), next.WaitUp(kPrinter)) << "a new agent after the kill does not register";
        dwLongestRestart = std::max(dwLongestRestart, GetTickCount() - dwStart);
        Registration registration = s_driver->RegistrationOf(kPrinter);
        EXPECT_TRUE(registration.All()) << registration.fRunValue << registration.fParamFile << registration.fTarget;
        // The stale record must have been replaced, not joined, by the new one.
        EXPECT_EQ(1u, MapRecordsOf(kPrinter).size());
        EXPECT_TRUE(next.Close());
        EXPECT_EQ(0u, next.ExitCode());
        EXPECT_TRUE(MapRecordsOf(kPrinter).empty());
    }
    s_driver->Unregister(kPrinter);
    std::cout << "kill and restart: " << nRounds << " rounds, the next agent up after at most " << dwLongestRestart
              << " ms\n";
}

TEST_F(AgentRace, HandleCountStaysAcrossAHundredCommandsAndTicks)
{
    const int kCommands = 100;
    // The variable is set only for this test and cleared at its end.
    SetEnvironmentVariableA("CMDLINE_READER_OUT", (TempFolder() + "ra_monitor_out.txt").c_str());
    CTempDir records;
    // A plan with only a record path makes no call fail and only counts the hooked calls.
    FaultPlan countOnly;
    countOnly.recordPath = records.File("calls.txt");
    CAgent agent(PrinterCommand(kPrinter, false), countOnly);
    ASSERT_NE(static_cast<HWND>(NULL), agent.WaitUp(kPrinter));
    // Three rounds of warm-up come before the baseline, so handles opened on the first use of a
    // command do not count as growth.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(agent.Send(WM_COMMAND, IDM_STATUS, 0));
        ASSERT_TRUE(agent.Send(WM_TIMER, IDT_MASKCHECK, 0));
    }
    int nBefore = CountHandles(agent.Process());
    for (int i = 0; i < kCommands; ++i) {
        // Commands alternate between status and preferences, each followed by a timer tick and an
        // icon reload: 300 messages in all.
        ASSERT_TRUE(agent.Send(WM_COMMAND, i % 2 == 0 ? IDM_STATUS : IDM_PREFERENCES, 0));
        ASSERT_TRUE(agent.Send(WM_TIMER, IDT_MASKCHECK, 0));
        ASSERT_TRUE(agent.Send(WM_RELOADICON, 0, 0));
    }
    int nAfter = CountHandles(agent.Process());
    EXPECT_GT(nBefore, 0);
    EXPECT_EQ(nBefore, nAfter);
    EXPECT_TRUE(agent.Boxes().empty());
    EXPECT_TRUE(agent.Close());
    EXPECT_EQ(0u, agent.ExitCode());
    FaultRecord record = ReadFaultRecord(countOnly.recordPath);
    // Every menu command starts a program, so at least 100 CreateProcessA calls must be counted.
    EXPECT_GE(record.calls["CreateProcessA"], kCommands) << "the commands did not start their programs";
    SetEnvironmentVariableA("CMDLINE_READER_OUT", NULL);
    std::cout << "handles: " << nBefore << " before and " << nAfter << " after " << kCommands
              << " menu commands, timer ticks and icon reloads\n";
}

} // namespace
