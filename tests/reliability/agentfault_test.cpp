// Faults injected into the agent's own process: each system function of
// start-up, a menu command, a timer tick and shutdown fails at one call, in
// turn, while the agent starts from its logon registration (scenario
// "running", printer present) or while its printer is deleted under it
// (scenario "deleted"), or starts for a printer whose monitoring is switched
// off, which removes its start-up registration (scenario "off"), or starts
// for the first time, with no target key yet (scenario "first"), or with no
// target key and no printer DLL to give the new one its defaults, so that the
// profile decides (scenario "nodefaults"). Every run
// must end within its bound with exit code 0 and no crash, keep the
// registration while the printer exists and is monitored (and the target key
// always), leave no record of the dead agent in the map and no handle behind
// its commands. The test command fails the first calls and the last of each
// function (see CallsToFail); scripts/reliability fails every call, or 100
// calls spread evenly over a function's calls when it makes more.
#include "frame/frameids.h"
#include "tests/reliability/reliabilityfixture.h"
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <algorithm>
#include <sstream>

using namespace reliability;
using namespace testsupport;

namespace {

const char kDriver[] = "RA Fault Driver";
const char kPrinter[] = "RA Fault Printer";
const DWORD kRegisteredBoundMs = 1000;  // a running agent is registered by now

enum Scenario { RUNNING, DELETED, SWITCHED_OFF, FIRST_START, NO_DEFAULTS, SCENARIO_COUNT };
const char* const kScenarioNames[] = {"running", "deleted", "off", "first", "nodefaults"};

bool IsFirstStart(Scenario scenario)
{
    return scenario == FIRST_START || scenario == NO_DEFAULTS;
}

// One run: what happened, and the invariants it broke.
struct Outcome {
    bool fUp = false;           // ran, registered in the map
    bool fUnregistered = false; // ran without a map record
    bool fEnded = false;
    DWORD dwExitCode = 0;
    bool fFired = false;
    bool fBox = false;
    bool fStaleRecord = false;
    bool fRegistrationKept = false;
    std::vector<std::string> violations;
};

struct Row {
    long nCalls[SCENARIO_COUNT] = {};
    bool fImported = false;
    std::vector<long> failedCalls[SCENARIO_COUNT];
    int nRuns = 0, nUp = 0, nUnregistered = 0, nQuiet = 0, nBox = 0, nNotFired = 0, nKept = 0, nStale = 0;
    std::vector<std::string> violations;
};

std::map<std::string, Row> g_table;

const long kMaxFullCalls = 100;
const long kEarlyCalls = 8;

int CommandRounds()
{
    return FullCounts() ? 10 : 2;
}

// The calls to fail among nCalls. In the test command the first and the
// last, and in the "running" and first-start scenarios every call up to
// kEarlyCalls (the reads of start-up, where a failure could cost the
// registration); in the full run
// every call, or kMaxFullCalls spread evenly. RELIABILITY_CALLS=6,7 fails
// those calls only (to show one row's case again).
std::vector<long> CallsToFail(long nCalls, Scenario scenario)
{
    std::vector<long> calls;
    char szChosen[256] = {0};
    DWORD cch = GetEnvironmentVariableA("RELIABILITY_CALLS", szChosen, sizeof(szChosen));
    if (cch > 0 && cch < sizeof(szChosen)) {
        std::istringstream chosen(szChosen);
        std::string call;
        while (std::getline(chosen, call, ','))
            calls.push_back(std::stol(call));
        return calls;
    }
    if (!FullCounts()) {
        bool fStartUpReads = scenario == RUNNING || IsFirstStart(scenario);
        long nEarly = fStartUpReads ? std::min(nCalls, kEarlyCalls) : std::min(nCalls, 1L);
        for (long n = 1; n <= nEarly; ++n)
            calls.push_back(n);
        if (nCalls > nEarly)
            calls.push_back(nCalls);
        return calls;
    }
    long nWanted = std::min(nCalls, kMaxFullCalls);
    for (long i = 0; i < nWanted; ++i) {
        long n = nWanted == 1 ? 1 : 1 + i * (nCalls - 1) / (nWanted - 1);
        if (calls.empty() || calls.back() != n)
            calls.push_back(n);
    }
    return calls;
}

class AgentFaults : public ::testing::TestWithParam<std::string> {
protected:
    static void SetUpTestSuite()
    {
        s_driver = NewAgentDriver(kDriver, "rafault");
        s_fReady = s_driver->Ready() && s_driver->AddPrinter(kPrinter) && s_driver->Register(kPrinter);
        SetEnvironmentVariableA("CMDLINE_READER_OUT", (TempFolder() + "ra_monitor_out.txt").c_str());
        for (int s = 0; s_fReady && s < SCENARIO_COUNT; ++s) {
            FaultPlan plan;
            plan.recordPath = s_records.File("count.txt");
            Outcome outcome = Run(static_cast<Scenario>(s), plan);
            s_counts[s] = ReadFaultRecord(plan.recordPath);
            s_fReady = outcome.fUp == (s != SWITCHED_OFF) && outcome.violations.empty();
            s_unready = std::string(kScenarioNames[s]) + (outcome.fUp ? ": up" : ": not up");
            for (const std::string& violation : outcome.violations)
                s_unready += "; " + violation;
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
        if (IsFirstStart(scenario))
            s_driver->ForgetTarget(kPrinter);
        const std::string printerDll = s_driver->InstallFile("taprn.dll");
        if (scenario == NO_DEFAULTS)
            DeleteFileA(printerDll.c_str());
        SetPrinterDword(kPrinter, "KIVSetting", scenario == SWITCHED_OFF ? 1 : 0);
        CMapHolder holder;
        CAgent agent(s_driver->RunCommandLine(kPrinter), plan);
        if (!agent.Started()) {
            outcome.violations.push_back("the harness could not start the agent");
            return outcome;
        }
        HWND hWnd = agent.WaitIdleWindow();
        outcome.fUp = hWnd != NULL && agent.WaitUp(kPrinter, kRegisteredBoundMs) != NULL;
        outcome.fUnregistered = hWnd != NULL && !outcome.fUp;
        int nHandleGrowth = 0;
        if (hWnd != NULL && scenario == RUNNING) {
            agent.Send(WM_COMMAND, IDM_STATUS, 0);
            agent.Send(WM_TIMER, IDT_MASKCHECK, 0);
            int nBefore = CountHandles(agent.Process());
            for (int i = 0; i < CommandRounds(); ++i) {
                agent.Send(WM_COMMAND, IDM_STATUS, 0);
                agent.Send(WM_TIMER, IDT_MASKCHECK, 0);
            }
            nHandleGrowth = CountHandles(agent.Process()) - nBefore;
            outcome.fEnded = agent.Close();
        } else if (hWnd != NULL && IsFirstStart(scenario)) {
            outcome.fEnded = agent.Close();
        } else if (hWnd != NULL) {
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
        if (!outcome.fEnded && hWnd == NULL)
            violate("ran without a window and had to be killed");
        else if (!outcome.fEnded)
            violate("did not end within its bound");
        else if (outcome.dwExitCode != 0)
            violate("exit code " + std::to_string(outcome.dwExitCode));
        if (outcome.fEnded && !record.fEnded)
            violate("did not pass through the normal exit");
        // When the view of its shutdown is refused the map cannot be written:
        // the record left names a dead window, which the next agent takes over.
        bool fShutdownView = plan.function == "MapViewOfFile" && plan.nCall == s_counts[scenario].calls[plan.function];
        outcome.fStaleRecord = outcome.fEnded && !MapRecordsOf(kPrinter).empty();
        if (outcome.fStaleRecord && !fShutdownView)
            violate("left its record in the map");
        if (nHandleGrowth != 0)
            violate("handles grew by " + std::to_string(nHandleGrowth) + " over the commands");
        bool fPrinterGone = scenario == DELETED && hWnd != NULL;
        bool fStartRemoved = fPrinterGone || scenario == SWITCHED_OFF;
        if (!fStartRemoved && !registration.fRunValue)
            violate("lost the Run value");
        if (!fStartRemoved && !registration.fParamFile)
            violate("lost the parameter file");
        // A first start under a fault may not get as far as creating its target.
        if (!fPrinterGone && !IsFirstStart(scenario) && !registration.fTarget)
            violate("lost the target key");
        if (fPrinterGone && outcome.fEnded && !outcome.fFired && !registration.None())
            violate("kept a registration of its deleted printer");
        if (scenario == SWITCHED_OFF && hWnd != NULL)
            violate("ran for a printer whose monitoring is switched off");
        if (scenario == SWITCHED_OFF && !outcome.fFired && (registration.fRunValue || registration.fParamFile))
            violate("kept the start-up registration of a printer whose monitoring is switched off");
        SetPrinterDword(kPrinter, "KIVSetting", 0);
        if (scenario == NO_DEFAULTS)
            CopyFileA(BinFile("prndll.dll").c_str(), printerDll.c_str(), FALSE);
        return outcome;
    }

    static std::string Calls(const std::vector<long>& calls)
    {
        if (calls.empty())
            return "-";
        bool fConsecutive = calls.back() - calls.front() + 1 == static_cast<long>(calls.size());
        if (fConsecutive && calls.size() > 2)
            return std::to_string(calls.front()) + ".." + std::to_string(calls.back());
        if (calls.size() > 4)
            return std::to_string(calls.size()) + " in " + std::to_string(calls.front()) + ".." +
                   std::to_string(calls.back());
        std::string text;
        for (long n : calls)
            text += (text.empty() ? "" : ",") + std::to_string(n);
        return text;
    }

    static void PrintTable(std::ostream& out)
    {
        if (g_table.empty())
            return;
        out << "\nInjected faults (" << (FullCounts() ? "every call, at most 100 spread evenly" : "calls 1 to 8 and the last")
            << "; scenarios running | deleted | off | first | nodefaults)\n";
        out << "up: ran and was registered; unreg: ran without a map record; quiet: ended by itself with 0;\n"
               "box: showed a message box; miss: the call failed was not reached; kept: registration intact;\n"
               "stale: its map record stayed (only when the view of its shutdown was refused)\n";
        out << "function            calls seen            calls failed (running | deleted | off | first | nodefaults)  runs  up    unreg quiet box   "
               "miss  kept  stale violations\n";
        for (const auto& entry : g_table) {
            const Row& row = entry.second;
            std::ostringstream line;
            line.setf(std::ios::left);
            line.width(20);
            line << entry.first;
            std::string seen, failed;
            for (int s = 0; s < SCENARIO_COUNT; ++s) {
                seen += (s == 0 ? "" : "/") + std::to_string(row.nCalls[s]);
                failed += (s == 0 ? "" : " | ") + Calls(row.failedCalls[s]);
            }
            line.width(22);
            line << (row.fImported ? seen : std::string("not imported"));
            line.width(57);
            line << failed;
            for (int n : {row.nRuns, row.nUp, row.nUnregistered, row.nQuiet, row.nBox, row.nNotFired, row.nKept,
                          row.nStale}) {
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
    static std::string s_unready;  // the scenario that stopped the readiness check, and why
    static FaultRecord s_counts[SCENARIO_COUNT];
    static CTempDir s_records;
};

std::unique_ptr<CAgentDriver> AgentFaults::s_driver;
bool AgentFaults::s_fReady = false;
std::string AgentFaults::s_unready;
FaultRecord AgentFaults::s_counts[SCENARIO_COUNT];
CTempDir AgentFaults::s_records;

TEST_P(AgentFaults, EveryRunEndsCleanAndKeepsTheRegistration)
{
    ASSERT_TRUE(s_fReady) << "the agent does not start and stop cleanly without faults: " << s_unready;
    const std::string& function = GetParam();
    Row& row = g_table[function];
    row.fImported = s_counts[RUNNING].imported[function];
    for (int s = 0; s < SCENARIO_COUNT; ++s) {
        long nCalls = s_counts[s].calls[function];
        row.nCalls[s] = nCalls;
        for (long n : CallsToFail(nCalls, static_cast<Scenario>(s))) {
            FaultPlan plan;
            plan.function = function;
            plan.nCall = n;
            plan.recordPath = s_records.File("run.txt");
            Outcome outcome = Run(static_cast<Scenario>(s), plan);
            row.failedCalls[s].push_back(n);
            ++row.nRuns;
            row.nUp += outcome.fUp;
            row.nUnregistered += outcome.fUnregistered;
            row.nQuiet += !outcome.fUp && !outcome.fUnregistered && outcome.fEnded && outcome.dwExitCode == 0;
            row.nBox += outcome.fBox;
            row.nNotFired += !outcome.fFired;
            row.nKept += outcome.fRegistrationKept;
            row.nStale += outcome.fStaleRecord;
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

// The waits of start-up, as the agent asks for them (read from the fault
// injection's record of its Sleep calls, never timed): 2000 ms after a start
// from the machine's Run key, else 100 ms and 1500 ms more while another
// agent's window exists, except with /R.
class AgentStartDelay : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_driver = NewAgentDriver("RA Delay Driver", "radelay");
        s_fReady = s_driver->Ready() && s_driver->AddPrinter(kDelayPrinter) && s_driver->AddPrinter(kOtherPrinter);
    }
    static void TearDownTestSuite() { s_driver.reset(); }

    // The waits of one start with these arguments, up to the end of start-up
    // (waits of 100 ms and more: those of the run time's own locks are shorter).
    std::vector<long> StartUpWaits(const std::string& arguments)
    {
        FaultPlan plan;
        plan.recordPath = m_records.File("delay.txt");
        CAgent agent(AgentCommand(arguments), plan);
        if (!agent.Started())
            return {-1};
        if (agent.WaitIdleWindow() != NULL)
            agent.Close();
        else
            agent.WaitEnd();
        std::vector<long> waits;
        for (long nMs : ReadFaultRecord(plan.recordPath).sleeps) {
            if (nMs >= 100)
                waits.push_back(nMs);
        }
        return waits;
    }

    static constexpr const char* kDelayPrinter = "RA Delay Printer";
    static constexpr const char* kOtherPrinter = "RA Delay Other Printer";
    static std::unique_ptr<CAgentDriver> s_driver;
    static bool s_fReady;
    CTempDir m_records;
};

std::unique_ptr<CAgentDriver> AgentStartDelay::s_driver;
bool AgentStartDelay::s_fReady = false;

TEST_F(AgentStartDelay, WaitsFollowTheStartAndOtherAgents)
{
    ASSERT_TRUE(s_fReady);
    const std::string printer = std::string("/P \"") + kDelayPrinter + "\"";
    EXPECT_EQ(std::vector<long>{100}, StartUpWaits(printer)) << "alone";
    EXPECT_EQ(std::vector<long>{2000}, StartUpWaits("/EF \"HKLM\" " + printer)) << "from the machine's Run key";

    // Another printer's agent runs: its window makes a start wait longer.
    CAgent other(AgentCommand("/P \"" + std::string(kOtherPrinter) + "\""));
    ASSERT_NE(nullptr, other.WaitUp(kOtherPrinter));
    EXPECT_EQ((std::vector<long>{100, 1500}), StartUpWaits(printer)) << "beside another agent";
    EXPECT_EQ(std::vector<long>{2000}, StartUpWaits("/EF \"HKLM\" " + printer)) << "from the machine's Run key";
    EXPECT_EQ(std::vector<long>{100}, StartUpWaits("/R " + printer)) << "with /R";
    EXPECT_TRUE(other.Close());
}

} // namespace
