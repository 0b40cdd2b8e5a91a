// Debug log: the registry switch, the line format, and whole lines from
// concurrent writers in two processes with two threads each.
#include "app/base/debuglog.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/registry.h"
#include <gtest/gtest.h>
#include <regex>
#include <map>
#include <sstream>

using namespace testsupport;

namespace {

const char kKey[] = "SOFTWARE\\NOVRA\\KIV3";

class DebugLog : public ::testing::Test {
protected:
    void TearDown() override
    {
        RegDeleteValueAt(HKEY_CURRENT_USER, kKey, "Q_SIC");
        // LogInit with no path switches logging off again, so no later test starts with it on.
        LogInit(nullptr, "Q_SIC");
    }
    std::string LogPath() const { return m_dir.File("Q_S40IC.LOG"); }
    std::string Content() const
    {
        std::string content;
        ReadTextFile(LogPath(), &content);
        return content;
    }
    CTempDir m_dir;
};

// Splits at CRLF only; text after the last CRLF becomes a last line, and a final CRLF adds no
// empty line.
std::vector<std::string> SplitLines(const std::string& content)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(content.substr(start));
            break;
        }
        lines.push_back(content.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

} // namespace

TEST(DebugLogFormat, PrefixFromProcessIdAndTicks)
{
    // 3723456 ms is 62 minutes (3720000 ms) and 3.456 s; the process id takes at least four hex
    // digits and the minutes a field of five.
    EXPECT_STREQ("001A;   62:03.456; ", LogFormatPrefix(0x1A, 3723456).c_str());
    EXPECT_STREQ("ABCDE;    0:00.000; ", LogFormatPrefix(0xABCDE, 0).c_str());
    // 0xFFFFFFFF ms is 71582 minutes and 47.295 s, which fills the minutes field with no leading
    // space.
    EXPECT_STREQ("0000;71582:47.295; ", LogFormatPrefix(0, 0xFFFFFFFF).c_str());
}

TEST_F(DebugLog, SwitchValuesTable)
{
    struct Case {
        const char* name;
        int kind;  // 0 missing, 1 dword, 2 binary
        DWORD value;
        DWORD size;
        int expectOn;
    };
    const Case cases[] = {
        {"missing", 0, 0, 0, 0},
        {"dword 0", 1, 0, 4, 0},
        {"dword 1", 1, 1, 4, 1},
        {"dword 7", 1, 7, 4, 1},
        {"binary 2 bytes non-zero", 2, 0x0101, 2, 1},
        {"binary 8 bytes", 2, 1, 8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegDeleteValueAt(HKEY_CURRENT_USER, kKey, "Q_SIC");
        // Binary rows write the value's bytes in memory order with the row's size; the 8-byte row
        // therefore holds 1 followed by seven zeros.
        BYTE bytes[8] = {0};
        memcpy(bytes, &c.value, sizeof(c.value));
        if (c.kind == 1) {
            ASSERT_TRUE(RegSetDword(HKEY_CURRENT_USER, kKey, "Q_SIC", c.value));
        }
        if (c.kind == 2) {
            ASSERT_TRUE(RegSetBinary(HKEY_CURRENT_USER, kKey, "Q_SIC", bytes, c.size));
        }
        // The log file is removed first, so whether it exists afterwards shows whether the line
        // was written.
        DeleteFileA(LogPath().c_str());
        EXPECT_EQ(c.expectOn, LogInit(LogPath().c_str(), "Q_SIC"));
        EXPECT_EQ(c.expectOn, LogText("line"));
        EXPECT_EQ(c.expectOn != 0, PathExists(LogPath()));
    }
}

TEST_F(DebugLog, LineFormats)
{
    ASSERT_TRUE(RegSetDword(HKEY_CURRENT_USER, kKey, "Q_SIC", 1));
    ASSERT_EQ(1, LogInit(LogPath().c_str(), "Q_SIC"));
    EXPECT_EQ(1, LogText("CTrayIconApp::InitInstance"));
    EXPECT_EQ(1, LogTextStr("cmdInfo.m_szPortName", "LPT1:"));
    EXPECT_EQ(1, LogTextStr("empty", ""));
    EXPECT_EQ(1, LogTextInt("cmdInfo.m_fRemove", -12));
    // Null texts write nothing and return 0, which is why only four lines are expected.
    EXPECT_EQ(0, LogTextStr("null value", nullptr));
    EXPECT_EQ(0, LogText(nullptr));
    EXPECT_EQ(0, LogTextInt(nullptr, 1));
    EXPECT_EQ(1, LogClose());

    std::vector<std::string> lines = SplitLines(Content());
    ASSERT_EQ(4u, lines.size());
    char szPid[16];
    wsprintfA(szPid, "%04X;", GetCurrentProcessId());
    // The prefix: the process id in at least four hex digits, the minutes in five characters, then
    // seconds and milliseconds.
    const std::regex prefix(std::string(szPid) + "[ 0-9]{5}:[0-9]{2}\\.[0-9]{3}; ");
    const char* texts[] = {"CTrayIconApp::InitInstance", "cmdInfo.m_szPortName : LPT1:", "empty : ",
                           "cmdInfo.m_fRemove : -12"};
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        // 19 is the length of a prefix with a four-digit id.
        ASSERT_GT(lines[i].size(), 19u);
        // The prefix is taken as whatever precedes the known text, so an id longer than four
        // digits still matches.
        size_t prefixLength = lines[i].size() - strlen(texts[i]);
        EXPECT_TRUE(std::regex_match(lines[i].substr(0, prefixLength), prefix));
        EXPECT_EQ(texts[i], lines[i].substr(prefixLength));
    }
}

TEST_F(DebugLog, LineFeedsInsideTextsAreWrittenInTextMode)
{
    ASSERT_TRUE(RegSetDword(HKEY_CURRENT_USER, kKey, "Q_SIC", 1));
    ASSERT_EQ(1, LogInit(LogPath().c_str(), "Q_SIC"));
    EXPECT_EQ(1, LogTextStr("CmdLine", "/P \"a\"\n/D \"b\""));
    std::string content = Content();
    // Each line feed inside the text comes out as CRLF, as does the line's own end.
    EXPECT_NE(std::string::npos, content.find("CmdLine : /P \"a\"\r\n/D \"b\"\r\n"));
}

TEST_F(DebugLog, DeletedFileIsStartedAgainAndMissingFolderLosesLines)
{
    ASSERT_TRUE(RegSetDword(HKEY_CURRENT_USER, kKey, "Q_SIC", 1));
    ASSERT_EQ(1, LogInit(LogPath().c_str(), "Q_SIC"));
    EXPECT_EQ(1, LogText("first"));
    ASSERT_TRUE(DeleteFileA(LogPath().c_str()));
    // The write after the deletion starts a new file that holds only its own line.
    EXPECT_EQ(1, LogText("second"));
    std::vector<std::string> lines = SplitLines(Content());
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find("second"));

    // LogInit accepts a path in a missing folder, but every write there fails.
    ASSERT_EQ(1, LogInit(m_dir.File("no such folder\\x.log").c_str(), "Q_SIC"));
    EXPECT_EQ(0, LogText("lost"));
}

TEST_F(DebugLog, PathOf260CharactersSwitchesLoggingOff)
{
    ASSERT_TRUE(RegSetDword(HKEY_CURRENT_USER, kKey, "Q_SIC", 1));
    // 3 + 257 = 260 characters.
    std::string longPath = "C:\\" + std::string(257, 'a');
    EXPECT_EQ(0, LogInit(longPath.c_str(), "Q_SIC"));
    // An empty path also leaves logging off, so the next write returns 0.
    EXPECT_EQ(0, LogInit("", "Q_SIC"));
    EXPECT_EQ(0, LogText("x"));
}

TEST_F(DebugLog, TwoProcessesWithTwoThreadsEachWriteWholeLines)
{
    ASSERT_TRUE(RegSetDword(HKEY_CURRENT_USER, kKey, "Q_SIC", 1));
    const int kLines = 300;
    // Each writer gets the log path, its letter and its line count; with two threads each, four
    // writers write kLines lines.
    std::string writer = "\"" + BinFile("logwriter.exe") + "\" \"" + LogPath() + "\" ";
    HANDLE hA = StartProcess(writer + "A " + std::to_string(kLines));
    HANDLE hB = StartProcess(writer + "B " + std::to_string(kLines));
    ASSERT_NE(nullptr, hA);
    ASSERT_NE(nullptr, hB);
    HANDLE both[2] = {hA, hB};
    ASSERT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(2, both, TRUE, 60000));
    CloseHandle(hA);
    CloseHandle(hB);

    std::vector<std::string> lines = SplitLines(Content());
    ASSERT_EQ(static_cast<size_t>(4 * kLines), lines.size());
    // A whole line: the prefix, the writer's letter and thread digit, and that thread's running
    // number.
    const std::regex whole("[0-9A-F]{4,};[ 0-9]{5}:[0-9]{2}\\.[0-9]{3}; [AB]-[01] : [0-9]+");
    std::map<std::string, int> next;
    for (const std::string& line : lines) {
        ASSERT_TRUE(std::regex_match(line, whole)) << line;
        // The process id plus a tag such as "A-0" names one thread of one process; the search for
        // "; " starts at 6 to skip the one after the id.
        std::string writerId = line.substr(0, line.find(';')) + line.substr(line.find("; ", 6) + 2, 3);
        int n = atoi(line.substr(line.rfind(' ') + 1).c_str());
        // Each writer's numbers must come in order from 0, with none lost.
        EXPECT_EQ(next[writerId], n) << "lines of one writer out of order: " << line;
        next[writerId] = n + 1;
    }
    EXPECT_EQ(4u, next.size());
}

namespace {

// Stand-ins for the log's byte lock and pause (see g_pfnLogLockFile).
int g_nLockTries = 0;
int g_nLockViolations = 0;  // tries to fail with ERROR_LOCK_VIOLATION before the real lock
DWORD g_dwLockError = 0;     // when not 0, every try fails with this error
int g_nSleeps = 0;

BOOL WINAPI FakeLockFile(HANDLE hFile, DWORD dwLow, DWORD dwHigh, DWORD cbLow, DWORD cbHigh)
{
    ++g_nLockTries;
    if (g_dwLockError != 0) {
        SetLastError(g_dwLockError);
        return FALSE;
    }
    // The first g_nLockViolations tries fail as if another writer held the turn; later tries take
    // the real lock.
    if (g_nLockTries <= g_nLockViolations) {
        SetLastError(ERROR_LOCK_VIOLATION);
        return FALSE;
    }
    return LockFile(hFile, dwLow, dwHigh, cbLow, cbHigh);
}

// A pause as long as one scheduler tick of Windows, whatever this system's timer does.
void WINAPI TickSleep(DWORD)
{
    // The requested length is ignored; each pause is counted and lasts 16 ms.
    ++g_nSleeps;
    Sleep(16);
}

class DebugLogTurn : public DebugLog {
protected:
    void SetUp() override
    {
        g_nLockTries = g_nLockViolations = g_nSleeps = 0;
        g_dwLockError = 0;
        // The fakes are installed before LogInit, so every write of the test goes through them.
        g_pfnLogLockFile = FakeLockFile;
        g_pfnLogSleep = TickSleep;
        ASSERT_TRUE(RegSetDword(HKEY_CURRENT_USER, kKey, "Q_SIC", 1));
        ASSERT_EQ(1, LogInit(LogPath().c_str(), "Q_SIC"));
    }
    void TearDown() override
    {
        // The real functions come back before the base TearDown, so its LogInit runs with them.
        g_pfnLogLockFile = LockFile;
        g_pfnLogSleep = Sleep;
        DebugLog::TearDown();
    }
};

} // namespace

TEST_F(DebugLogTurn, WriterWhoseTurnNeverComesWritesAfterAboutTwoSeconds)
{
    HANDLE hHolder = CreateFileA(LogPath().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                                 OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, hHolder);
    // Another handle holds the byte at 0xFFFFFFFE, the one the log locks for its turn, so every
    // real lock try fails.
    ASSERT_TRUE(LockFile(hHolder, 0xFFFFFFFE, 0, 1, 0));  // a writer stuck holding its turn
    DWORD dwStart = GetTickCount();
    EXPECT_EQ(1, LogText("written out of turn"));
    DWORD dwElapsed = GetTickCount() - dwStart;
    UnlockFile(hHolder, 0xFFFFFFFE, 0, 1, 0);
    CloseHandle(hHolder);
    // With pauses of a Windows tick, a bound by the number of tries (2,000) would wait
    // more than 30 seconds; the bound by the clock ends the wait after two.
    EXPECT_GE(dwElapsed, 1900u);
    // The upper bound leaves room for a slow machine while still ruling out a wait bounded by the
    // number of tries.
    EXPECT_LT(dwElapsed, 8000u);
    EXPECT_GT(g_nSleeps, 0);
    // One try more than pauses: every failed try but the last is followed by a pause.
    EXPECT_EQ(g_nSleeps + 1, g_nLockTries);
    EXPECT_NE(std::string::npos, Content().find("written out of turn"));
}

TEST_F(DebugLogTurn, TurnHeldByAnotherWriterIsWaitedFor)
{
    // Three tries fail as if the turn were held; the fourth gets the lock, after three pauses.
    g_nLockViolations = 3;
    EXPECT_EQ(1, LogText("in turn"));
    EXPECT_EQ(4, g_nLockTries);
    EXPECT_EQ(3, g_nSleeps);
    EXPECT_NE(std::string::npos, Content().find("in turn"));
    // The turn was given back: a writer with its own handle gets it at once.
    HANDLE hOther = CreateFileA(LogPath().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, hOther);
    // This succeeds only if the log released its lock on the turn byte after writing.
    EXPECT_TRUE(LockFile(hOther, 0xFFFFFFFE, 0, 1, 0));
    CloseHandle(hOther);
}

TEST_F(DebugLogTurn, FailuresOtherThanAHeldTurnWriteAtOnce)
{
    const DWORD errors[] = {ERROR_NOT_SUPPORTED, ERROR_INVALID_FUNCTION, ERROR_ACCESS_DENIED};
    for (DWORD dwError : errors) {
        SCOPED_TRACE(dwError);
        g_nLockTries = g_nSleeps = 0;
        g_dwLockError = dwError;
        std::string text = "no byte locks " + std::to_string(dwError);
        EXPECT_EQ(1, LogText(text.c_str()));
        // Each of these errors ends the wait at the first try, with no pause, and the line is
        // still written.
        EXPECT_EQ(1, g_nLockTries);
        EXPECT_EQ(0, g_nSleeps);
        EXPECT_NE(std::string::npos, Content().find(text));
    }
}
