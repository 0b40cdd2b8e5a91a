// Start-up registration clean-up: which Run value goes, and which parameter
// file a Run value's command line names.
#include "app/trayiconapp.h"
#include "tests/support/files.h"
#include "tests/support/registry.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace testsupport;

namespace {


// Lists the value names under HKCU's Run key in the order the registry enumerates them. It returns
// an empty list when the key cannot be opened.
std::vector<std::string> RunValueNames()
{
    std::vector<std::string> names;
    HKEY hKey;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kRunKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return names;
    char szName[256];
    for (DWORD i = 0;; ++i) {
        // cch is both input and output: RegEnumValueA overwrites it with the name's length, so it
        // is reset to the buffer size each round.
        DWORD cch = sizeof(szName);
        // The first failure ends the listing. Normally that failure is ERROR_NO_MORE_ITEMS, but a
        // name longer than the buffer also stops it.
        if (RegEnumValueA(hKey, i, szName, &cch, NULL, NULL, NULL, NULL) != ERROR_SUCCESS)
            break;
        names.push_back(szName);
    }
    RegCloseKey(hKey);
    return names;
}

// Every test starts and ends with an empty Run key of its own prefix.
class StartupReg : public ::testing::Test {
protected:
    void SetUp() override { ClearRunKey(); }
    void TearDown() override { ClearRunKey(); }
    static void ClearRunKey()
    {
        for (const std::string& name : RunValueNames())
            RegDeleteValueAt(HKEY_CURRENT_USER, kRunKey, name.c_str());
    }
    // An ASSERT failure inside this void helper returns from the helper only; gtest marks the test
    // failed, but the test body goes on.
    static void SetRun(const char* pszName, const std::string& data)
    {
        ASSERT_TRUE(RegSetString(HKEY_CURRENT_USER, kRunKey, pszName, data));
    }
    // gtest builds a new fixture for each test, so every test gets its own application object.
    CTrayIconApp m_app;
};

TEST_F(StartupReg, PrinterNameDeletesExactlyItsOwnValue)
{
    // Both values name the same file. Only the value whose name equals the printer name is
    // deleted; the one whose name merely starts with it stays.
    SetRun("TA Printer", "trayagent.exe /F \"Q_S0001.tmp\"");
    SetRun("TA Printer 2", "trayagent.exe /F \"Q_S0001.tmp\"");
    m_app.DeleteStartupReg("TA Printer", "Q_S0001.tmp");
    EXPECT_EQ(std::vector<std::string>{"TA Printer 2"}, RunValueNames());

    // An unknown printer name together with an empty file name deletes nothing.
    m_app.DeleteStartupReg("No Such Printer", "");
    EXPECT_EQ(std::vector<std::string>{"TA Printer 2"}, RunValueNames());
}

TEST_F(StartupReg, WithoutPrinterNameTheFirstValueNamingTheFileGoes)
{
    SetRun("A Other", "trayagent.exe /F \"Q_S9999.tmp\"");
    SetRun("B Port", "trayagent.exe /F \"Q_S0042.tmp\"");
    SetRun("C Port", "trayagent.exe /F \"Q_S0042.tmp\"");
    // Without a printer name, the values are searched by their data for the file name. Only the
    // first match in enumeration order goes, so "C Port" stays.
    m_app.DeleteStartupReg("", "Q_S0042.tmp");
    EXPECT_EQ((std::vector<std::string>{"A Other", "C Port"}), RunValueNames());
}

TEST_F(StartupReg, ValueWithEmptyDataEndsTheSearch)
{
    SetRun("A Empty", "");
    SetRun("B Port", "trayagent.exe /F \"Q_S0042.tmp\"");
    // This guards the test's premise: if the empty value were not enumerated first, the outcome
    // would prove nothing.
    ASSERT_EQ("A Empty", RunValueNames().front()) << "the empty value must be met first";
    m_app.DeleteStartupReg("", "Q_S0042.tmp");
    EXPECT_EQ((std::vector<std::string>{"A Empty", "B Port"}), RunValueNames());
}

TEST_F(StartupReg, NoNamesDeleteNothing)
{
    // Every value's data holds the empty text: it must not count as a match.
    SetRun("A Port", "trayagent.exe /F \"Q_S0042.tmp\"");
    m_app.DeleteStartupReg("", "");
    // Null pointers are taken the same way as empty names.
    m_app.DeleteStartupReg(NULL, NULL);
    EXPECT_EQ(std::vector<std::string>{"A Port"}, RunValueNames());
}

TEST_F(StartupReg, ParameterFileNamedAfterSlashFIsDeleted)
{
    CTempDir dir;
    const std::string file = dir.File("Q_S0042.tmp");
    // The cases show that a file is deleted only when an upper-case /F is followed, possibly after
    // other text, by a complete double-quoted path, and only when the command line is this
    // program's. A single quote, no quotes, a wildcard pattern or a lower-case /f all leave the
    // file in place.
    struct Case {
        const char* pszLabel;
        std::string data;  // null marker: the value is not written at all
        bool fDeleted;
    } cases[] = {
        {"quoted path after /F", "trayagent.exe /F \"" + file + "\"", true},
        {"text between /F and the quote", "trayagent.exe /F x \"" + file + "\" /R", true},
        {"no /F", "trayagent.exe /P \"" + file + "\"", false},
        {"lower-case /f", "trayagent.exe /f \"" + file + "\"", false},
        {"one quote", "trayagent.exe /F \"" + file, false},
        {"no quote", "trayagent.exe /F " + file, false},
        {"wildcard", "trayagent.exe /F \"" + dir.Path() + "\\Q_S*.tmp\"", false},
        {"another program's value", "\"C:\\Tools\\sync.exe\" /F \"" + file + "\"", false},
        {"missing value", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszLabel);
        // The file is rewritten for every case so that a deletion in an earlier case cannot carry
        // over.
        ASSERT_TRUE(WriteTextFile(file, "parameters"));
        // The "missing value" case writes no value, so the function finds nothing to read.
        if (!c.data.empty())
            SetRun("TA Printer", c.data);
        m_app.DelOldIconRegFile(HKEY_CURRENT_USER, kRunKey, "TA Printer");
        EXPECT_EQ(!c.fDeleted, PathExists(file));
        // The value itself is left to the caller.
        std::string value;
        // RegReadString succeeds only when the value was written, so this shows the function never
        // removed it.
        EXPECT_EQ(!c.data.empty(), RegReadString(HKEY_CURRENT_USER, kRunKey, "TA Printer", &value));
        // The value is removed here so the next case starts without one.
        RegDeleteValueAt(HKEY_CURRENT_USER, kRunKey, "TA Printer");
    }
}

// The table accepts the program name trayagent.exe or trayagent-alt.exe in any case, quoted or
// not, with leading blanks, forward slashes or an unquoted path containing spaces. It rejects the
// name when it appears only as a later argument, carries a prefix such as "my", has a suffix, has
// no ".exe", or sits behind an unclosed quote. Empty and null input are rejected.
TEST(AgentCommandLine, OnlyCommandLinesThatStartThisProgramAreOurs)
{
    const struct {
        const char* pszCommand;
        BOOL fOurs;
    } cases[] = {
        {"trayagent.exe /F \"Q_S0001.tmp\"", TRUE},
        {"\"C:\\Program Files\\NOVRA\\TrayAgent.EXE\" /EF \"HKCU\"", TRUE},
        {"C:\\Program Files\\NOVRA\\trayagent-alt.exe /F x", TRUE},
        {"  c:/tools/TRAYAGENT-ALT.EXE", TRUE},
        {"\"trayagent.exe\"", TRUE},
        {"C:\\Tools\\sync.exe trayagent.exe", FALSE},
        {"rundll32.exe C:\\NOVRA\\trayagent.exe", FALSE},
        {"\"C:\\Tools\\mytrayagent.exe\" /F x", FALSE},
        {"C:\\trayagent.exe.old\\sync.exe /F", FALSE},
        {"\"C:\\NOVRA\\trayagent.exe /F x", FALSE},
        {"trayagent /F x", FALSE},
        {"C:\\NOVRA\\trayagent.exe.lnk", FALSE},
        {"", FALSE},
        {NULL, FALSE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.fOurs, IsAgentCommandLine(c.pszCommand)) << (c.pszCommand != NULL ? c.pszCommand : "(null)");
}

TEST_F(StartupReg, ValuesOfOtherProgramsStay)
{
    SetRun("A Other", "\"C:\\Tools\\sync.exe\" /F \"Q_S0042.tmp\"");
    SetRun("B Port", "trayagent-alt.exe /F \"Q_S0042.tmp\"");
    SetRun("TA Printer", "C:\\Tools\\sync.exe /F \"Q_S0042.tmp\"");
    // The value named "TA Printer" runs sync.exe, so even an exact name match leaves it, and "B
    // Port" is not matched by name.
    m_app.DeleteStartupReg("TA Printer", "Q_S0042.tmp");
    EXPECT_EQ((std::vector<std::string>{"A Other", "B Port", "TA Printer"}), RunValueNames());
    // The search passes over the other program's value to this program's.
    m_app.DeleteStartupReg("", "Q_S0042.tmp");
    EXPECT_EQ((std::vector<std::string>{"A Other", "TA Printer"}), RunValueNames());
}

// Data longer than the search reads (256 bytes) ends it, as a value with empty data does.
TEST_F(StartupReg, ValueTooLongToReadEndsTheSearch)
{
    // The 300 x characters alone exceed the 256 bytes the search reads.
    SetRun("A Long", "trayagent.exe /F \"Q_S0042.tmp\" /X \"" + std::string(300, 'x') + "\"");
    SetRun("B Port", "trayagent.exe /F \"Q_S0042.tmp\"");
    ASSERT_EQ("A Long", RunValueNames().front()) << "the long value must be met first";
    m_app.DeleteStartupReg("", "Q_S0042.tmp");
    EXPECT_EQ((std::vector<std::string>{"A Long", "B Port"}), RunValueNames());
}

// A bare file name is the temporary folder's, where parameter files live,
// even when the current folder holds a file of that name.
TEST_F(StartupReg, BareParameterFileNameIsTheTemporaryFolders)
{
    // The process id in the name keeps concurrent runs from sharing the file.
    const std::string name = "ta_startupreg_" + std::to_string(GetCurrentProcessId()) + ".prm";
    const std::string inTemp = TempFolder() + name;
    CTempDir current;
    char szCurrent[MAX_PATH] = "";
    ASSERT_NE(0u, GetCurrentDirectoryA(MAX_PATH, szCurrent));
    // The current folder now holds a file of the same name, so resolving the bare name against the
    // current folder would hit the wrong file.
    ASSERT_TRUE(SetCurrentDirectoryA(current.Path().c_str()));
    // Results are stored rather than asserted, because an ASSERT failing here would return before
    // the current folder is restored below.
    bool fWritten = WriteTextFile(inTemp, "ours") && WriteTextFile(current.File(name), "someone else's");
    SetRun("TA Printer", "trayagent.exe /F \"" + name + "\"");
    m_app.DelOldIconRegFile(HKEY_CURRENT_USER, kRunKey, "TA Printer");
    bool fTempGone = !PathExists(inTemp);
    bool fCurrentKept = PathExists(current.File(name));
    ASSERT_TRUE(WriteTextFile(inTemp, "ours"));
    // DeleteNamedParamFile is given the bare name directly and must resolve it to the temporary
    // folder in the same way.
    DeleteNamedParamFile(name.c_str());
    bool fTempGoneAgain = !PathExists(inTemp);
    SetCurrentDirectoryA(szCurrent);
    DeleteFileA(inTemp.c_str());

    ASSERT_TRUE(fWritten);
    EXPECT_TRUE(fTempGone);
    EXPECT_TRUE(fCurrentKept);
    EXPECT_TRUE(fTempGoneAgain);
    EXPECT_TRUE(PathExists(current.File(name)));
}

} // namespace
