// Agents started at the same moment: one agent per printer however they
// race, and many printers at once all served and all cleaned up. The counts
// are small here; AGENT_RACE_ROUNDS and AGENT_RACE_PRINTERS give the full runs.
#include "tests/agent/agentfixture.h"
#include "tests/support/spooler.h"
#include <gtest/gtest.h>
#include <stdlib.h>
#include <memory>
#include <string>
#include <vector>

using namespace agenttest;
using namespace testsupport;

namespace {

int CountFromEnvironment(const char* pszName, int nDefault)
{
    char sz[32] = "";
    DWORD cch = GetEnvironmentVariableA(pszName, sz, sizeof(sz));
    // The length counts only when the value fit into the buffer; anything that is not a positive
    // number gives nDefault, so "12" gives 12 but "0", "-3" or "abc" give the default.
    int n = cch > 0 && cch < sizeof(sz) ? atoi(sz) : 0;
    return n > 0 ? n : nDefault;
}

typedef AgentTest AgentRace;

TEST_F(AgentRace, TwoAgentsStartedTogetherLeaveOneAgent)
{
    const std::string printer = NewPrinter("TA Agent Race Printer");
    const int nRounds = CountFromEnvironment("AGENT_RACE_ROUNDS", 4);
    for (int nRound = 0; nRound < nRounds; ++nRound) {
        SCOPED_TRACE("round " + std::to_string(nRound));
        const char* programs[] = {"trayagent.exe", "trayagent-alt.exe"};
        // The icons added in earlier rounds, so this round can be checked for exactly one more.
        const size_t nAddsBefore = m_tray.CallsOf(NIM_ADD).size();
        // The two programs swap the order of starting each round, so each takes both sides of the
        // race.
        CAgentProcess a(PrinterSwitch(printer), programs[nRound % 2]);
        CAgentProcess b(PrinterSwitch(printer), programs[(nRound + 1) % 2]);
        HWND hWnd = m_map.WaitForAgent(printer);
        ASSERT_NE(nullptr, hWnd);
        // The one that lost ends by itself; the other keeps running.
        DWORD dwExit = 99;
        const DWORD dwStart = GetTickCount();
        // Waits up to 15 s for one of the two to end; the one still running afterwards counts as
        // the winner.
        while (a.IsRunning() && b.IsRunning() && GetTickCount() - dwStart < 15000)
            Sleep(50);
        ASSERT_FALSE(a.IsRunning() && b.IsRunning()) << "two agents run for one printer";
        CAgentProcess& winner = a.IsRunning() ? a : b;
        CAgentProcess& ended = a.IsRunning() ? b : a;
        ASSERT_TRUE(ended.WaitForExit(&dwExit));
        EXPECT_EQ(0u, dwExit);
        // The winner's record is the only one for the printer, and it names the window found
        // first.
        EXPECT_EQ(1, m_map.CountRecords(printer));
        EXPECT_EQ(WindowValue(hWnd), m_map.AgentWindow(printer));
        ASSERT_TRUE(m_tray.WaitForCalls(NIM_ADD, WindowValue(hWnd), 1));
        EXPECT_EQ(nAddsBefore + 1, m_tray.CallsOf(NIM_ADD).size()) << "more than one icon for one printer";

        CloseAgent(winner, hWnd, printer);
    }
}

TEST_F(AgentRace, ManyPrintersStartedTogetherAreAllServedAndCleared)
{
    // Six printers unless the environment asks for more.
    const int nPrinters = CountFromEnvironment("AGENT_RACE_PRINTERS", 6);
    std::vector<std::string> printers;
    for (int i = 0; i < nPrinters; ++i)
        printers.push_back(NewPrinter("TA Agent Crowd " + std::to_string(i)));
    std::vector<std::unique_ptr<CAgentProcess>> agents;
    for (int i = 0; i < nPrinters; ++i)
        agents.emplace_back(new CAgentProcess(PrinterSwitch(printers[i]), i % 2 ? "trayagent-alt.exe" : "trayagent.exe"));
    std::vector<HWND> windows;
    for (const std::string& printer : printers) {
        // Longer waits than the defaults because every agent starts at the same moment.
        HWND hWnd = m_map.WaitForAgent(printer, 60000);
        ASSERT_NE(nullptr, hWnd) << printer;
        ASSERT_TRUE(m_tray.WaitForCalls(NIM_ADD, WindowValue(hWnd), 1, 30000)) << printer;
        EXPECT_EQ(1, m_map.CountRecords(printer)) << printer;
        windows.push_back(hWnd);
    }
    // The fixture's tray is new for each test, so its NIM_ADD count must be exactly one per
    // printer.
    EXPECT_EQ(static_cast<size_t>(nPrinters), m_tray.CallsOf(NIM_ADD).size());
    // All agents are told to close before any wait, so their endings race as well.
    for (HWND hWnd : windows)
        PostMessageA(hWnd, WM_CLOSE, 0, 0);
    for (int i = 0; i < nPrinters; ++i) {
        DWORD dwExit = 99;
        ASSERT_TRUE(agents[i]->WaitForExit(&dwExit, 30000)) << printers[i];
        EXPECT_EQ(0u, dwExit) << printers[i];
        EXPECT_EQ(0, m_map.CountRecords(printers[i])) << printers[i];
    }
}

} // namespace
