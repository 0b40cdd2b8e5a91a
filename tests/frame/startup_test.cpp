// Start-up of the frame in the test program itself: a full start and its
// teardown twice, the icon switch in the target key, and the rule that only
// facts end in -1: a spooler that cannot answer or a resource DLL that is
// there but does not load end quietly instead.
#include "frame/mainframe.h"
#include "settings/targets.h"
#include "statusmap/rtltext.h"
#include "tests/support/driverfixture.h"
#include "tests/support/failingspooler.h"
#include "tests/support/registry.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>

using namespace testsupport;

namespace {

const char kDriver[] = "TA StartUp Driver";
const char kPrinter[] = "TA StartUp Printer";

// The test driver with one printer and an installation folder holding the
// profile, the resource and bitmap DLLs and the printer DLL.
class CStartUpDriver {
public:
    CStartUpDriver()
        : m_profile(PlaceProfileFixture(m_install.Path())),
          m_driver(DriverWithInstallData(kDriver, "tastartup",
                                         InstallDataText(kDriver, {{"ModelID", Quoted("MODEL1")},
                                                                   {"InstallPath", Quoted(m_install.Path())},
                                                                   {"Profile", Quoted(m_profile)}})))
    {
        m_fReady = !m_profile.empty() &&
                   CopyFileA(BinFile("prndll.dll").c_str(), m_install.File("taprn.dll").c_str(), FALSE) &&
                   m_driver.Installed() && m_driver.InstallPrinter(kPrinter);
    }
    bool Ready() const { return m_fReady; }
    std::string InstallFile(const std::string& name) const { return m_install.File(name); }
    // The installation data without "InstallPath": DLLs are then looked for in the current folder.
    bool DropInstallPath()
    {
        return WriteInstallData({{"ModelID", Quoted("MODEL1")}, {"Profile", Quoted(m_profile)}});
    }
    // The installation data without "Profile": no profile path can be found.
    bool DropProfile()
    {
        return WriteInstallData({{"ModelID", Quoted("MODEL1")}, {"InstallPath", Quoted(m_install.Path())}});
    }

private:
    bool WriteInstallData(const InstDataValues& values)
    {
        return WriteTextFile(m_driver.InstalledFile("tastartup.dat"), InstallDataText(kDriver, values));
    }

    CTempDir m_install;
    std::string m_profile;
    CScopedDriver m_driver;
    bool m_fReady;
};

// A frame with its window and the names the application copies in.
std::unique_ptr<CMainFrame> NewFrame()
{
    std::unique_ptr<CMainFrame> frame(new CMainFrame);
    frame->Create(FRAME_CLASS_NAME, FRAME_WINDOW_NAME, FRAME_WINDOW_STYLE, GetModuleHandleA(NULL), NULL);
    lstrcpyA(frame->m_szPrinterName, kPrinter);
    lstrcpyA(frame->m_szDriverName, kDriver);
    lstrcpyA(frame->m_szPortName, "FILE:");
    lstrcpyA(frame->m_szModelID, "MODEL1");
    return frame;
}

std::string TargetOf(const char* pszName)
{
    char szPath[MAX_PATH] = "";
    return FindTarget(pszName, 0, szPath, MAX_PATH) == 0 ? std::string(szPath) : std::string();
}

void ForgetTarget(const char* pszName)
{
    for (std::string target = TargetOf(pszName); !target.empty() && DeleteKeyTree(target.c_str()) == 0;
         target = TargetOf(pszName)) {
    }
}

std::string g_boxText;
int WINAPI RecordMessageBox(HWND, LPCSTR pszText, LPCSTR, UINT)
{
    g_boxText = pszText;
    return IDOK;
}

class FrameStartUp : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_driver.Ready());
        ForgetTarget(kPrinter);
        g_boxText.clear();
        g_pfnMessageBoxA = RecordMessageBox;
        m_frame = NewFrame();
        g_pMainFrame = m_frame.get();
    }
    void TearDown() override
    {
        g_pfnMessageBoxA = MessageBoxA;
        m_frame->DestroyWindow();
        // The frame is gone from the window procedure before the window goes,
        // so that no quit message is left in the test's queue.
        g_pMainFrame = NULL;
        ::DestroyWindow(m_frame->m_hWnd);
        m_frame.reset();
        ForgetTarget(kPrinter);
    }

    CStartUpDriver m_driver;
    std::unique_ptr<CMainFrame> m_frame;
};

TEST_F(FrameStartUp, RunsWithIconMenuAndTimersThenTearsDownTwiceHarmlessly)
{
    ASSERT_EQ(STARTUP_RUN, m_frame->StartUp());
    EXPECT_STREQ(MSG_CAPTION, m_frame->m_szCaption);
    EXPECT_STREQ(MSG_NO_MEMORY, m_frame->m_szMsgNoMemory);
    EXPECT_EQ(TargetOf(kPrinter), m_frame->m_szRegKey);
    EXPECT_EQ(2, m_frame->m_nIconSel) << "the printer DLL's default picture";
    EXPECT_STREQ(kPrinter, m_frame->m_nid.szTip);
    EXPECT_EQ(m_frame->m_hWnd, m_frame->m_nid.hWnd);
    EXPECT_EQ(m_frame->m_hIcon[2], m_frame->m_nid.hIcon);
    EXPECT_NE(nullptr, m_frame->m_hIcon[0]);
    EXPECT_NE(nullptr, m_frame->m_hMenu);
    EXPECT_NE(nullptr, m_frame->m_hMapFile);
    EXPECT_NE(0u, m_frame->m_nMaskTimer);
    EXPECT_EQ(0u, m_frame->m_nPrnTimer) << "MODEL1 has no printer-check period";
    // The resource and bitmap DLLs live only during start-up.
    EXPECT_EQ(nullptr, m_frame->m_hResDll);
    EXPECT_EQ(nullptr, m_frame->m_hBmpDll);
    EXPECT_EQ(0, m_frame->m_fFreeBmpDll);
    EXPECT_EQ(nullptr, GetModuleHandleA(m_driver.InstallFile("resdll.dll").c_str()));
    EXPECT_EQ(nullptr, GetModuleHandleA(m_driver.InstallFile("bmpdll.dll").c_str()));

    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(0, m_frame->DestroyWindow());
        EXPECT_EQ(0u, m_frame->m_nMaskTimer);
        EXPECT_EQ(nullptr, m_frame->m_hMapFile);
        EXPECT_EQ(nullptr, m_frame->m_hMenu);
        EXPECT_EQ(nullptr, m_frame->m_nid.hWnd);
    }
    // The registration is cleared: another frame of a live window registers.
    std::unique_ptr<CMainFrame> other = NewFrame();
    EXPECT_TRUE(other->DuplicationChk());
    other->DestroyWindow();
    ::DestroyWindow(other->m_hWnd);
}

// The icon is switched off only by a "TrayIconEnable" of 0 that was read: from
// the target key, or from the profile when the key holds no such value (a
// first start before the printer DLL wrote its defaults). A value that cannot
// be read, or one that stands nowhere, says nothing.
TEST_F(FrameStartUp, IconSwitchIsOffOnlyWhereAZeroWasRead)
{
    char szTarget[MAX_PATH] = "";
    ASSERT_EQ(0, CreateTarget(kPrinter, 0, szTarget, MAX_PATH));
    ASSERT_TRUE(RegSetDword(HKEY_CURRENT_USER, szTarget, "TrayIconSelected", 1));
    const std::string profile = m_driver.InstallFile("taprofile.ini");
    std::string good;
    ASSERT_TRUE(ReadTextFile(profile, &good));
    const std::string others = good.substr(good.find("[MODEL2]"));
    lstrcpyA(m_frame->m_szDatPath, profile.c_str());
    const DWORD kNoValue = 0xFFFFFFFF;
    const DWORD kQword = 0xFFFFFFFE;  // a value of 8 bytes: it cannot be read into 4
    const struct {
        const char* pszCase;
        DWORD dwTarget;
        const char* pszProfile;  // the model's "TrayIconEnable" line, or none
        int nExpected;
        int nIconSel;  // the picture then chosen (-1: not looked at)
    } cases[] = {
        {"target on", 1, "TrayIconEnable=0", REGSET_ON, 1},
        {"target off", 0, "TrayIconEnable=1", REGSET_OFF, 1},
        {"target unreadable", kQword, "TrayIconEnable=1", REGSET_UNKNOWN, -1},
        {"no target value, profile on", kNoValue, "TrayIconEnable=1", REGSET_ON, 2},
        {"no target value, profile off", kNoValue, "TrayIconEnable=0", REGSET_OFF, 2},
        {"no value anywhere", kNoValue, "", REGSET_UNKNOWN, -1},
        {"no target value, profile not a number", kNoValue, "TrayIconEnable=off", REGSET_UNKNOWN, -1},
    };
    for (const auto& c : cases) {
        RegDeleteValueAt(HKEY_CURRENT_USER, szTarget, "TrayIconEnable");
        if (c.dwTarget == kQword) {
            const BYTE zeros[8] = {0};
            ASSERT_TRUE(RegSetBinary(HKEY_CURRENT_USER, szTarget, "TrayIconEnable", zeros, sizeof(zeros)));
        } else if (c.dwTarget != kNoValue) {
            ASSERT_TRUE(RegSetDword(HKEY_CURRENT_USER, szTarget, "TrayIconEnable", c.dwTarget));
        }
        ASSERT_TRUE(WriteTextFile(profile, std::string("[MODEL1]\r\nTrayIconSelected=2\r\n") + c.pszProfile +
                                               "\r\n\r\n" + others));
        m_frame->m_nIconSel = 0;
        m_frame->m_szResDllPath[0] = '\0';
        EXPECT_EQ(c.nExpected, m_frame->LoadRegSet()) << c.pszCase;
        EXPECT_STREQ(szTarget, m_frame->m_szRegKey) << c.pszCase;
        if (c.nIconSel >= 0) {
            EXPECT_EQ(c.nIconSel, m_frame->m_nIconSel) << c.pszCase;
        }
        EXPECT_EQ(c.nExpected == REGSET_ON ? m_driver.InstallFile("resdll.dll") : std::string(),
                  m_frame->m_szResDllPath)
            << c.pszCase;
    }

    // Start-up ends quietly on a switch that says nothing, and refuses on one that says off.
    const struct {
        DWORD dwTarget;
        const char* pszProfile;
        int nStartUp;
    } starts[] = {{kNoValue, "", STARTUP_END}, {kNoValue, "TrayIconEnable=0", STARTUP_REMOVE}};
    for (const auto& start : starts) {
        RegDeleteValueAt(HKEY_CURRENT_USER, szTarget, "TrayIconEnable");
        ASSERT_TRUE(WriteTextFile(profile, std::string("[MODEL1]\r\n") + start.pszProfile + "\r\n\r\n" + others));
        EXPECT_EQ(start.nStartUp, m_frame->StartUp()) << start.pszProfile;
        m_frame->DestroyWindow();
    }
    ASSERT_TRUE(WriteTextFile(profile, good));

    // Switched off where the application asks for it after a -1.
    EXPECT_TRUE(m_frame->DisableIconReg());
    DWORD dwEnable = 99;
    EXPECT_TRUE(RegReadDword(HKEY_CURRENT_USER, szTarget, "TrayIconEnable", &dwEnable));
    EXPECT_EQ(0u, dwEnable);
}

TEST_F(FrameStartUp, SpoolerThatCannotAnswerEndsQuietlyAndCreatesNothing)
{
    CFailingSpooler spooler(RPC_S_SERVER_UNAVAILABLE);
    EXPECT_EQ(STARTUP_END, m_frame->StartUp());
    EXPECT_TRUE(TargetOf(kPrinter).empty());
    EXPECT_TRUE(g_boxText.empty());
}

TEST_F(FrameStartUp, PrinterUnknownToTheSpoolerIsRefused)
{
    CFailingSpooler spooler(ERROR_INVALID_PRINTER_NAME);
    EXPECT_EQ(STARTUP_REMOVE, m_frame->StartUp());
    EXPECT_TRUE(TargetOf(kPrinter).empty());
}

TEST_F(FrameStartUp, ResourceDllThatIsMissingRefusesButOneThatDoesNotLoadEndsQuietly)
{
    // Garbage where the resource DLL should be: it is there, it just does not load.
    ASSERT_TRUE(WriteTextFile(m_driver.InstallFile("resdll.dll"), "not a DLL"));
    EXPECT_EQ(STARTUP_END, m_frame->StartUp());
    EXPECT_EQ(MSG_NO_FILE, g_boxText);
    m_frame->DestroyWindow();

    // No resource DLL of any language beside the profile.
    ASSERT_TRUE(DeleteFileA(m_driver.InstallFile("resdll.dll").c_str()));
    ASSERT_TRUE(DeleteFileA(m_driver.InstallFile("resdll-rtl.dll").c_str()));
    g_boxText.clear();
    EXPECT_EQ(STARTUP_REMOVE, m_frame->StartUp());
    EXPECT_EQ(MSG_NO_FILE, g_boxText);
}

// Without an installation folder the resource DLL is the current folder's: one
// of the same name elsewhere on the DLL search path (beside the test program
// stands one) is neither loaded nor taken for it. Its absence there is no fact
// about the printer: the folder may only have failed to be looked up.
TEST_F(FrameStartUp, WithoutInstallFolderTheResourceDllIsTheCurrentFoldersOnly)
{
    ASSERT_TRUE(PathExists(BinFile("resdll.dll")));
    ASSERT_TRUE(m_driver.DropInstallPath());
    char szCurrent[MAX_PATH] = "";
    ASSERT_NE(0u, GetCurrentDirectoryA(MAX_PATH, szCurrent));
    CTempDir folder;
    ASSERT_TRUE(SetCurrentDirectoryA(folder.Path().c_str()));
    int nMissing = m_frame->StartUp();
    std::string missingPath = m_frame->m_szResDllPath;
    m_frame->DestroyWindow();
    g_boxText.clear();
    bool fCopied = CopyFileA(BinFile("resdll.dll").c_str(), folder.File("resdll.dll").c_str(), FALSE) != 0;
    int nPresent = m_frame->StartUp();
    m_frame->DestroyWindow();
    SetCurrentDirectoryA(szCurrent);

    EXPECT_EQ(folder.File("resdll.dll"), missingPath);
    EXPECT_EQ(STARTUP_END, nMissing) << "not loaded from elsewhere; without an installation folder, not a fact";
    ASSERT_TRUE(fCopied);
    EXPECT_EQ(STARTUP_RUN, nPresent);
    EXPECT_TRUE(g_boxText.empty());
}

// No profile path says nothing about the printer: the installation data may
// just not have been readable this once. Start-up ends quietly, creating and
// removing nothing.
TEST_F(FrameStartUp, NoProfilePathEndsQuietly)
{
    ASSERT_TRUE(m_driver.DropProfile());
    EXPECT_EQ(STARTUP_END, m_frame->StartUp());
    EXPECT_STREQ("", m_frame->m_szDatPath);
    EXPECT_TRUE(TargetOf(kPrinter).empty());
    EXPECT_TRUE(g_boxText.empty());
}

} // namespace
