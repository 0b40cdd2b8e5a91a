// Clicks on the notification icon: the real popup at the cursor, chosen with
// the keyboard and closed by a click elsewhere; Ctrl+Shift+Space; clicks on
// the icon of a deleted printer; an installation agent's clicks that run no
// check; and mouse messages that do nothing.
#include "tests/frame/commandfixture.h"
#include "tests/frame/framefixture.h"
#include "tests/support/logcapture.h"
#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace frametest;

namespace {

// Names of the driver and printer the click fixture installs.
const char kDriver[] = "TA Click Driver";
const char kStem[] = "taclick";
const char kPrinter[] = "TA Click Printer";
// Command the driver lists for extra items 920 and 921.
const char kProgram[] = "\"C:\\Tools\\extra.exe\"";
const DWORD kWaitMs = 10000;

// Synthesized input goes to the real desktop's focus, so it reaches the popup menu tracked by the
// test thread. The scan code is filled in from the virtual key.
void SendKey(WORD wVirtualKey, bool fDown)
{
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = wVirtualKey;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(wVirtualKey, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = fDown ? 0 : KEYEVENTF_KEYUP;
    SendInput(1, &input, sizeof(input));
}

// The 30 ms pause lets the menu act on each key before the next one arrives.
void PressKey(WORD wVirtualKey)
{
    SendKey(wVirtualKey, true);
    SendKey(wVirtualKey, false);
    Sleep(30);
}

// With no move or absolute flags, the click lands at the point SetCursorPos just set.
void ClickAt(int x, int y)
{
    SetCursorPos(x, y);
    Sleep(30);
    INPUT inputs[2] = {};
    inputs[0].type = INPUT_MOUSE;
    inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    inputs[1].type = INPUT_MOUSE;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, inputs, sizeof(INPUT));
}

// "#32768" is the system class name for menus. Returning FALSE stops the enumeration at the first
// visible one.
BOOL CALLBACK FindVisiblePopupMenu(HWND hWnd, LPARAM lParam)
{
    char szClass[16] = {0};
    GetClassNameA(hWnd, szClass, sizeof(szClass));
    if (lstrcmpA(szClass, "#32768") != 0 || !IsWindowVisible(hWnd))
        return TRUE;
    *reinterpret_cast<HWND*>(lParam) = hWnd;
    return FALSE;
}

HWND VisiblePopupMenu()
{
    HWND hFound = NULL;
    EnumWindows(FindVisiblePopupMenu, reinterpret_cast<LPARAM>(&hFound));
    return hFound;
}

// Polls every 20 ms, at most 500 times within kWaitMs, and returns as soon as the menu's
// visibility matches.
bool WaitUntil(bool fVisible)
{
    for (DWORD dwWaited = 0; dwWaited < kWaitMs; dwWaited += 20) {
        if ((VisiblePopupMenu() != NULL) == fVisible)
            return true;
        Sleep(20);
    }
    return false;
}

// A second thread that plays the user while the popup is tracked on the test's thread:
// it waits for the menu to show, acts, and sees whether the menu went away.
class CUserAtThePopup {
public:
    enum Action { CHOOSE_WITH_KEYS, CLICK_ELSEWHERE, PRESS_ESCAPE };
    // The thread starts at once, because RightClick blocks the test thread while the menu is
    // tracked.
    CUserAtThePopup(Action action, int nDownPresses = 0)
        : m_thread([this, action, nDownPresses] { Play(action, nDownPresses); })
    {
    }
    // Joins if Finish was not called, so destroying a joinable thread never ends the process.
    ~CUserAtThePopup()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    CUserAtThePopup(const CUserAtThePopup&) = delete;
    CUserAtThePopup& operator=(const CUserAtThePopup&) = delete;

    // Called after RightClick returns, so the thread's verdicts are final before they are read.
    void Finish() { m_thread.join(); }
    bool SawMenu() const { return m_fSawMenu; }
    bool MenuClosed() const { return m_fClosed; }

private:
    void Play(Action action, int nDownPresses)
    {
        m_fSawMenu = WaitUntil(true);
        if (!m_fSawMenu)
            return;
        // Gives the newly shown menu time to accept input.
        Sleep(100);
        switch (action) {
        case CHOOSE_WITH_KEYS:
            // The first Down selects the first item, so n presses land on the nth selectable item.
            for (int i = 0; i < nDownPresses; ++i)
                PressKey(VK_DOWN);
            PressKey(VK_RETURN);
            break;
        case CLICK_ELSEWHERE:
            // A point away from where the tests open the menu, at 200,200 or 300,250.
            ClickAt(700, 550);
            break;
        case PRESS_ESCAPE:
            PressKey(VK_ESCAPE);
            break;
        }
        m_fClosed = WaitUntil(false);
        if (!m_fClosed)
            EndMenu();  // do not leave the test's thread tracking for ever
    }

    std::atomic<bool> m_fSawMenu{false};
    std::atomic<bool> m_fClosed{false};
    // Declared after the flags, so both flags are constructed before the thread's Play can write
    // them.
    std::thread m_thread;
};

// Ctrl, Shift and Space held down while it lives.
class CHeldKeys {
public:
    // Presses Ctrl, Shift and Space in turn, and the destructor releases them in the same order.
    CHeldKeys()
    {
        for (WORD wKey : m_keys)
            SendKey(wKey, true);
    }
    ~CHeldKeys()
    {
        for (WORD wKey : m_keys)
            SendKey(wKey, false);
    }
    CHeldKeys(const CHeldKeys&) = delete;
    CHeldKeys& operator=(const CHeldKeys&) = delete;

private:
    const WORD m_keys[3] = {VK_CONTROL, VK_SHIFT, VK_SPACE};
};

// Watches for a popup that must not show; one that does is noted and closed.
class CPopupGuard {
public:
    // Polls every 20 ms. EndMenu ends any tracking, so an unwanted popup cannot block the test
    // thread forever.
    CPopupGuard()
        : m_thread([this] {
              while (!m_fStop) {
                  if (VisiblePopupMenu() != NULL) {
                      m_fSawMenu = true;
                      EndMenu();
                  }
                  Sleep(20);
              }
          })
    {
    }
    ~CPopupGuard()
    {
        // Stops the loop, then waits for it, so no EndMenu comes after the guard is gone.
        m_fStop = true;
        m_thread.join();
    }
    CPopupGuard(const CPopupGuard&) = delete;
    CPopupGuard& operator=(const CPopupGuard&) = delete;
    bool SawMenu() const { return m_fSawMenu; }

private:
    std::atomic<bool> m_fStop{false};
    std::atomic<bool> m_fSawMenu{false};
    std::thread m_thread;
};

// Dispatches what waits for the window; true when a WM_NULL was among it.
bool DispatchSeeingNull(HWND hWnd)
{
    bool fNull = false;
    MSG msg;
    // Drains only this window's messages, so WM_NULL posted by the tracking code is seen.
    while (PeekMessageA(&msg, hWnd, 0, 0, PM_REMOVE)) {
        // Keeps true once any WM_NULL has been seen, even if more messages follow it.
        fNull = fNull || msg.message == WM_NULL;
        DispatchMessageA(&msg);
    }
    return fNull;
}

class TrayClickTest : public ::testing::Test {
protected:
    // Items 920 and 921 are extra items with a command, and the driver names no status-monitor
    // program.
    TrayClickTest()
        : m_driver(kDriver, kStem, kPrinter,
                   MenuInstallData(kDriver, {}, {{"920", kProgram}, {"921", kProgram}}))
    {
        m_harness.SetNames(kPrinter, kDriver);
        // Filling the failure texts lets the recorded boxes be compared with the macros.
        lstrcpyA(m_harness.Frame().m_szMsgStatusFail, MSG_STATUS_FAIL);
        lstrcpyA(m_harness.Frame().m_szMsgPrefFail, MSG_PREF_FAIL);
    }
    // Both the resource library and the menu must be ready before a right click can show the
    // popup.
    bool SetUp(const char* pszPrinter)
    {
        m_harness.SetNames(pszPrinter, kDriver);
        return m_harness.LoadDlls("resdll.dll") && m_harness.Frame().SetUpMenu();
    }
    // Sends the icon's right-button-down notification, which tracks the popup and returns only
    // after it closes.
    BOOL RightClick() { return m_harness.Frame().OnTrayNotify(0, WM_RBUTTONDOWN); }
    // Commands reach their handlers: an extra item's logs its id, the
    // preferences' fails (the driver names no status-monitor program) with its box.
    size_t ExtraItemsRun() const
    {
        // Counts handler runs for any extra item id, so a click that chose nothing leaves the
        // count unchanged.
        const std::string text = m_log.Text();
        const std::string line = "; CMainFrame::OnAux : id : ";
        size_t nCount = 0;
        for (size_t nPos = text.find(line); nPos != std::string::npos; nPos = text.find(line, nPos + 1))
            ++nCount;
        return nCount;
    }
    bool WaitForExtraItem(UINT nID)
    {
        const std::string line = "CMainFrame::OnAux : id : " + std::to_string(nID);
        return m_harness.PumpUntil([&] { return m_log.HasLine(line); }, kWaitMs);
    }
    bool WaitForBoxes(size_t nCount)
    {
        return m_harness.PumpUntil([&] { return m_boxes.Boxes().size() >= nCount; }, kWaitMs);
    }
    bool WaitForClose()
    {
        return m_harness.PumpUntil([&] { return m_harness.Closed(); }, kWaitMs);
    }

    // m_boxes and m_log are built before the frame and outlive it, so they see everything it shows
    // and logs.
    CMenuDriver m_driver;
    testsupport::CLogCapture m_log;
    testsupport::CMessageBoxRecorder m_boxes;
    CFrameWithWindow m_harness;
};

TEST_F(TrayClickTest, PopupAtTheCursorChoosesWithKeysAndClosesOnAClickElsewhere)
{
    ASSERT_TRUE(m_driver.Ready());
    ASSERT_TRUE(SetUp(kPrinter));
    SetCursorPos(200, 200);
    {
        // 900, 901, 902, then the first extra item (separators are passed over).
        CUserAtThePopup user(CUserAtThePopup::CHOOSE_WITH_KEYS, 4);
        // The check runs first, and with the printer present the popup opens.
        EXPECT_EQ(0, RightClick());
        user.Finish();
        ASSERT_TRUE(user.SawMenu());
        EXPECT_TRUE(user.MenuClosed());
    }
    EXPECT_TRUE(DispatchSeeingNull(m_harness.Window())) << "WM_NULL follows the tracking";
    ASSERT_TRUE(WaitForExtraItem(920));
    // The extra item is owner-drawn, so drawing it shows the menu really appeared.
    EXPECT_TRUE(m_log.HasLine("CMainFrame::OnDrawItem ExMenuDrawn"));
    EXPECT_TRUE(m_log.HasLine("CMainFrame::ChkDelPrn : start"));

    {
        CUserAtThePopup user(CUserAtThePopup::CLICK_ELSEWHERE);
        // Nothing is chosen, and tracking ends when the menu closes.
        EXPECT_EQ(0, RightClick());
        user.Finish();
        ASSERT_TRUE(user.SawMenu());
        EXPECT_TRUE(user.MenuClosed()) << "a click elsewhere closes the menu";
    }
    EXPECT_TRUE(DispatchSeeingNull(m_harness.Window()));

    // It opens again on the next right click.
    SetCursorPos(300, 250);
    {
        // Two Down presses land on the second item, whose handler fails with the preferences box,
        // since no status-monitor program is known.
        CUserAtThePopup user(CUserAtThePopup::CHOOSE_WITH_KEYS, 2);
        EXPECT_EQ(0, RightClick());
        user.Finish();
        ASSERT_TRUE(user.SawMenu());
    }
    ASSERT_TRUE(WaitForBoxes(1));
    ASSERT_TRUE(m_harness.DispatchPosted());
    // Still one run, from the first popup: the click elsewhere chose nothing.
    EXPECT_EQ(1u, ExtraItemsRun()) << "nothing chosen by the click elsewhere";
    ASSERT_EQ(1u, m_boxes.Boxes().size());
    EXPECT_EQ(MSG_PREF_FAIL, m_boxes.Boxes()[0].text);
    EXPECT_FALSE(m_harness.Closed());
}

TEST_F(TrayClickTest, CtrlShiftSpaceAtARightClickClosesTheAgent)
{
    ASSERT_TRUE(m_driver.Ready());
    ASSERT_TRUE(SetUp(kPrinter));
    {
        // The guard is declared first, so the keys are released before it stops watching.
        CPopupGuard guard;
        CHeldKeys keys;
        // The held keys turn the right click into a close with code 3, after the check and without
        // showing a menu.
        EXPECT_EQ(0, RightClick());
        EXPECT_FALSE(guard.SawMenu());
    }
    ASSERT_TRUE(WaitForClose());
    EXPECT_TRUE(m_log.HasLine("Post WM_CLOSE(3)"));
    EXPECT_TRUE(m_log.HasLine("CMainFrame::ChkDelPrn : start")) << "the printer is checked first";
    EXPECT_EQ(0u, ExtraItemsRun());
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST(TrayClick, ClicksOnADeletedPrintersIconCloseTheAgent)
{
    const struct {
        LPARAM lParam;
        const char* pszLine;
    } cases[] = {{WM_RBUTTONDOWN, "Post WM_CLOSE(2)"}, {WM_LBUTTONDBLCLK, "Post WM_CLOSE(1)"}};
    // Each case gets its own frame and log, because each ends by closing its frame.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszLine);
        testsupport::CLogCapture log;
        CFrameWithWindow harness;
        harness.SetNames("TA Printer Never Installed", kDriver);
        // For a missing printer both clicks return 1: the right click closes with code 2 and the
        // double click with code 1.
        EXPECT_EQ(1, harness.Frame().OnTrayNotify(0, c.lParam));
        EXPECT_TRUE(log.HasLine(c.pszLine));
        EXPECT_TRUE(log.HasLine("Delete Reg HKCU\\run"));
        EXPECT_TRUE(harness.PumpUntil([&] { return harness.Closed(); }, kWaitMs));
    }
}

TEST_F(TrayClickTest, InstallationAgentRightClickRunsNoCheck)
{
    ASSERT_TRUE(SetUp("TA Printer Never Installed"));
    // The printer was never installed, yet an installation agent shows the menu without checking
    // or removing anything.
    m_harness.Frame().m_fIconInstall = 1;
    CUserAtThePopup user(CUserAtThePopup::PRESS_ESCAPE);
    EXPECT_EQ(0, RightClick());
    user.Finish();
    EXPECT_TRUE(user.SawMenu());
    EXPECT_FALSE(m_log.HasLine("CMainFrame::ChkDelPrn : start"));
    EXPECT_FALSE(m_log.HasLine("Delete Reg HKCU\\run"));
    ASSERT_TRUE(m_harness.DispatchPosted());
    EXPECT_FALSE(m_harness.Closed());
}

TEST_F(TrayClickTest, OtherMouseMessagesDoNothing)
{
    m_harness.SetNames("TA Printer Never Installed", kDriver);
    // Messages the icon does not act on, 0 included. No menu is set up, so any popup would fail.
    const UINT messages[] = {WM_MOUSEMOVE,  WM_LBUTTONDOWN, WM_LBUTTONUP,   WM_RBUTTONUP,
                             WM_RBUTTONDBLCLK, WM_MBUTTONDOWN, WM_CONTEXTMENU, 0};
    for (UINT uMessage : messages) {
        SCOPED_TRACE(uMessage);
        // Each returns 0 and starts no check.
        EXPECT_EQ(0, m_harness.Frame().OnTrayNotify(IDM_STATUS, uMessage));
    }
    EXPECT_FALSE(m_log.HasLine("CMainFrame::ChkDelPrn : start"));
    ASSERT_TRUE(m_harness.DispatchPosted());
    EXPECT_FALSE(m_harness.Closed());
}

} // namespace
