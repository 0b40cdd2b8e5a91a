// The frame's window procedure, driven through the window: which handler each
// command id reaches, what the handled messages answer, the icon reload
// whatever its parameters, and WM_CLOSE ending the agent through the default
// procedure's destruction of the window.
#include "tests/frame/commandfixture.h"
#include "tests/frame/framefixture.h"
#include "tests/support/logcapture.h"
#include "tests/support/registry.h"
#include <gtest/gtest.h>
#include <string>

using namespace frametest;

namespace {

const char kPrinter[] = "TA Window Printer Never Installed";
const char kTargetKey[] = "Software\\TrayAgentTests\\WindowProcedure";
const DWORD kWaitMs = 10000;

class WindowProcedure : public ::testing::Test {
protected:
    WindowProcedure()
    {
        m_harness.SetNames(kPrinter, "TA Window Driver");
        lstrcpyA(Frame().m_szMsgStatusFail, MSG_STATUS_FAIL);
        lstrcpyA(Frame().m_szMsgPrefFail, MSG_PREF_FAIL);
    }
    CMainFrame& Frame() { return m_harness.Frame(); }
    LRESULT Send(UINT uMsg, WPARAM wParam, LPARAM lParam)
    {
        return SendMessageA(m_harness.Window(), uMsg, wParam, lParam);
    }

    CFrameWithWindow m_harness;
};

TEST_F(WindowProcedure, CommandsReachOnlyTheirOwnHandlers)
{
    // What each id leads to: the status or preferences failure box (no
    // status-monitor program is known), the extra-item handler, or nothing.
    const struct {
        WPARAM wParam;
        const char* pszBox;
        UINT nAuxID;
    } cases[] = {
        {IDM_STATUS, MSG_STATUS_FAIL, 0},
        {MAKEWPARAM(IDM_PREFERENCES, 1), MSG_PREF_FAIL, 0},  // from an accelerator: the low word counts
        {902, "", 0},
        {919, "", 0},
        {920, "", 920},
        {998, "", 998},
        {999, "", 999},
        {1000, "", 0},
        {MAKEWPARAM(0, IDM_STATUS), "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wParam);
        testsupport::CLogCapture log;
        testsupport::CMessageBoxRecorder boxes;
        EXPECT_EQ(0, Send(WM_COMMAND, c.wParam, 0));
        if (c.pszBox[0] != '\0') {
            ASSERT_EQ(1u, boxes.Boxes().size());
            EXPECT_EQ(c.pszBox, boxes.Boxes()[0].text);
        } else {
            EXPECT_TRUE(boxes.Boxes().empty());
        }
        EXPECT_EQ(c.nAuxID != 0, log.Text().find("; CMainFrame::OnAux") != std::string::npos);
        if (c.nAuxID != 0) {
            EXPECT_TRUE(log.HasLine("CMainFrame::OnAux : id : " + std::to_string(c.nAuxID)));
        }
    }
}

// Every message the frame handles answers what the default procedure answers
// for it, whatever the handler's own result.
TEST_F(WindowProcedure, HandledMessagesAnswerAsTheDefaultProcedure)
{
    MEASUREITEMSTRUCT measure = {};
    measure.CtlType = ODT_MENU;
    measure.itemID = IDM_STATUS;  // not an extra item: left alone
    DRAWITEMSTRUCT draw = {};
    draw.CtlType = ODT_MENU;
    draw.itemID = IDM_STATUS;
    const struct {
        UINT uMsg;
        WPARAM wParam;
        LPARAM lParam;
        const char* pszLine;
    } cases[] = {
        {WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure), ""},
        {WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw), ""},
        {WM_COMMAND, 902, 0, ""},
        {WM_TIMER, 7, 0, "CMainFrame::OnTimer ID : 7"},
        {WM_RELOADICON, 0, 0, "CMainFrame::OnReloadIcon"},
        {RegisterWindowMessageA(TASKBAR_CREATED_MESSAGE), 0, 0, "CMainFrame::OnTaskbarCreated"},
        // The printer is gone: the callback cleans up, posts the close and
        // reports that, but the message's answer does not change.
        {WM_TRAYNOTIFY, 0, WM_LBUTTONDBLCLK, "Post WM_CLOSE(1)"},
    };
    testsupport::CMessageBoxRecorder boxes;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uMsg);
        testsupport::CLogCapture log;
        const LRESULT lrDefault = DefWindowProcA(m_harness.Window(), c.uMsg, c.wParam, c.lParam);
        EXPECT_EQ(lrDefault, Send(c.uMsg, c.wParam, c.lParam));
        if (c.pszLine[0] != '\0') {
            EXPECT_TRUE(log.HasLine(c.pszLine));
        }
    }
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_TRUE(m_harness.PumpUntil([&] { return m_harness.Closed(); }, kWaitMs)) << "the callback's close";
}

TEST_F(WindowProcedure, ReloadIconRereadsThePictureWhateverItsParameters)
{
    testsupport::RegDeleteTreeAt(HKEY_CURRENT_USER, kTargetKey);
    lstrcpyA(Frame().m_szRegKey, kTargetKey);
    const struct {
        WPARAM wParam;
        LPARAM lParam;
        DWORD dwSelected;
    } cases[] = {{0, 0, 2}, {1, -1, 1}, {0xFFFF, 0x7FFFFFFF, 0}, {IDM_STATUS, WM_RBUTTONDOWN, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dwSelected);
        ASSERT_TRUE(testsupport::RegSetDword(HKEY_CURRENT_USER, kTargetKey, "TrayIconSelected", c.dwSelected));
        EXPECT_EQ(0, Send(WM_RELOADICON, c.wParam, c.lParam));
        EXPECT_EQ(static_cast<int>(c.dwSelected), Frame().m_nIconSel);
    }
    testsupport::RegDeleteTreeAt(HKEY_CURRENT_USER, kTargetKey);
}

TEST_F(WindowProcedure, CloseDestroysTheWindowAndEndsTheLoop)
{
    testsupport::CLogCapture log;
    Frame().m_nMaskTimer = SetTimer(m_harness.Window(), IDT_MASKCHECK, MASKCHECK_PERIOD, NULL);
    ASSERT_NE(0u, Frame().m_nMaskTimer);
    EXPECT_EQ(0, Send(WM_CLOSE, 0, 0));
    EXPECT_FALSE(IsWindow(m_harness.Window())) << "destroyed while the close was handled";
    EXPECT_EQ(0u, Frame().m_nMaskTimer) << "torn down";
    EXPECT_TRUE(m_harness.PumpUntil([&] { return m_harness.Closed(); }, kWaitMs)) << "the quit message came";
    const std::string text = log.Text();
    size_t nPos = 0;
    for (const char* pszLine : {"WM_CLOSE", "WM_DESTROY", "CMainFrame::CheckUtyCall", "CMainFrame::DestroyWindow"}) {
        SCOPED_TRACE(pszLine);
        nPos = text.find(std::string("; ") + pszLine + "\r\n", nPos);
        ASSERT_NE(std::string::npos, nPos);
    }
    EXPECT_EQ(1u, log.CountLines("CMainFrame::DestroyWindow"));
}

} // namespace
