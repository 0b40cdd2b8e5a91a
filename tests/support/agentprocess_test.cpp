// The process wrapper: whichever way a program is started, the wrapper knows
// that process (its id, not only its handle) and the code it ended with.
#include "tests/support/agentprocess.h"
#include "tests/support/files.h"
#include <gtest/gtest.h>
#include <memory>

using namespace testsupport;

TEST(AgentProcessHelper, EveryWayOfStartingKnowsItsProcessAndItsEnd)
{
    CTempDir dir;
    const std::string program = "\"" + BinFile("fakeprog.exe") + "\"";
    // Child processes inherit this variable, so every fakeprog instance started below sees the
    // record path.
    SetEnvironmentVariableA("FAKEPROG_RECORD", dir.File("fakeprog.txt").c_str());
    FaultPlan countOnly;
    countOnly.recordPath = dir.File("calls.txt");
    struct {
        const char* pszWay;
        std::unique_ptr<CAgentProcess> process;
    } ways[] = {
        {"plain", std::unique_ptr<CAgentProcess>(new CAgentProcess(program))},
        {"suspended", std::unique_ptr<CAgentProcess>(new CAgentProcess(program, CAgentProcess::kSuspended))},
        {"fault plan", std::unique_ptr<CAgentProcess>(new CAgentProcess(program, countOnly))},
        {"DLL", std::unique_ptr<CAgentProcess>(new CAgentProcess(program, std::string("faultinject.dll")))},
    };
    for (auto& way : ways) {
        SCOPED_TRACE(way.pszWay);
        CAgentProcess& process = *way.process;
        ASSERT_TRUE(process.Started());
        // Compares the id the wrapper stored with the one Windows reports for its handle, which
        // checks that the fault and DLL starts fill in the id too.
        EXPECT_EQ(GetProcessId(process.Process()), process.ProcessId());
        EXPECT_EQ(static_cast<DWORD>(STILL_ACTIVE), process.ExitCode());
        if (std::string(way.pszWay) == "suspended") {
            // A process that is still suspended must not end within 300 ms.
            EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(process.Process(), 300));
            process.Resume();
        }
        EXPECT_TRUE(process.WaitEnd(10000));
        // An exit code of 0 means the program ended by itself; kKilledExitCode would show that
        // WaitEnd timed out and killed it.
        EXPECT_EQ(0u, process.ExitCode()) << "killed instead of ended";
        EXPECT_FALSE(process.IsRunning());
    }
    // The fault plan's record file exists only if the injected DLL ran in the process.
    EXPECT_TRUE(ReadFaultRecord(countOnly.recordPath).fRead) << "the fault plan's DLL was not loaded";
    SetEnvironmentVariableA("FAKEPROG_RECORD", NULL);
}

TEST(AgentProcessHelper, ProgramThatOutlivesTheBoundIsKilled)
{
    CAgentProcess process("\"" + BinFile("fakeprog.exe") + "\"", CAgentProcess::kSuspended);
    ASSERT_TRUE(process.Started());
    // The process is never resumed, so it outlives the 100 ms bound. WaitEnd then kills it and
    // reports false.
    EXPECT_FALSE(process.WaitEnd(100));
    EXPECT_FALSE(process.IsRunning());
    EXPECT_EQ(CAgentProcess::kKilledExitCode, process.ExitCode());
}
