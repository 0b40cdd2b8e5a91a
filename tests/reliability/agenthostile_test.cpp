// Hostile input end to end: the built agent started with generated command
// lines (the test command runs 200, scripts/reliability 2,400), with the
// files of its driver spoiled, with hostile values in its target key, and
// beside a map that another program filled with garbage or made too small.
// Every process ends (or, where it may run, closes) with exit code 0 within
// its bound and never crashes.
#include "frame/frameids.h"
#include "settings/targets.h"
#include "statusmap/statusmap.h"
#include "tests/reliability/reliabilityfixture.h"
#include "tests/reliability/hostileinput.h"
#include "tests/support/process.h"
#include "tests/support/registry.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <iostream>
#include <map>

using namespace reliability;
using namespace testsupport;

namespace {

const char kDriver[] = "RA Hostile Driver";
const char kPrinter[] = "RA Hostile Printer";
// One seed serves every generated line and spoiled file, so a failing line reported with its index
// and this seed can be rebuilt by calling HostileCommandLine again.
const unsigned kSeed = 16;
// Agents run in batches of this many, and each batch is waited out before the next starts; 200
// lines make 50 batches.
const int kParallel = 4;
const DWORD kRegisteredBoundMs = 1000;  // a running agent is registered by now

// Shows a command line in a failure message: it keeps the first 240 characters, writes each byte
// outside 0x20 to 0x7E as "\x" and its decimal value (a tab becomes "\x9"), and adds "..." when
// the line was longer.
std::string Shown(const std::string& line)
{
    std::string shown;
    for (char c : line.substr(0, 240)) {
        unsigned char u = static_cast<unsigned char>(c);
        shown += u >= 0x20 && u < 0x7F ? std::string(1, c) : "\\x" + std::to_string(u);
    }
    return line.size() > 240 ? shown + "..." : shown;
}

TEST(AgentHostileInput, GeneratedCommandLinesEndWithZero)
{
    // FullCounts selects the larger count that scripts/reliability runs.
    const int nLines = FullCounts() ? 2400 : 200;
    CTempDir dir;
    CHostileFiles files(dir.Path());
    const std::string exe = "\"" + AgentExe() + "\" ";
    std::map<DWORD, int> exitCodes;
    DWORD dwLongest = 0;
    int nBoxes = 0;
    for (int nFirst = 0; nFirst < nLines; nFirst += kParallel) {
        // The hostile files are placed again before every batch, because an agent of the last
        // batch may have changed them and the locked file's handle is reopened each time.
        ASSERT_TRUE(files.Place());
        std::vector<std::unique_ptr<CAgent>> agents;
        std::vector<std::string> lines;
        // One start time covers the whole batch, since its agents run side by side.
        DWORD dwStart = GetTickCount();
        for (int i = nFirst; i < std::min(nLines, nFirst + kParallel); ++i) {
            lines.push_back(HostileCommandLine(kSeed, i, files.Names()));
            agents.emplace_back(new CAgent(exe + lines.back()));
            ASSERT_TRUE(agents.back()->Started()) << "line " << i;
        }
        for (size_t k = 0; k < agents.size(); ++k) {
            // The waits run one after another, each with the full bound, so a later agent of the
            // batch has had longer to end than the first.
            bool fEnded = agents[k]->WaitEnd(kStartBoundMs);
            // The time is taken from the batch's start, so it is when this agent was seen to end,
            // not how long it ran alone.
            dwLongest = std::max(dwLongest, GetTickCount() - dwStart);
            // The exit code is tallied whether or not the agent ended.
            ++exitCodes[agents[k]->ExitCode()];
            nBoxes += static_cast<int>(agents[k]->Boxes().size());
            EXPECT_TRUE(fEnded && agents[k]->ExitCode() == 0)
                << "line " << nFirst + k << " (seed " << kSeed << "): "
                << (fEnded ? "exit code " + std::to_string(agents[k]->ExitCode()) : std::string("still running"))
                << "\n  " << Shown(lines[k]);
        }
    }
    std::cout << nLines << " command lines: longest " << dwLongest << " ms, " << nBoxes << " message boxes, exit codes:";
    for (const auto& entry : exitCodes)
        std::cout << " " << entry.first << " x" << entry.second;
    std::cout << "\n";
}

class AgentHostileFiles : public ::testing::Test {
protected:
    // The driver and its printer are installed once for the whole suite; a failure is kept in
    // s_fReady instead of stopping here.
    static void SetUpTestSuite()
    {
        s_driver = NewAgentDriver(kDriver, "rahostile");
        s_fReady = s_driver->Ready() && s_driver->AddPrinter(kPrinter);
    }
    static void TearDownTestSuite() { s_driver.reset(); }
    // Every test fails at once when the suite's driver or printer could not be set up.
    void SetUp() override { ASSERT_TRUE(s_fReady); }
    // Runs after every test, so each test begins with the printer unregistered and the driver's
    // state brought back.
    void TearDown() override
    {
        s_driver->Unregister(kPrinter);
        EXPECT_TRUE(s_driver->Restore());
    }

    // Starts an agent for the printer from its logon registration and closes it when it runs. "up"
    // (registered, closed with 0), "unregistered" (ran without a map record,
    // closed with 0), "ended" (ended by itself with 0), or what went wrong.
    // Each start begins registered with the icon on (unless told otherwise),
    // as an earlier start that ended with -1 switches the icon off.
    static std::string StartAndClose(std::vector<std::string>* pBoxes = NULL, DWORD* pdwMs = NULL,
                                     bool fRegister = true)
    {
        if (fRegister && !s_driver->Register(kPrinter))
            return "not registered";
        CMapHolder holder;
        DWORD dwStart = GetTickCount();
        CAgent agent(s_driver->RunCommandLine(kPrinter));
        if (!agent.Started())
            return "not started";
        // A NULL window means the agent ended (or never showed its idle window), so below it is
        // awaited rather than closed.
        HWND hWnd = agent.WaitIdleWindow();
        // WaitUp is only asked when a window exists; an agent without one cannot count as
        // registered.
        bool fUp = hWnd != NULL && agent.WaitUp(kPrinter, kRegisteredBoundMs) != NULL;
        if (pdwMs != NULL)
            *pdwMs = GetTickCount() - dwStart;
        if (hWnd != NULL)
            agent.Send(WM_RELOADICON, 0, 0);
        // An agent with a window must be closed by the test; one without must end on its own
        // within the default bound.
        bool fEnded = hWnd != NULL ? agent.Close() : agent.WaitEnd();
        if (pBoxes != NULL)
            *pBoxes = agent.Boxes();
        if (!fEnded)
            return "did not end";
        if (agent.ExitCode() != 0)
            return "exit code " + std::to_string(agent.ExitCode());
        // Even with exit code 0, a map record left behind for the printer is reported as a
        // failure.
        if (!MapRecordsOf(kPrinter).empty())
            return "left its map record";
        // The checks above run first, so any of these three results also means a 0 exit and no
        // leftover record.
        return fUp ? "up" : hWnd != NULL ? "unregistered" : "ended";
    }

    // The logon registration is whole and the icon not switched off: what a
    // start-up result of -1 would have removed or switched off.
    static bool RegistrationKept()
    {
        char szTarget[MAX_PATH] = {0};
        // Starting at 1 lets an unreadable or missing TrayIconEnable pass; only a value read as 0
        // counts as switched off.
        DWORD dwEnable = 1;
        // FindTarget returning 0 is taken as success, with the target key path written into
        // szTarget.
        return s_driver->RegistrationOf(kPrinter).All() && FindTarget(kPrinter, 0, szTarget, MAX_PATH) == 0 &&
               !(RegReadDword(HKEY_CURRENT_USER, szTarget, "TrayIconEnable", &dwEnable) && dwEnable == 0);
    }

    static std::unique_ptr<CAgentDriver> s_driver;
    static bool s_fReady;
};

std::unique_ptr<CAgentDriver> AgentHostileFiles::s_driver;
bool AgentHostileFiles::s_fReady = false;

TEST_F(AgentHostileFiles, SpoiledDriverFilesStartOrEndQuietly)
{
    // The unspoiled driver must come up first, so a failure below belongs to the spoiled file and
    // not to the setup.
    ASSERT_EQ("up", StartAndClose()) << "the unspoiled driver";
    // Five files of the installed driver are spoiled in turn, each with every kind from
    // SpoilKinds: 5 times 6 gives 30 starts.
    const std::vector<std::string> targets = {s_driver->InstallDataPath(), s_driver->ProfilePath(),
                                              s_driver->InstallFile("resdll.dll"), s_driver->InstallFile("bmpdll.dll"),
                                              s_driver->InstallFile("taprn.dll")};
    std::map<std::string, int> outcomes;
    DWORD dwLongest = 0;
    for (const std::string& target : targets) {
        std::string good;
        ASSERT_TRUE(ReadTextFile(target, &good)) << target;
        for (const std::string& kind : SpoilKinds()) {
            // Each spoiled version replaces the file only until the write of the good text below,
            // so exactly one file is spoiled per start.
            ASSERT_TRUE(WriteTextFile(target, Spoiled(good, kind, kSeed))) << target;
            DWORD dwMs = 0;
            std::string outcome = StartAndClose(NULL, &dwMs);
            ++outcomes[outcome];
            dwLongest = std::max(dwLongest, dwMs);
            // "unregistered" is not accepted here: an agent that shows its window must also
            // register.
            EXPECT_TRUE(outcome == "up" || outcome == "ended") << target << " " << kind << ": " << outcome;
            // Its icon switched on in the target key, no file of the driver says "off".
            EXPECT_TRUE(RegistrationKept()) << target << " " << kind << ": " << outcome;
            // Only the file name after the last backslash is printed; with no backslash, rfind
            // gives npos and npos + 1 is 0, so the whole path is printed.
            std::cout << target.substr(target.rfind('\\') + 1) << " " << kind << ": " << outcome << " after " << dwMs
                      << " ms\n";
            ASSERT_TRUE(WriteTextFile(target, good));
        }
    }
    std::cout << "spoiled driver files (longest " << dwLongest << " ms):";
    for (const auto& entry : outcomes)
        std::cout << " " << entry.first << " x" << entry.second;
    std::cout << "\n";
}

TEST_F(AgentHostileFiles, ResourceDllWithoutTheMenuEndsQuietly)
{
    // A copy of bmpdll.dll takes the place of resdll.dll, so the resource DLL loads but does not
    // hold what the agent looks for in it.
    ASSERT_TRUE(CopyFileA(BinFile("bmpdll.dll").c_str(), s_driver->InstallFile("resdll.dll").c_str(), FALSE));
    EXPECT_EQ("ended", StartAndClose());
    EXPECT_TRUE(RegistrationKept());
}

TEST_F(AgentHostileFiles, HostileTargetValuesDoNotCrash)
{
    ASSERT_TRUE(s_driver->Register(kPrinter));
    // The values cover a small number, a large one, the highest positive 32-bit value, the sign
    // bit alone and all bits set.
    const DWORD selections[] = {3, 1000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    char szTarget[MAX_PATH] = {0};
    for (DWORD dwSelected : selections) {
        // Registering again before each value means each start sees only this value as hostile.
        ASSERT_TRUE(s_driver->Register(kPrinter));
        ASSERT_EQ(0, FindTarget(kPrinter, 0, szTarget, MAX_PATH));
        ASSERT_TRUE(RegSetDword(HKEY_CURRENT_USER, szTarget, "TrayIconSelected", dwSelected));
        std::string outcome = StartAndClose();
        EXPECT_TRUE(outcome == "up" || outcome == "ended") << "TrayIconSelected " << dwSelected << ": " << outcome;
        EXPECT_TRUE(RegistrationKept()) << "TrayIconSelected " << dwSelected << ": " << outcome;
    }
    const BYTE oneByte = 1;
    // Values of the wrong type: a one-byte binary TrayIconSelected and a string TrayIconEnable.
    ASSERT_TRUE(RegSetBinary(HKEY_CURRENT_USER, szTarget, "TrayIconSelected", &oneByte, 1));
    ASSERT_TRUE(RegSetString(HKEY_CURRENT_USER, szTarget, "TrayIconEnable", "1"));
    // Passing false keeps StartAndClose from calling Register after the wrong-typed values are
    // written.
    std::string outcome = StartAndClose(NULL, NULL, false);
    EXPECT_TRUE(outcome == "up" || outcome == "ended") << "values of the wrong type: " << outcome;
    EXPECT_TRUE(RegistrationKept()) << "values of the wrong type: " << outcome;
}

TEST_F(AgentHostileFiles, ProfileWithHostileNumbersDoesNotCrash)
{
    const char* const profiles[] = {
        "[MODEL1]\r\nPrnDll=taprn.dll\r\nTrayIconSelected=99999\r\nTrayIconEnable=1\r\nTrayIconEndTime=1\r\n",
        "[MODEL1]\r\nPrnDll=taprn.dll\r\nTrayIconSelected=-7\r\nTrayIconEnable=-1\r\nTrayIconEndTime=-1\r\n",
        "[MODEL1]\r\nPrnDll=taprn.dll\r\nBmpDll=\\\\?\\nowhere\\x.dll\r\nTrayIconEndTime=4294967295\r\n",
    };
    for (const char* pszProfile : profiles) {
        std::string good;
        ASSERT_TRUE(ReadTextFile(s_driver->ProfilePath(), &good));
        // The hostile section replaces everything before "[Language]"; the profile must contain
        // that section, since find would return npos and substr would then throw
        // std::out_of_range.
        ASSERT_TRUE(WriteTextFile(s_driver->ProfilePath(), std::string(pszProfile) + good.substr(good.find("[Language]"))));
        std::string outcome = StartAndClose();
        EXPECT_TRUE(outcome == "up" || outcome == "ended") << pszProfile << ": " << outcome;
        EXPECT_TRUE(RegistrationKept()) << pszProfile << ": " << outcome;
        ASSERT_TRUE(WriteTextFile(s_driver->ProfilePath(), good));
    }
}

TEST_F(AgentHostileFiles, MapFullOfGarbageGivesADefinedResult)
{
    CMapHolder holder;
    // 99 stays if RunProcess never sets the code, so the check below also catches a helper that
    // did not report.
    DWORD dwCode = 99;
    ASSERT_TRUE(RunProcess(BinFile("mapgarbage.exe") + " fill " DEFAULT_MAP_FILE_NAME, &dwCode));
    ASSERT_EQ(0u, dwCode);
    std::vector<std::string> boxes;
    std::string outcome = StartAndClose(&boxes);
    // Unlike the spoiled files, a garbage map may also leave a running agent without a map record.
    EXPECT_TRUE(outcome == "up" || outcome == "unregistered" || outcome == "ended") << outcome;
    EXPECT_TRUE(RegistrationKept()) << outcome;
    std::cout << "map full of garbage: " << outcome << ", " << boxes.size() << " message boxes\n";
}

TEST_F(AgentHostileFiles, MapCreatedTooSmallByAnotherProgramGivesADefinedResult)
{
    ASSERT_TRUE(ReadMap().empty());
    // The process id in the event names keeps test runs side by side from sharing the events.
    std::string ready = "RA_MapReady_" + std::to_string(GetCurrentProcessId());
    std::string quit = "RA_MapQuit_" + std::to_string(GetCurrentProcessId());
    HANDLE hReady = CreateEventA(NULL, TRUE, FALSE, ready.c_str());
    HANDLE hQuit = CreateEventA(NULL, TRUE, FALSE, quit.c_str());
    // The helper holds a 4096-byte map of the shared name until the quit event is set; CAgent here
    // only runs and watches that process.
    CAgent holder(BinFile("mapgarbage.exe") + " small " DEFAULT_MAP_FILE_NAME " 4096 " + ready + " " + quit);
    // The agent must start only after the small map exists, or it would create the map itself.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(hReady, kStartBoundMs));
    std::vector<std::string> boxes;
    std::string outcome = StartAndClose(&boxes);
    // A map that cannot be viewed whole is the map failing (result 2): the
    // user is told, and start-up ends without removing anything.
    EXPECT_EQ("ended", outcome);
    // Exactly one message box is expected, written as caption, "|" and text.
    EXPECT_EQ(std::vector<std::string>{std::string(MSG_CAPTION) + "|" + MSG_NO_MEMORY}, boxes);
    EXPECT_TRUE(RegistrationKept()) << outcome;
    // Setting quit lets the helper release the map and end, and it must end with 0.
    SetEvent(hQuit);
    EXPECT_TRUE(holder.WaitEnd());
    EXPECT_EQ(0u, holder.ExitCode());
    CloseHandle(hReady);
    CloseHandle(hQuit);
    std::cout << "map created with 4096 bytes: " << outcome << "; boxes:";
    for (const std::string& box : boxes)
        std::cout << " [" << box << "]";
    std::cout << "\n";
}

} // namespace
