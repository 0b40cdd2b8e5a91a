// Maintenance utility calls: the entry point of each utility id, the
// requests that are dropped or abandoned, and the per-printer semaphore
// shared with other processes.
#include "utility/utycall.h"
#include "tests/support/files.h"
#include "tests/support/logcapture.h"
#include "tests/support/process.h"
#include "tests/support/utilityharness.h"
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace {

using testsupport::BinFile;

using testsupport::CSemaphoreProbe;
using testsupport::CUtilityHarness;

std::string Command(const std::string& suffix)
{
    return BinFile("utydll.dll") + suffix;
}

std::string PrinterName(const std::string& name)
{
    // The process id gives each run its own printer name and so its own semaphore, whose name is
    // built from the printer name.
    return name + " " + std::to_string(GetCurrentProcessId());
}

bool WaitWorker(const CUtyCall& call)
{
    // A request that started no worker leaves m_hThread null, which counts as not finished; 30
    // seconds bounds a worker that hangs.
    return call.m_hThread != NULL && WaitForSingleObject(call.m_hThread, 30000) == WAIT_OBJECT_0;
}

TEST(UtyCall, ConstructionClearsTheRequest)
{
    CUtyCall call;
    // Every buffer is MAX_PATH bytes and must be zero all through, not merely start with a zero
    // byte.
    for (const char* psz : {call.m_szArg3, call.m_szArg4, call.m_szPrinterName, call.m_szArg2, call.m_szDllPath})
        EXPECT_EQ(std::string(MAX_PATH, '\0'), std::string(psz, MAX_PATH));
    EXPECT_EQ(0, call.m_nUtyID);
    EXPECT_TRUE(call.m_hSemaphore == NULL);
    // No request yet: nothing can be executing, and the wait ends at once.
    EXPECT_TRUE(call.CheckUtyCall(0));
    EXPECT_TRUE(call.CheckUtyCall(1));
}

TEST(UtyCall, CalledUtilitiesGetThePrinterAndThreeEmptyBuffers)
{
    struct {
        const char* pszSuffix;
        const char* pszID;
        const char* pszLogName;
    } const cases[] = {
        {" /U1", "1", "pfPrintNozzle"},   {" /U2", "2", "pfCleaning"},
        {" /U3", "3", "pfAlignGap"},      {" /U11", "11", "pfAutoCleanHead"},
        {" /U 2", "2", "pfCleaning"},     {" /U+3 and more", "3", "pfAlignGap"},
    };
    // The id follows "/U" and may come after spaces or a plus sign with other text behind it, e.g.
    // " /U+3 and more" calls id 3.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszSuffix);
        testsupport::CLogCapture log;
        CUtilityHarness harness;
        CUtyCall call;
        std::string printer = PrinterName("Uty Printer");
        call.StartUtyCall(printer.c_str(), Command(c.pszSuffix).c_str());
        ASSERT_TRUE(WaitWorker(call));
        // The record line is id|printer|| |: the three fields after the printer are the empty
        // buffers the utility got.
        EXPECT_EQ(std::string(c.pszID) + "|" + printer + "|||\n", harness.Calls());
        // Only the part before " /U" is kept as the DLL path.
        EXPECT_EQ(BinFile("utydll.dll"), call.m_szDllPath);
        EXPECT_TRUE(log.HasLine("CUtyCall::StartUtyCall"));
        EXPECT_TRUE(log.HasLine("Semaphore name : KIV_UtyCall_OBJ_" + printer));
        EXPECT_TRUE(log.HasLine("CUtyCall::UtyCallMain"));
        EXPECT_TRUE(log.HasLine(std::string("Enter ") + c.pszLogName));
        EXPECT_TRUE(log.HasLine(std::string("Exit ") + c.pszLogName));
        EXPECT_TRUE(log.HasLine("Exit CUtyCall::UtyCallMain"));
        // Once the worker has ended, the check reports no utility executing.
        EXPECT_TRUE(call.CheckUtyCall(0));
        EXPECT_TRUE(log.HasLine("Utility not executing"));
    }
}

TEST(UtyCall, OtherIdsAreNotCalled)
{
    // 4 and 13 are in the table but not called; 99 is not in it; letters give 0.
    for (const char* pszSuffix : {" /U4", " /U13", " /U99", " /Uabc", " /U-2"}) {
        SCOPED_TRACE(pszSuffix);
        testsupport::CLogCapture log;
        CUtilityHarness harness;
        CUtyCall call;
        call.StartUtyCall(PrinterName("Uty Printer").c_str(), Command(pszSuffix).c_str());
        ASSERT_TRUE(WaitWorker(call));
        // Each of these still starts a worker, which takes the "default" branch and calls no entry
        // point.
        EXPECT_EQ("", harness.Calls());
        EXPECT_TRUE(log.HasLine("default"));
        EXPECT_EQ(std::string::npos, log.Text().find("Enter pf"));
        EXPECT_TRUE(log.HasLine("Exit CUtyCall::UtyCallMain"));
        EXPECT_TRUE(call.CheckUtyCall(0));
    }
}

TEST(UtyCall, ExportMissingCallsNothing)
{
    // A DLL without the entry points: the system's own kernel32.
    testsupport::CLogCapture log;
    CUtyCall call;
    // kernel32 loads but has no utility entry point, so the id is known and the lookup fails.
    call.StartUtyCall(PrinterName("Uty Printer").c_str(), "kernel32.dll /U2");
    ASSERT_TRUE(WaitWorker(call));
    EXPECT_EQ(std::string::npos, log.Text().find("Enter pfCleaning"));
    // The id 2 is valid, so the "default" branch is not taken.
    EXPECT_FALSE(log.HasLine("default"));
    EXPECT_TRUE(log.HasLine("Exit CUtyCall::UtyCallMain"));
    EXPECT_TRUE(call.CheckUtyCall(0));
}

TEST(UtyCall, MissingDllGivesTheSemaphoreBack)
{
    testsupport::CLogCapture log;
    CUtilityHarness harness;
    CUtyCall call;
    std::string printer = PrinterName("Uty Printer");
    // ".missing.dll" after utydll.dll names a file that does not exist, so LoadLibrary fails.
    call.StartUtyCall(printer.c_str(), Command(".missing.dll /U2").c_str());
    ASSERT_TRUE(WaitWorker(call));
    EXPECT_TRUE(log.HasLine("Error LoadLibrary"));
    // The load failure ends the worker before the normal exit line is logged.
    EXPECT_FALSE(log.HasLine("Exit CUtyCall::UtyCallMain"));

    // A second request on the same printer can only run if the failed one gave the semaphore back.
    call.StartUtyCall(printer.c_str(), Command(" /U2").c_str());
    ASSERT_TRUE(WaitWorker(call));
    EXPECT_EQ("2|" + printer + "|||\n", harness.Calls());
}

TEST(UtyCall, MalformedRequestsGiveTheSemaphoreBack)
{
    CUtilityHarness harness;
    CUtyCall call;
    std::string printer = PrinterName("Uty Printer");
    // A first request makes the semaphore; the ones below find it.
    call.StartUtyCall(printer.c_str(), Command(" /U1").c_str());
    ASSERT_TRUE(WaitWorker(call));
    // The finished worker's handle is closed and cleared so that a null m_hThread below shows no
    // new worker was started.
    CloseHandle(call.m_hThread);
    call.m_hThread = NULL;

    // A DLL path of more than MAX_PATH characters and a printer name of exactly MAX_PATH
    // characters, which with its terminator is too long for the buffers.
    std::string longPath = "C:\\" + std::string(MAX_PATH, 'd') + ".dll /U2";
    std::string longPrinter(MAX_PATH, 'p');
    struct {
        std::string printer;
        std::string command;
    } const cases[] = {
        {printer, Command(" /u2")},
        {printer, Command("/U2")},
        {printer, longPath},
        {longPrinter, Command(" /U2")},
    };
    // Lowercase "/u" and a "/U" with no space before it are not accepted either; each case must
    // start no worker and leave the semaphore free for the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        call.StartUtyCall(c.printer.c_str(), c.command.c_str());
        EXPECT_TRUE(call.m_hThread == NULL);
        EXPECT_TRUE(call.CheckUtyCall(0));
    }
    // Only the first, well-formed request reached the utility.
    EXPECT_EQ("1|" + printer + "|||\n", harness.Calls());
}

TEST(UtyCall, RequestWhileAUtilityRunsIsDropped)
{
    testsupport::CLogCapture log;
    CUtilityHarness harness;
    // Held, the first utility blocks after entering, so the second request arrives while it runs.
    harness.Hold();
    CUtyCall call;
    std::string printer = PrinterName("Uty Printer");
    call.StartUtyCall(printer.c_str(), Command(" /U1").c_str());
    ASSERT_TRUE(harness.WaitEntered());
    HANDLE hFirstWorker = call.m_hThread;

    call.StartUtyCall(printer.c_str(), Command(" /U3").c_str());
    // The dropped request neither starts a worker nor overwrites the running one's id.
    EXPECT_EQ(hFirstWorker, call.m_hThread);
    EXPECT_EQ(1, call.m_nUtyID);
    EXPECT_FALSE(call.CheckUtyCall(0));
    EXPECT_TRUE(log.HasLine("Utility executing"));

    harness.Release();
    ASSERT_TRUE(WaitWorker(call));
    EXPECT_TRUE(call.CheckUtyCall(0));
    EXPECT_EQ("1|" + printer + "|||\n", harness.Calls());

    // After the first has ended, the same request goes through.
    call.StartUtyCall(printer.c_str(), Command(" /U3").c_str());
    ASSERT_TRUE(WaitWorker(call));
    EXPECT_EQ("1|" + printer + "|||\n3|" + printer + "|||\n", harness.Calls());
}

TEST(UtyCall, ShutdownWaitAnswersTheUtilityAndLeavesTheSemaphoreFree)
{
    CUtilityHarness harness;
    harness.Hold();
    // A window of this thread, which the wait must keep answering.
    HWND hWnd = CreateWindowExA(0, "STATIC", "utility wait", 0, 0, 0, 0, 0, NULL, NULL, NULL, NULL);
    ASSERT_TRUE(hWnd != NULL);
    harness.NotifyWindow(hWnd);
    CUtyCall call;
    std::string printer = PrinterName("Uty Printer");
    call.StartUtyCall(printer.c_str(), Command(" /U2").c_str());
    ASSERT_TRUE(harness.WaitEntered());

    // The release comes from another thread after 300 ms, while this thread is inside the wait;
    // the wait must deliver the utility's message to the window, or the record lacks "answered".
    std::thread releaser([&harness] {
        Sleep(300);
        harness.Release();
    });
    EXPECT_TRUE(call.CheckUtyCall(1));
    releaser.join();
    EXPECT_EQ("2|" + printer + "|||\nanswered\n", harness.Calls());
    // A new probe takes the named semaphore and gives it back, showing the worker released it.
    EXPECT_TRUE(CSemaphoreProbe(printer).IsFree());
    EXPECT_TRUE(call.CheckUtyCall(0));
    DestroyWindow(hWnd);
}

TEST(UtyCall, ShutdownWaitEndsAtItsLimitAndGivesTheHoldBackOnce)
{
    testsupport::CLogCapture log;
    CUtilityHarness harness;
    harness.Hold();
    CUtyCall call;
    std::string printer = PrinterName("Uty Printer");
    call.StartUtyCall(printer.c_str(), Command(" /U2").c_str());
    ASSERT_TRUE(harness.WaitEntered());
    HANDLE hWorker = call.m_hThread;

    // With the utility held, a 200 ms limit ends the wait, and false reports that it did not end.
    EXPECT_FALSE(call.WaitUtyCallEnd(200));
    EXPECT_TRUE(log.HasLine("CUtyCall::WaitUtyCallEnd : utility still executing, not waited for"));
    // The worker still runs: it counts as executing, and no request may overwrite what it reads.
    EXPECT_FALSE(call.CheckUtyCall(0));
    call.StartUtyCall(printer.c_str(), Command(" /U3").c_str());
    EXPECT_EQ(hWorker, call.m_hThread);
    EXPECT_EQ(2, call.m_nUtyID);
    // Given back for the worker: another process takes it.
    CSemaphoreProbe other(printer);
    // The worker is still inside the utility, so only the release made when the wait gave up lets
    // this take succeed.
    ASSERT_TRUE(other.Take());

    harness.Release();
    ASSERT_TRUE(WaitWorker(call));
    // The worker must not release again when it ends: that would free the other process's hold and
    // let the probe take it.
    EXPECT_FALSE(other.IsFree()) << "the worker gave back the other process's hold";
    EXPECT_TRUE(other.GiveBack());
    EXPECT_EQ("2|" + printer + "|||\n", harness.Calls());
}

TEST(UtyCall, BackslashesOfANetworkPrinterBecomeSlashes)
{
    testsupport::CLogCapture log;
    CUtilityHarness harness;
    harness.Hold();
    CUtyCall call;
    // A backslash cannot stand in a kernel object name outside a namespace prefix, so
    // "\\server\queue N" must give a semaphore name with slashes.
    std::string printer = "\\\\server\\" + PrinterName("queue");
    std::string semaphore = "KIV_UtyCall_OBJ_//server/" + PrinterName("queue");
    call.StartUtyCall(printer.c_str(), Command(" /U2").c_str());
    ASSERT_TRUE(harness.WaitEntered());
    EXPECT_TRUE(log.HasLine("Semaphore name : " + semaphore));
    HANDLE hSemaphore = OpenSemaphoreA(SYNCHRONIZE, FALSE, semaphore.c_str());
    ASSERT_TRUE(hSemaphore != NULL);
    // While the utility runs the semaphore is taken, so a zero wait times out.
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(hSemaphore, 0));
    harness.Release();
    ASSERT_TRUE(WaitWorker(call));
    // Free once the worker has ended.
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(hSemaphore, 0));
    CloseHandle(hSemaphore);
    EXPECT_EQ("2|" + printer + "|||\n", harness.Calls());
}

std::string CallerCommandLine(const std::string& printer, const std::string& command)
{
    // utycaller.exe gets the printer and the command as two quoted arguments and makes the request
    // in a process of its own.
    return "\"" + BinFile("utycaller.exe") + "\" \"" + printer + "\" \"" + command + "\"";
}

TEST(UtyCall, UtilityInAnotherProcessBlocksThisOne)
{
    CUtilityHarness harness;
    harness.Hold();
    std::string printer = PrinterName("Shared Printer");
    // The other process inherits the hold and record variables, so its utility blocks in the same
    // way and writes to the same record.
    HANDLE hOther = testsupport::StartProcess(CallerCommandLine(printer, Command(" /U1")));
    ASSERT_TRUE(hOther != NULL);
    ASSERT_TRUE(harness.WaitEntered());

    CUtyCall call;
    call.StartUtyCall(printer.c_str(), Command(" /U3").c_str());
    // Blocked by the other process's hold, the request starts no worker, yet the check reports a
    // utility executing.
    EXPECT_TRUE(call.m_hThread == NULL);
    EXPECT_FALSE(call.CheckUtyCall(0));

    harness.Release();
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(hOther, 30000));
    DWORD dwCode = 99;
    GetExitCodeProcess(hOther, &dwCode);
    CloseHandle(hOther);
    // utycaller exits with 0 after a call that went through.
    EXPECT_EQ(0u, dwCode);
    EXPECT_TRUE(call.CheckUtyCall(0));
    EXPECT_EQ("1|" + printer + "|||\n", harness.Calls());
}

TEST(UtyCall, UtilityInThisProcessBlocksAnotherOne)
{
    CUtilityHarness harness;
    harness.Hold();
    std::string printer = PrinterName("Shared Printer");
    CUtyCall call;
    call.StartUtyCall(printer.c_str(), Command(" /U2").c_str());
    ASSERT_TRUE(harness.WaitEntered());

    DWORD dwCode = 99;
    ASSERT_TRUE(testsupport::RunProcess(CallerCommandLine(printer, Command(" /U3")), &dwCode));
    // utycaller exits with 1 when this process's running utility blocks its request.
    EXPECT_EQ(1u, dwCode);
    // Another printer has a semaphore of its own.
    harness.ForgetEntered();
    std::string otherPrinter = PrinterName("Other Printer");
    HANDLE hOther = testsupport::StartProcess(CallerCommandLine(otherPrinter, Command(" /U11")));
    ASSERT_TRUE(harness.WaitEntered());

    harness.Release();
    ASSERT_TRUE(WaitWorker(call));
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(hOther, 30000));
    GetExitCodeProcess(hOther, &dwCode);
    CloseHandle(hOther);
    EXPECT_EQ(0u, dwCode);
    std::string calls = harness.Calls();
    EXPECT_NE(std::string::npos, calls.find("2|" + printer + "|||\n"));
    EXPECT_NE(std::string::npos, calls.find("11|" + otherPrinter + "|||\n"));
    // No id-3 call was recorded: the blocked process never reached the utility.
    EXPECT_EQ(std::string::npos, calls.find("3|"));
}

} // namespace
