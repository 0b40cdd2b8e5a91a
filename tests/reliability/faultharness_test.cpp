// Proves the fault-injection harness on a program of its own (faultprobe.exe):
// each hooked function fails exactly at the call chosen, with the error
// chosen, while every other call of the program goes through; calls are
// counted; "N+" fails every call from the N-th on.
#include "tests/support/faultinjection.h"
#include "tests/support/files.h"
#include "tests/support/spooler.h"
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sstream>

using namespace testsupport;

namespace {

const char kDriver[] = "Fault Probe Driver";
const char kPrinter[] = "Fault Probe Printer";
const int kRounds = 3;
// A probe run that takes longer than this fails the wait in Run.
const DWORD kProbeTimeoutMs = 60000;

struct ProbeCall {
    std::string function;
    int nRound;
    bool fOk;
    DWORD dwError;
};

struct ProbeRun {
    // 999 stays when the probe never started, so no exit code check passes by default.
    DWORD dwExitCode = 999;
    // How many calls of each function the probe counted before its rounds, read from "before"
    // lines.
    std::map<std::string, long> before;
    std::vector<ProbeCall> calls;
    FaultRecord record;
};

class FaultHarnessTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        DriverFiles files;
        files.name = kDriver;
        files.dataFile = "faultprobe.ini";
        files.dataContent = "[User Mode Printer Driver Information]\r\n";
        s_driver.reset(new CScopedDriver(files));
        s_driver->InstallPrinter(kPrinter);
    }
    static void TearDownTestSuite() { s_driver.reset(); }

    // Runs faultprobe.exe once under the plan and collects both its output and the harness's
    // record.
    ProbeRun Run(FaultPlan plan)
    {
        ProbeRun run;
        std::string out = m_dir.File("probe.txt");
        plan.recordPath = m_dir.File("record.txt");
        // Old output and record files are deleted first, so nothing from an earlier run can be
        // read back.
        DeleteFileA(out.c_str());
        DeleteFileA(plan.recordPath.c_str());
        std::string cmd = "\"" + BinFile("faultprobe.exe") + "\" \"" + out + "\" \"" + kPrinter + "\" " +
                          std::to_string(kRounds);
        HANDLE hProcess = StartWithFaults(cmd, plan);
        EXPECT_NE(static_cast<HANDLE>(NULL), hProcess);
        if (hProcess == NULL)
            return run;
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(hProcess, kProbeTimeoutMs));
        GetExitCodeProcess(hProcess, &run.dwExitCode);
        CloseHandle(hProcess);
        std::string text;
        ReadTextFile(out, &text);
        std::istringstream lines(text);
        std::string function, second, third;
        // Each line is "function before count", "function round ok", or a failed call with its
        // round, a word other than "ok" and the error code.
        while (lines >> function >> second >> third) {
            if (second == "before") {
                run.before[function] = std::stol(third);
                continue;
            }
            ProbeCall call = {function, std::stoi(second), third == "ok", 0};
            // Only a failed call is followed by an error code on its line.
            if (!call.fOk)
                lines >> call.dwError;
            run.calls.push_back(call);
        }
        run.record = ReadFaultRecord(plan.recordPath);
        return run;
    }

    static std::unique_ptr<CScopedDriver> s_driver;
    CTempDir m_dir;
};

std::unique_ptr<CScopedDriver> FaultHarnessTest::s_driver;

TEST_F(FaultHarnessTest, CountsEveryHookedCallWithoutFailingAny)
{
    ASSERT_TRUE(s_driver->Installed());
    ProbeRun run = Run(FaultPlan());
    ASSERT_EQ(0u, run.dwExitCode);
    ASSERT_TRUE(run.record.fRead);
    EXPECT_TRUE(run.record.fEnded);
    EXPECT_TRUE(run.record.fired.empty());
    // Each hooked function is called once per round, so there are as many probe lines as functions
    // times rounds.
    ASSERT_EQ(FaultFunctions().size() * kRounds, run.calls.size());
    for (const ProbeCall& call : run.calls)
        EXPECT_TRUE(call.fOk) << call.function << " round " << call.nRound << " error " << call.dwError;
    for (const std::string& function : FaultFunctions()) {
        EXPECT_TRUE(run.record.imported[function]) << function;
        ASSERT_TRUE(run.before.count(function)) << function;
        EXPECT_GE(run.before[function], 0) << function;
        // The record counts every call, so the calls before the rounds plus one per round must
        // give its total.
        EXPECT_EQ(run.before[function] + kRounds, run.record.calls[function]) << function;
    }
}

TEST_F(FaultHarnessTest, FailsExactlyTheChosenCallOfEachFunction)
{
    ASSERT_TRUE(s_driver->Installed());
    const DWORD kError = 1234;
    for (const std::string& function : FaultFunctions()) {
        SCOPED_TRACE(function);
        // A counting run comes first, to learn how many calls of the function happen before the
        // rounds.
        ProbeRun counted = Run(FaultPlan());
        ASSERT_TRUE(counted.before.count(function));
        FaultPlan plan;
        plan.function = function;
        // The chosen call is the second one inside the rounds: with 5 calls before, nCall is 7,
        // which the probe makes in round 2.
        plan.nCall = counted.before[function] + 2;
        plan.dwError = kError;
        ProbeRun run = Run(plan);
        ASSERT_EQ(0u, run.dwExitCode);
        // If the calls before the rounds changed between runs, nCall would land in another round.
        ASSERT_EQ(counted.before[function], run.before[function]) << "calls before the rounds are not repeatable";
        for (const ProbeCall& call : run.calls) {
            bool fChosen = call.function == function && call.nRound == 2;
            EXPECT_EQ(!fChosen, call.fOk) << call.function << " round " << call.nRound;
            if (fChosen) {
                EXPECT_EQ(kError, call.dwError);
            }
        }
        // Exactly one call fired, and it is the one chosen.
        EXPECT_EQ(std::vector<long>{plan.nCall}, run.record.fired);
        EXPECT_TRUE(run.record.fEnded);
    }
}

TEST_F(FaultHarnessTest, FailsEveryCallFromTheChosenOneWithTheDefaultError)
{
    ASSERT_TRUE(s_driver->Installed());
    ProbeRun counted = Run(FaultPlan());
    FaultPlan plan;
    // No dwError is set, so the harness's default error is expected.
    plan.function = "HeapAlloc";
    plan.nCall = counted.before["HeapAlloc"] + 2;
    plan.fOnwards = true;
    ProbeRun run = Run(plan);
    ASSERT_EQ(0u, run.dwExitCode);
    int nFailed = 0;
    for (const ProbeCall& call : run.calls) {
        if (call.function != "HeapAlloc")
            continue;
        // With three rounds, rounds 2 and 3 fail and round 1 goes through.
        EXPECT_EQ(call.nRound >= 2, !call.fOk) << "round " << call.nRound;
        if (!call.fOk) {
            EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), call.dwError);
            ++nFailed;
        }
    }
    EXPECT_EQ(kRounds - 1, nFailed);
    // At least the two failing round calls fired; calls made after the rounds fail too, so there
    // can be more.
    EXPECT_GE(run.record.fired.size(), static_cast<size_t>(kRounds - 1));
}

} // namespace
