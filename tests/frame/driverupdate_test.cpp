// The driver-update program's name and folder from "DriverUpdateName", and
// the test that marks a command as the driver-update command.
#include "frame/mainframe.h"
#include "tests/frame/commandfixture.h"
#include "tests/support/logcapture.h"

using namespace testsupport;

namespace {

using DriverUpdateName = CommandsTest;

TEST_F(DriverUpdateName, NameInUpperCaseAndFolderFromTheStandardSplit)
{
    // The name is upper-cased. The folder is everything up to and including the last backslash,
    // slash or drive colon. A value with none of these gives an empty folder.
    struct {
        std::string value;
        std::string name;
        std::string dir;
    } const cases[] = {
        {"C:\\Program Files\\NOVRA\\drvUpd.exe", "DRVUPD.EXE", "C:\\Program Files\\NOVRA\\"},
        {"C:/tools/Upd.Exe", "UPD.EXE", "C:/tools/"},
        {"D:drv.exe", "DRV.EXE", "D:"},
        {"drv", "DRV", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Install({}, {{"DriverUpdateName", Quoted(c.value)}});
        CLogCapture log;
        char szName[MAX_PATH];
        char szDir[MAX_PATH];
        // Filling the buffer with 'z' means an empty expected folder can only pass if a terminator
        // was written.
        memset(szDir, 'z', sizeof(szDir));
        ASSERT_TRUE(m_frame->GetDriverUpdateExeName(szName, MAX_PATH, szDir, MAX_PATH));
        EXPECT_EQ(c.name, szName);
        EXPECT_EQ(c.dir, szDir);
        EXPECT_TRUE(log.HasLine("CMainFrame::GetDriverUpdateExeName"));
        EXPECT_TRUE(log.HasLine("CMainFrame::GetDriverUpdateExeName : csValue : " + c.value));
        EXPECT_TRUE(log.HasLine("CMainFrame::GetDriverUpdateExeName : Path : " + c.dir));
    }
}

TEST_F(DriverUpdateName, NameOnlyAndBuffersThatDoNotFit)
{
    const std::string longDir = "C:\\" + std::string(270, 'd') + "\\";
    Install({}, {{"DriverUpdateName", Quoted("C:\\NOVRA\\drvupd.exe")}});
    char szName[MAX_PATH];
    char szDir[MAX_PATH] = "z";
    // A NULL folder buffer, or a folder size of 0, still returns the name and leaves the folder
    // buffer untouched.
    EXPECT_TRUE(m_frame->GetDriverUpdateExeName(szName, MAX_PATH, NULL, MAX_PATH));
    EXPECT_STREQ("DRVUPD.EXE", szName);
    EXPECT_TRUE(m_frame->GetDriverUpdateExeName(szName, MAX_PATH, szDir, 0));
    EXPECT_STREQ("z", szDir);
    // "DRVUPD.EXE" is 10 characters and needs 11 with its terminator. A size of 10 fails and
    // empties the name.
    EXPECT_FALSE(m_frame->GetDriverUpdateExeName(szName, 10, szDir, MAX_PATH));
    EXPECT_STREQ("", szName);
    EXPECT_TRUE(m_frame->GetDriverUpdateExeName(szName, 11, szDir, 10));
    // "C:\NOVRA\" needs 10 bytes with its terminator, so 10 succeeds above. With 9 the call fails,
    // and both buffers are emptied.
    EXPECT_FALSE(m_frame->GetDriverUpdateExeName(szName, MAX_PATH, szDir, 9));
    EXPECT_STREQ("", szName);
    EXPECT_STREQ("", szDir);
    EXPECT_FALSE(m_frame->GetDriverUpdateExeName(NULL, MAX_PATH, szDir, MAX_PATH));
    EXPECT_FALSE(m_frame->GetDriverUpdateExeName(szName, 0, szDir, MAX_PATH));

    // A folder of 274 characters cannot fit MAX_PATH. It is refused only when a folder buffer is
    // asked for.
    Install({}, {{"DriverUpdateName", Quoted(longDir + "drvupd.exe")}});
    EXPECT_TRUE(m_frame->GetDriverUpdateExeName(szName, MAX_PATH, NULL, 0));
    EXPECT_FALSE(m_frame->GetDriverUpdateExeName(szName, MAX_PATH, szDir, MAX_PATH));
    EXPECT_STREQ("", szDir);

    Install({});
    CLogCapture log;
    // With no DriverUpdateName the call fails and logs an empty value.
    EXPECT_FALSE(m_frame->GetDriverUpdateExeName(szName, MAX_PATH, szDir, MAX_PATH));
    EXPECT_TRUE(log.HasLine("CMainFrame::GetDriverUpdateExeName : csValue : "));
}

TEST(DriverUpdateMenu, CommandHoldingTheUpperCaseName)
{
    CMainFrame frame;
    struct {
        const char* pszCommand;
        const char* pszName;
        BOOL fResult;
    } const cases[] = {
        {"%sDRVUPD.EXE /u", "DRVUPD.EXE", 1},
        {"C:\\x\\drvupd.exe", "DRVUPD.EXE", 0},
        {"", "DRVUPD.EXE", 0},
        {"DRVUPD.EXE", "", 0},
        {NULL, "DRVUPD.EXE", 0},
        {"DRVUPD.EXE", NULL, 0},
    };
    testsupport::CLogCapture log;
    for (const auto& c : cases)
        EXPECT_EQ(c.fResult, frame.IsDriverUpdateMenu(c.pszCommand, c.pszName)) << (c.pszCommand ? c.pszCommand : "");
    EXPECT_TRUE(log.HasLine("CMainFrame::IsDriverUpdateMenu"));
}

} // namespace
