// The context menu: the printer's default item, the reading order, the extra
// items of the installation data with their separators, texts and bitmaps,
// and the ink-ordering item that shows only while ink ordering is enabled.
#include "tests/frame/framefixture.h"
#include "frame/exmenualloc.h"
#include "app/base/boundedtext.h"
#include "tests/support/localechild.h"
#include "tests/support/logcapture.h"
#include <gtest/gtest.h>
#include <string.h>
#include <string>

using namespace frametest;
using testsupport::Quoted;

namespace {

// One driver, file stem and printer name are shared by every test in this file.
const char kDriver[] = "TA Menu Driver";
const char kStem[] = "tamenu";
const char kPrinter[] = "TA Menu Printer";
const char kProgram[] = "\"C:\\Tools\\extra.exe\"";
// Creating this key under HKEY_LOCAL_MACHINE is enough for IsEnableInkOrder to return 1, as the
// tests below show.
const std::string kInkOrderKey = std::string("Software\\NOVRA\\") + kDriver + " IO_URL";
// The same Menu path that MenuInstallData writes, but relative to HKEY_LOCAL_MACHINE, as
// CMachineKeys expects.
const std::string kMachineMenuKey = std::string("Software\\NOVRA\\KIV3\\Driver\\") + kDriver + "\\Menu";

std::string ItemText(HMENU hMenu, UINT nID)
{
    // Zeroed, so an id that is not in the menu yields an empty string.
    char szText[MAX_PATH] = {0};
    GetMenuStringA(hMenu, nID, szText, sizeof(szText), MF_BYCOMMAND);
    return szText;
}

UINT ItemType(HMENU hMenu, UINT nID)
{
    MENUITEMINFOA info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE;
    // 0xFFFFFFFF marks a missing item. It cannot be taken for MFT_STRING, which is 0.
    return GetMenuItemInfoA(hMenu, nID, FALSE, &info) ? info.fType : 0xFFFFFFFF;
}

HMENU Popup(const CMainFrame& frame)
{
    return frame.m_hMenu != NULL ? GetSubMenu(frame.m_hMenu, 0) : NULL;
}

// Builds the menu of a frame for the printer with the resource DLL; the layout of the extra part.
std::string ExtraLayout(const char* pszResDll = "resdll.dll", const char* pszBmpDll = "")
{
    // Each call builds a new harness and menu, so installation data rewritten between calls is
    // read again.
    CFrameWithWindow harness;
    if (!harness.LoadDlls(pszResDll, pszBmpDll))
        return "resource DLL not loaded";
    harness.SetNames(kPrinter, kDriver);
    if (!harness.Frame().SetUpMenu())
        return "no menu";
    // The resource's own popup holds 900, 901, a separator and 902.
    return Layout(Popup(harness.Frame()), 4);
}

TEST(TrayMenu, WithoutExtraValuesThePopupEndsInOneSeparator)
{
    // Installation data with no menu values, and therefore no extra items.
    CMenuDriver driver(kDriver, kStem, kPrinter, MenuInstallData(kDriver, {}, {}));
    ASSERT_TRUE(driver.Ready());
    testsupport::CLogCapture log;
    CFrameWithWindow harness;
    ASSERT_TRUE(harness.LoadDlls("resdll.dll"));
    harness.SetNames(kPrinter, kDriver);
    CMainFrame& frame = harness.Frame();
    ASSERT_EQ(1, frame.SetUpMenu());
    HMENU hPopup = Popup(frame);
    ASSERT_NE(static_cast<HMENU>(NULL), hPopup);
    // The resource's four items plus one separator appended; no extra item follows it.
    EXPECT_EQ("900 901 - 902 -", Layout(hPopup, 0));
    EXPECT_EQ(kPrinter, ItemText(hPopup, 900));
    EXPECT_EQ(900u, GetMenuDefaultItem(hPopup, FALSE, 0));
    EXPECT_EQ(static_cast<UINT>(MFT_STRING), ItemType(hPopup, 900));
    EXPECT_EQ(static_cast<UINT>(MFT_STRING), ItemType(hPopup, 901));
    EXPECT_EQ(0, frame.m_fRtl);
    EXPECT_TRUE(log.HasLine("CMainFrame::IsRtlOS"));
    // 25 is the length of the preferences item's text, logged on the next lines.
    EXPECT_TRUE(log.HasLine("StringSize : 25"));
    EXPECT_TRUE(log.HasLine("EnvName : Monitoring Preferences..."));
    EXPECT_TRUE(log.HasLine("EnvNameLen : 25"));
    EXPECT_TRUE(log.HasLine("RtlReading : FALSE"));
    EXPECT_TRUE(log.HasLine("CMainFrame::AddExMenu"));
    EXPECT_TRUE(log.HasLine("CMainFrame::AddExMenu : csSeparators : "));
    // "; ID : " appears in the log only when an extra item is appended.
    EXPECT_EQ(std::string::npos, log.Text().find("; ID : ")) << "no item was added";
    EXPECT_FALSE(log.HasLine("CMainFrame::AddExMenu  bIsDriverUpdate = TRUE"));
}

TEST(TrayMenu, PortOnlyAgentTitlesItsItemWithThePort)
{
    CFrameWithWindow harness;
    ASSERT_TRUE(harness.LoadDlls("resdll.dll"));
    // With an empty printer name, the default item takes the port's name.
    harness.SetNames("", kDriver, "TA_PORT7:");
    ASSERT_EQ(1, harness.Frame().SetUpMenu());
    EXPECT_EQ("TA_PORT7:", ItemText(Popup(harness.Frame()), 900));
    EXPECT_EQ(900u, GetMenuDefaultItem(Popup(harness.Frame()), FALSE, 0));
}

TEST(TrayMenu, MenuWithoutPopupEndsTheSetUp)
{
    // The bitmap DLL has no menu at all.
    CFrameWithWindow harness;
    // Used as the resource DLL here, this module has no menu, so SetUpMenu returns 0.
    ASSERT_TRUE(harness.LoadDlls("bmpdll.dll"));
    harness.SetNames(kPrinter, kDriver);
    EXPECT_EQ(0, harness.Frame().SetUpMenu());
}

TEST(TrayMenu, ReadingOrderOfAPopupWithoutPreferencesItem)
{
    testsupport::CLogCapture log;
    CMainFrame frame;
    // A null popup also reads as left to right.
    EXPECT_EQ(0, frame.IsRtlOS(NULL));
    HMENU hPopup = CreatePopupMenu();
    AppendMenuA(hPopup, MF_STRING, 900, "Printer");
    // Without the preferences item there is no text to measure, so the logged size is 0.
    EXPECT_EQ(0, frame.IsRtlOS(hPopup));
    EXPECT_TRUE(log.HasLine("StringSize : 0"));
    DestroyMenu(hPopup);
}

TEST(TrayMenu, RightToLeftTextsSetTheReadingOrder)
{
    IN_LOCALE("he_IL.UTF-8");
    testsupport::CLogCapture log;
    CFrameWithWindow harness;
    ASSERT_TRUE(harness.LoadDlls("resdll-rtl.dll"));
    harness.SetNames(kPrinter, kDriver);
    ASSERT_EQ(1, harness.Frame().SetUpMenu());
    HMENU hPopup = Popup(harness.Frame());
    EXPECT_EQ(1, harness.Frame().m_fRtl);
    const UINT fRtlType = MFT_RIGHTJUSTIFY | MFT_RIGHTORDER;
    // The default item is checked for its exact type; item 901 only for the two right-to-left
    // bits.
    EXPECT_EQ(MFT_STRING | fRtlType, ItemType(hPopup, 900));
    EXPECT_EQ(fRtlType, ItemType(hPopup, 901) & fRtlType);
    EXPECT_EQ(kPrinter, ItemText(hPopup, 900));
    EXPECT_EQ(900u, GetMenuDefaultItem(hPopup, FALSE, 0));
    EXPECT_TRUE(log.HasLine("RtlReading : TRUE"));
}

TEST(TrayMenu, SeparatorsAreConsumedStrictlyInOrder)
{
    // Five shown items; 925 has a text but no value, 926 a value but no text: neither counts.
    const MenuValues items = {{"920", kProgram}, {"921", kProgram}, {"922", kProgram},
                              {"923", kProgram}, {"924", kProgram}, {"926", kProgram}};
    CMenuDriver driver(kDriver, kStem, kPrinter, MenuInstallData(kDriver, {}, items));
    ASSERT_TRUE(driver.Ready());
    const struct {
        const char* pszSeparators;  // null: no value
        const char* pszLayout;
    } cases[] = {
        {NULL, "- 920 921 922 923 924"},
        {"2,4", "- 920 - 921 922 - 923 924"},
        {"4,2", "- 920 921 922 - 923 924"},
        {"2,2,4", "- 920 - 921 922 923 924"},
        {"0,2", "- 920 921 922 923 924"},
        {"1", "- - 920 921 922 923 924"},
        {" +3,5 and more", "- 920 921 - 922 923 - 924"},
        {"99999999999999999999,2", "- 920 921 922 923 924"},
        {"6", "- 920 921 922 923 924"},
    };
    // Trace for "2,4" with five shown items: a separator comes first, then one before the 2nd item
    // (921) and one before the 4th (923). Only the first number not yet used is waited for. In
    // "4,2", the 2 is never reached, and a 0, a repeated number, an overflowing number or a
    // position past the fifth item stops the list. For " +3,5 and more", the leading space and
    // plus are accepted, and the text after 5 is ignored.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszSeparators != NULL ? c.pszSeparators : "(none)");
        // Starts again from the plain items each time, so a Separators value never carries over
        // from the previous case.
        MenuValues values = items;
        if (c.pszSeparators != NULL)
            values.push_back({"Separators", Quoted(c.pszSeparators)});
        ASSERT_TRUE(driver.RewriteInstallData(MenuInstallData(kDriver, {}, values)));
        EXPECT_EQ(c.pszLayout, ExtraLayout());
    }
}

TEST(TrayMenu, ItemsCarryTheirTextBitmapAndRecord)
{
    const MenuValues items = {{"920", kProgram}, {"921", kProgram}, {"922", kProgram}, {"998", kProgram}};
    CMenuDriver driver(kDriver, kStem, kPrinter,
                       MenuInstallData(kDriver, {{"DriverUpdateName", Quoted("C:\\Update\\update.exe")}}, items));
    ASSERT_TRUE(driver.Ready());
    testsupport::CLogCapture log;
    CFrameWithWindow harness;
    // A separate bitmap DLL, so the 24-pixel width below proves where each bitmap came from.
    ASSERT_TRUE(harness.LoadDlls("resdll.dll", "bmpdll.dll"));
    harness.SetNames(kPrinter, kDriver);
    CMainFrame& frame = harness.Frame();
    ASSERT_EQ(1, frame.SetUpMenu());
    HMENU hPopup = Popup(frame);
    EXPECT_EQ("- 920 921 922 998", Layout(hPopup, 4));

    // The bitmap DLL has bitmaps 920 and 922 (24 x 24), none for 921 and 998.
    const struct {
        UINT nID;
        const char* pszText;
        bool fBitmap;
    } records[] = {{920, "Nozzle Check", true},
                   {921, "Head Cleaning", false},
                   {922, "Print Head Alignment", true},
                   {998, "Last Item", false}};
    for (const auto& r : records) {
        SCOPED_TRACE(r.nID);
        // Records are indexed by id minus 920, so 998 uses record 78, the last one.
        const CExMenuItem& item = frame.m_pExMenu[r.nID - 920];
        EXPECT_EQ(static_cast<int>(r.nID), item.m_nID);
        EXPECT_STREQ(r.pszText, item.m_szText);
        EXPECT_EQ(r.fBitmap, item.m_hBitmap != NULL);
        BITMAP info = {};
        if (item.m_hBitmap != NULL && GetObjectA(item.m_hBitmap, sizeof(info), &info) == sizeof(info)) {
            EXPECT_EQ(24, info.bmWidth) << "taken from the bitmap DLL";
        }
        MENUITEMINFOA menuItem = {};
        menuItem.cbSize = sizeof(menuItem);
        menuItem.fMask = MIIM_FTYPE | MIIM_DATA;
        ASSERT_TRUE(GetMenuItemInfoA(hPopup, r.nID, FALSE, &menuItem));
        EXPECT_TRUE(menuItem.fType & MFT_OWNERDRAW);
        // The owner-drawn item's data is the address of its record's text.
        EXPECT_EQ(reinterpret_cast<ULONG_PTR>(item.m_szText), menuItem.dwItemData);
        EXPECT_TRUE(log.HasLine("ID : " + std::to_string(r.nID)));
    }
    EXPECT_EQ(0, frame.m_pExMenu[923 - 920].m_nID) << "records of absent items stay empty";
    // An item without a bitmap logs a zero handle.
    EXPECT_TRUE(log.HasLine("Bmp Handle : 0"));
    EXPECT_TRUE(log.HasLine("MenuName : Nozzle Check"));
    EXPECT_TRUE(log.HasLine("ValueName : C:\\Tools\\extra.exe"));
    EXPECT_TRUE(log.HasLine("AppendMenu : 1"));
    EXPECT_TRUE(log.HasLine("CMainFrame::AddExMenu  bIsDriverUpdate = TRUE"));
}

TEST(TrayMenu, TextsTooLongForTheirBufferStopTheItems)
{
    // resdll-long.dll: 920 fits, 921 has 260 characters, 922 fits.
    const MenuValues items = {{"920", kProgram}, {"921", kProgram}, {"922", kProgram}};
    CMenuDriver driver(kDriver, kStem, kPrinter, MenuInstallData(kDriver, {}, items));
    ASSERT_TRUE(driver.Ready());
    {
        CFrameWithWindow harness;
        ASSERT_TRUE(harness.LoadDlls("resdll-long.dll"));
        harness.SetNames(kPrinter, kDriver);
        HMENU hPopup = CreatePopupMenu();
        // The text of 921 is too long, so AddExMenu returns 0 after adding only the separator and
        // 920, and no later item is added.
        EXPECT_EQ(0, harness.Frame().AddExMenu(hPopup));
        EXPECT_EQ("- 920", Layout(hPopup, 0));
        EXPECT_EQ(0, harness.Frame().m_pExMenu[921 - 920].m_szText[0]);
        DestroyMenu(hPopup);
    }
    MenuValues values = items;
    // The list is 2 + 257 = 259 characters and fits. Only the 1 ever matches, so there is one
    // separator before 920 and the three items follow.
    values.push_back({"Separators", Quoted("1," + std::string(257, '2'))});  // 259 characters fit
    ASSERT_TRUE(driver.RewriteInstallData(MenuInstallData(kDriver, {}, values)));
    EXPECT_EQ("- - 920 921 922", ExtraLayout());
    // One more digit makes 260 characters, so the list does not fit and only the separator is
    // added.
    values.back().second = Quoted("1," + std::string(258, '2'));
    ASSERT_TRUE(driver.RewriteInstallData(MenuInstallData(kDriver, {}, values)));
    EXPECT_EQ("-", ExtraLayout()) << "a list of 260 characters adds no item";
}

TEST(TrayMenu, FrameWithoutItemRecordsAddsOnlyTheSeparator)
{
    CMenuDriver driver(kDriver, kStem, kPrinter, MenuInstallData(kDriver, {}, {{"920", kProgram}}));
    ASSERT_TRUE(driver.Ready());
    // The failing allocator is in place only while the harness is constructed. It is restored at
    // once, before any assertion can leave the test with it still set.
    g_pfnAllocExMenu = [](int) -> CExMenuItem* { return NULL; };
    CFrameWithWindow harness;
    g_pfnAllocExMenu = AllocExMenu;
    ASSERT_EQ(0, harness.Frame().m_nExMenuCount);
    ASSERT_TRUE(harness.LoadDlls("resdll.dll"));
    harness.SetNames(kPrinter, kDriver);
    ASSERT_EQ(1, harness.Frame().SetUpMenu());
    // Without records, only the separator is appended after the resource's four items.
    EXPECT_EQ("900 901 - 902 -", Layout(Popup(harness.Frame()), 0));
}

TEST(TrayMenu, InkOrderItemShowsOnlyWhileInkOrderingIsEnabled)
{
    // 925 is the first value naming the ink program and "MENU"; 930 names them as well but comes later.
    const testsupport::InstDataValues driverValues = {{"DepExe", Quoted("C:\\Ink\\InkOrd.exe")}};
    const MenuValues items = {{"920", kProgram},
                              {"921", kProgram},
                              {"925", Quoted("C:\\Ink\\inkord.exe /menu")},
                              {"930", Quoted("c:\\ink\\INKORD.EXE /Menu2")},
                              {"Separators", Quoted("2,3")}};
    CMenuDriver driver(kDriver, kStem, kPrinter, MenuInstallData(kDriver, driverValues, items));
    ASSERT_TRUE(driver.Ready());

    // With 925 hidden, the shown items are 920, 921 and 930, and "2,3" puts separators before 921
    // and 930. Once 925 shows, it is 3rd, so the second separator moves before it.
    EXPECT_EQ("- 920 - 921 - 930", ExtraLayout()) << "disabled: 925 neither shows nor counts";
    {
        CMachineKeys keys;
        ASSERT_TRUE(keys.Create(kInkOrderKey));
        // The key is removed when keys leaves this block, so ink ordering is disabled again below.
        EXPECT_EQ("- 920 - 921 - 925 930", ExtraLayout()) << "enabled";
    }
    {
        // The machine's menu key decides alone, even with an empty value for 925.
        CMachineKeys keys;
        // Ink ordering is disabled again, but the empty value makes 925 an ordinary item, so it
        // shows in 3rd place.
        ASSERT_TRUE(keys.SetString(kMachineMenuKey, "925", ""));
        EXPECT_EQ("- 920 - 921 - 925 930", ExtraLayout());
        // 921 is now the ink item and is hidden. The shown items are 920, 925 and 930, with
        // separators before 925 and 930.
        ASSERT_TRUE(keys.SetString(kMachineMenuKey, "921", "C:\\INK\\INKORD.EXE MENU"));
        EXPECT_EQ("- 920 - 925 - 930", ExtraLayout());
    }
    // Without a backslash, no program name is taken, so no item is an ink item and all four show.
    ASSERT_TRUE(driver.RewriteInstallData(MenuInstallData(kDriver, {{"DepExe", Quoted("InkOrd.exe")}}, items)));
    EXPECT_EQ("- 920 - 921 - 925 930", ExtraLayout()) << "no backslash: no ink-order item";
}

TEST(TrayMenu, InkOrderProgramAndItemTests)
{
    CMenuDriver driver(kDriver, kStem, kPrinter, MenuInstallData(kDriver, {}, {}));
    ASSERT_TRUE(driver.Ready());
    const struct {
        const char* pszDepExe;  // null: no value
        // A buffer of 11 holds "INKORD.EXE" and its terminator; 10 cannot, and the call fails.
        int cchBuffer;
        BOOL fResult;
        const char* pszName;
    } cases[] = {
        {"C:\\Ink\\InkOrd.exe", MAX_PATH, 1, "INKORD.EXE"},
        {"InkOrd.exe", MAX_PATH, 1, ""},
        {NULL, MAX_PATH, 0, ""},
        {"C:\\Ink\\InkOrd.exe", 11, 1, "INKORD.EXE"},
        {"C:\\Ink\\InkOrd.exe", 10, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszDepExe != NULL ? c.pszDepExe : "(none)");
        testsupport::InstDataValues values;
        if (c.pszDepExe != NULL)
            values.push_back({"DepExe", Quoted(c.pszDepExe)});
        ASSERT_TRUE(driver.RewriteInstallData(MenuInstallData(kDriver, values, {})));
        CMainFrame frame;
        StringCchCopyA(frame.m_szPrinterName, MAX_PATH, kPrinter);
        StringCchCopyA(frame.m_szDriverName, MAX_PATH, kDriver);
        char szName[MAX_PATH];
        // Filled with 'x', so a missing terminator or a stray write shows in the comparison.
        memset(szName, 'x', sizeof(szName));
        EXPECT_EQ(c.fResult, frame.GetDepExeName(szName, c.cchBuffer));
        if (c.fResult) {
            EXPECT_STREQ(c.pszName, szName);
        }
    }
    CMainFrame frame;
    // A null buffer fails, and an empty or null program name never marks an item.
    EXPECT_EQ(0, frame.GetDepExeName(NULL, MAX_PATH));
    EXPECT_EQ(0, frame.IsInkOrderMenu(925, ""));
    EXPECT_EQ(0, frame.IsInkOrderMenu(925, NULL));

    StringCchCopyA(frame.m_szDriverName, MAX_PATH, kDriver);
    // Without the IO_URL key, ink ordering is disabled.
    EXPECT_EQ(0, frame.IsEnableInkOrder());
    CMachineKeys keys;
    ASSERT_TRUE(keys.Create(kInkOrderKey));
    EXPECT_EQ(1, frame.IsEnableInkOrder());
    ASSERT_TRUE(keys.SetString(kMachineMenuKey, "931", "c:\\ink\\inkord.exe"));
    ASSERT_TRUE(keys.SetString(kMachineMenuKey, "932", "c:\\ink\\inkord.exe menu"));
    ASSERT_TRUE(keys.SetString(kMachineMenuKey, "933", "c:\\ink\\other.exe menu"));
    // The name matches, but the value has no MENU after it, so 931 is not the ink item.
    EXPECT_EQ(0, frame.IsInkOrderMenu(931, "INKORD.EXE")) << "no MENU";
    EXPECT_EQ(1, frame.IsInkOrderMenu(932, "INKORD.EXE"));
    EXPECT_EQ(0, frame.IsInkOrderMenu(933, "INKORD.EXE")) << "another program";
    EXPECT_EQ(0, frame.IsInkOrderMenu(934, "INKORD.EXE")) << "no value";
}

} // namespace
