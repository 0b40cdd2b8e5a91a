// Start-up of the frame in the test program itself: a full start and its
// teardown twice, the icon switch in the target key, and the rule that only
// facts end in -1: a spooler that cannot answer or a resource DLL that is
// there but does not load end quietly instead.
#include "frame/mainframe.h"
#include "settings/printeropen.h"
#include "settings/targets.h"
#include "statusmap/rtltext.h"
#include "tests/support/driverfixture.h"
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

private:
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

DWORD g_dwOpenError = 0;
BOOL WINAPI FailOpenA(LPSTR, LPHANDLE, LPPRINTER_DEFAULTSA)
{
    SetLastError(g_dwOpenError);
    return FALSE;
}
BOOL WINAPI FailOpenW(LPWSTR, LPHANDLE, LPPRINTER_DEFAULTSW)
{
    SetLastError(g_dwOpenError);
    return FALSE;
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
        g_pfnOpenPrinterA = OpenPrinterA;
        g_pfnOpenPrinterW = OpenPrinterW;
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

TEST_F(FrameStartUp, IconSwitchOfTheTargetKeyDecides)
{
    char szTarget[MAX_PATH] = "";
    ASSERT_EQ(0, CreateTarget(kPrinter, 0, szTarget, MAX_PATH));
    ASSERT_TRUE(RegSetDword(HKEY_CURRENT_USER, szTarget, "TrayIconSelected", 1));
    lstrcpyA(m_frame->m_szDatPath, m_driver.InstallFile("taprofile.ini").c_str());
    // The profile says 1 for MODEL1; a target key that can be read has the last word.
    const struct {
        const char* pszCase;
        int nEnable;  // -1: no value
        BOOL fExpected;
    } cases[] = {{"no value", -1, FALSE}, {"switched off", 0, FALSE}, {"switched on", 1, TRUE}};
    for (const auto& c : cases) {
        if (c.nEnable < 0)
            RegDeleteValueAt(HKEY_CURRENT_USER, szTarget, "TrayIconEnable");
        else
            RegSetDword(HKEY_CURRENT_USER, szTarget, "TrayIconEnable", static_cast<DWORD>(c.nEnable));
        m_frame->m_nIconSel = 0;
        EXPECT_EQ(c.fExpected, m_frame->LoadRegSet()) << c.pszCase;
        EXPECT_STREQ(szTarget, m_frame->m_szRegKey) << c.pszCase;
        EXPECT_EQ(1, m_frame->m_nIconSel) << c.pszCase;
    }
    EXPECT_STREQ(m_driver.InstallFile("resdll.dll").c_str(), m_frame->m_szResDllPath);

    // Switched off where the application asks for it after a -1.
    EXPECT_TRUE(m_frame->DisableIconReg());
    DWORD dwEnable = 99;
    EXPECT_TRUE(RegReadDword(HKEY_CURRENT_USER, szTarget, "TrayIconEnable", &dwEnable));
    EXPECT_EQ(0u, dwEnable);
}

TEST_F(FrameStartUp, SpoolerThatCannotAnswerEndsQuietlyAndCreatesNothing)
{
    g_dwOpenError = RPC_S_SERVER_UNAVAILABLE;
    g_pfnOpenPrinterA = FailOpenA;
    g_pfnOpenPrinterW = FailOpenW;
    EXPECT_EQ(STARTUP_END, m_frame->StartUp());
    EXPECT_TRUE(TargetOf(kPrinter).empty());
    EXPECT_TRUE(g_boxText.empty());
}

TEST_F(FrameStartUp, PrinterUnknownToTheSpoolerIsRefused)
{
    g_dwOpenError = ERROR_INVALID_PRINTER_NAME;
    g_pfnOpenPrinterA = FailOpenA;
    g_pfnOpenPrinterW = FailOpenW;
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

} // namespace
