// Faults injected into the agent's own process: each system function of
// start-up, a menu command, a timer tick and shutdown fails at one call, in
// turn, while the agent starts from its logon registration (scenario
// "running", printer present) or while its printer is deleted under it
// (scenario "deleted"). Every run must end within its bound with exit code 0
// and no crash, keep the registration while the printer exists, leave no
// record of the dead agent in the map and no handle behind its commands.
// The test command fails the first and the last call of each function; the
// full series (every call) runs from scripts/reliability.
#include "frame/frameids.h"
#include "tests/reliability/agentfixture.h"
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <sstream>

using namespace reliability;
using namespace testsupport;

namespace {

const char kDriver[] = "RA Fault Driver";
const char kPrinter[] = "RA Fault Printer";

enum Scenario { RUNNING, DELETED, SCENARIO_COUNT };
const char* const kScenarioNames[] = {"running", "deleted"};

// One run: what happened, and the invariants it broke.
struct Outcome {
    bool fUp = false;
    bool fEnded = false;
    DWORD dwExitCode = 0;
    bool fFired = false;
    bool fBox = false;
    bool fRegistrationKept = false;
    std::vector<std::string> violations;
};

struct Row {
    long nCalls[SCENARIO_COUNT] = {0, 0};
    bool fImported = false;
    std::vector<long> failedCalls[SCENARIO_COUNT];
    int nRuns = 0, nUp = 0, nQuiet = 0, nBox = 0, nNotFired = 0, nKept = 0;
    std::vector<std::string> violations;
};

std::map<std::string, Row> g_table;

int CommandRounds()
{
    return FullCounts() ? 10 : 2;
}

class AgentFaults : public ::testing::TestWithParam<std::string> {
protected:
    static void SetUpTestSuite()
    {
        s_driver.reset(new CAgentDriver(kDriver, "rafault"));
        s_fReady = s_driver->Ready() && s_driver->AddPrinter(kPrinter) && s_driver->Register(kPrinter);
        SetEnvironmentVariableA("CMDLINE_READER_OUT", (TempFolder() + "ra_monitor_out.txt").c_str());
        for (int s = 0; s_fReady && s < SCENARIO_COUNT; ++s) {
            FaultPlan plan;
            plan.recordPath = s_records.File("count.txt");
            Outcome outcome = Run(static_cast<Scenario>(s), plan);
            s_counts[s] = ReadFaultRecord(plan.recordPath);
            s_fReady = outcome.fUp && outcome.violations.empty();
        }
    }
    static void TearDownTestSuite()
    {
        PrintTable(std::cout);
        SetEnvironmentVariableA("CMDLINE_READER_OUT", NULL);
        s_driver.reset();
    }

    static Outcome Run(Scenario scenario, const FaultPlan& plan)
    {
        Outcome outcome;
        s_driver->AddPrinter(kPrinter);
        s_driver->Register(kPrinter);
        CMapHolder holder;
        CAgent agent(s_driver->RunCommandLine(kPrinter), &plan);
        if (!agent.Started()) {
            outcome.violations.push_back("the harness could not start the agent");
            return outcome;
        }
        outcome.fUp = agent.WaitUp(kPrinter) != NULL;
        int nHandleGrowth = 0;
        if (outcome.fUp && scenario == RUNNING) {
            agent.Send(WM_COMMAND, IDM_STATUS, 0);
            agent.Send(WM_TIMER, IDT_MASKCHECK, 0);
            int nBefore = CountHandles(agent.Process());
            for (int i = 0; i < CommandRounds(); ++i) {
                agent.Send(WM_COMMAND, IDM_STATUS, 0);
                agent.Send(WM_TIMER, IDT_MASKCHECK, 0);
            }
            nHandleGrowth = CountHandles(agent.Process()) - nBefore;
            outcome.fEnded = agent.Close();
        } else if (outcome.fUp) {
            s_driver->DeletePrinter(kPrinter);
            agent.Send(WM_TIMER, IDT_MASKCHECK, 0);
            outcome.fEnded = agent.WaitEnd();
        } else {
            outcome.fEnded = agent.WaitEnd();
        }
        outcome.dwExitCode = agent.ExitCode();
        outcome.fBox = !agent.Boxes().empty();
        FaultRecord record = ReadFaultRecord(plan.recordPath);
        outcome.fFired = !record.fired.empty();
        Registration registration = s_driver->RegistrationOf(kPrinter);
        outcome.fRegistrationKept = registration.All();
        auto violate = [&outcome](const std::string& text) { outcome.violations.push_back(text); };
        if (!outcome.fEnded)
            violate("did not end within its bound");
        else if (outcome.dwExitCode != 0)
            violate("exit code " + std::to_string(outcome.dwExitCode));
        if (outcome.fEnded && !record.fEnded)
            violate("did not pass through the normal exit");
        if (!MapRecordsOf(kPrinter).empty())
            violate("left its record in the map");
        if (nHandleGrowth != 0)
            violate("handles grew by " + std::to_string(nHandleGrowth) + " over the commands");
        bool fPrinterGone = scenario == DELETED && outcome.fUp;
        if (!fPrinterGone && !registration.fRunValue)
            violate("lost the Run value");
        if (!fPrinterGone && !registration.fParamFile)
            violate("lost the parameter file");
        if (!fPrinterGone && !registration.fTarget)
            violate("lost the target key");
        if (fPrinterGone && !outcome.fFired && !registration.None())
            violate("kept a registration of its deleted printer");
        return outcome;
    }

    static std::string Calls(const std::vector<long>& calls)
    {
        if (calls.empty())
            return "-";
        bool fConsecutive = calls.back() - calls.front() + 1 == static_cast<long>(calls.size());
        if (fConsecutive && calls.size() > 2)
            return std::to_string(calls.front()) + ".." + std::to_string(calls.back());
        std::string text;
        for (long n : calls)
            text += (text.empty() ? "" : ",") + std::to_string(n);
        return text;
    }

    static void PrintTable(std::ostream& out)
    {
        if (g_table.empty())
            return;
        out << "\nInjected faults (" << (FullCounts() ? "every call" : "first and last call")
            << "; scenarios running / deleted)\n";
        out << "function            calls seen  calls failed (running | deleted)   runs  up  quiet  box  "
               "not-hit  kept  violations\n";
        for (const auto& entry : g_table) {
            const Row& row = entry.second;
            std::ostringstream line;
            line.setf(std::ios::left);
            line.width(20);
            line << entry.first;
            line.width(12);
            line << (row.fImported ? std::to_string(row.nCalls[RUNNING]) + "/" + std::to_string(row.nCalls[DELETED])
                                   : std::string("not imported"));
            line.width(35);
            line << Calls(row.failedCalls[RUNNING]) + " | " + Calls(row.failedCalls[DELETED]);
            for (int n : {row.nRuns, row.nUp, row.nQuiet, row.nBox, row.nNotFired, row.nKept}) {
                line.width(6);
                line << n;
            }
            line << row.violations.size();
            out << line.str() << "\n";
            for (const std::string& violation : row.violations)
                out << "    " << violation << "\n";
        }
        out << std::flush;
    }

    static std::unique_ptr<CAgentDriver> s_driver;
    static bool s_fReady;
    static FaultRecord s_counts[SCENARIO_COUNT];
    static CTempDir s_records;
};

std::unique_ptr<CAgentDriver> AgentFaults::s_driver;
bool AgentFaults::s_fReady = false;
FaultRecord AgentFaults::s_counts[SCENARIO_COUNT];
CTempDir AgentFaults::s_records;

TEST_P(AgentFaults, EveryRunEndsCleanAndKeepsTheRegistration)
{
    ASSERT_TRUE(s_fReady) << "the agent does not start and stop cleanly without faults";
    const std::string& function = GetParam();
    Row& row = g_table[function];
    row.fImported = s_counts[RUNNING].imported[function];
    for (int s = 0; s < SCENARIO_COUNT; ++s) {
        long nCalls = s_counts[s].calls[function];
        row.nCalls[s] = nCalls;
        std::vector<long> calls;
        for (long n = 1; n <= nCalls; ++n) {
            if (FullCounts() || n == 1 || n == nCalls)
                calls.push_back(n);
        }
        for (long n : calls) {
            FaultPlan plan;
            plan.function = function;
            plan.nCall = n;
            plan.recordPath = s_records.File("run.txt");
            Outcome outcome = Run(static_cast<Scenario>(s), plan);
            row.failedCalls[s].push_back(n);
            ++row.nRuns;
            row.nUp += outcome.fUp;
            row.nQuiet += !outcome.fUp && outcome.fEnded && outcome.dwExitCode == 0;
            row.nBox += outcome.fBox;
            row.nNotFired += !outcome.fFired;
            row.nKept += outcome.fRegistrationKept;
            for (const std::string& violation : outcome.violations) {
                std::string text = std::string(kScenarioNames[s]) + ", call " + std::to_string(n) + ": " + violation;
                row.violations.push_back(text);
                ADD_FAILURE() << function << " " << text;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EachFunction, AgentFaults, ::testing::ValuesIn(FaultFunctions()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
