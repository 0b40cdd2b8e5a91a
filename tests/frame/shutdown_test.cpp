// The frame's end through its own window procedure: WM_CLOSE waits for the
// agent's utility while answering messages, takes no new work meanwhile, does
// not wait for a holder of the semaphore elsewhere, and leaves the semaphore
// free for the next agent.
#include "frame/mainframe.h"
#include "tests/frame/commandfixture.h"
#include "tests/support/logcapture.h"
#include "tests/support/process.h"
#include "tests/support/utilityharness.h"

using namespace testsupport;

namespace {

const char kClassName[] = "TrayIconShutdownTest";
const UINT kUtilityCommand = 925;
const DWORD kWaitMs = 20000;

// The agent's UI thread: the frame's window with the frame's window procedure,
// and the message loop until the quit message.
class CAgentThread {
public:
    explicit CAgentThread(CMainFrame& frame) : m_frame(frame)
    {
        g_pMainFrame = &frame;
        m_hReady = CreateEventA(NULL, TRUE, FALSE, NULL);
        m_hThread = CreateThread(NULL, 0, Run, this, 0, &m_dwThreadId);
        WaitForSingleObject(m_hReady, kWaitMs);
    }
    ~CAgentThread()
    {
        if (!HasEnded(0))
            PostThreadMessageA(m_dwThreadId, WM_QUIT, 0, 0);
        HasEnded(kWaitMs);
        CloseHandle(m_hThread);
        CloseHandle(m_hReady);
        g_pMainFrame = NULL;
    }
    CAgentThread(const CAgentThread&) = delete;
    CAgentThread& operator=(const CAgentThread&) = delete;

    HWND Window() const { return m_frame.m_hWnd; }
    bool HasEnded(DWORD dwWaitMs) const { return WaitForSingleObject(m_hThread, dwWaitMs) == WAIT_OBJECT_0; }
    // True when the window's thread handled the message.
    bool Send(UINT uMsg, WPARAM wParam) const
    {
        DWORD_PTR dwResult = 0;
        return SendMessageTimeoutA(Window(), uMsg, wParam, 0, SMTO_NORMAL, kWaitMs, &dwResult) != 0;
    }

private:
    static DWORD WINAPI Run(void* pThis)
    {
        CAgentThread& self = *static_cast<CAgentThread*>(pThis);
        self.m_frame.Create(kClassName, "shutdown test", FRAME_WINDOW_STYLE, GetModuleHandleA(NULL), NULL);
        SetEvent(self.m_hReady);
        MSG msg;
        while (GetMessageA(&msg, NULL, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        return 0;
    }

    CMainFrame& m_frame;
    HANDLE m_hReady;
    HANDLE m_hThread;
    DWORD m_dwThreadId = 0;
};

bool WaitForLine(const CLogCapture& log, const std::string& line)
{
    for (DWORD dwWaited = 0; dwWaited < kWaitMs; dwWaited += 20) {
        if (log.HasLine(line))
            return true;
        Sleep(20);
    }
    return false;
}

class Shutdown : public CommandsTest {
protected:
    void InstallUtility() { Install({{"925", InstQuoted(BinFile("utydll.dll") + " /U2")}}); }
    // Starts the utility through the menu command and waits until it runs, held.
    bool StartHeldUtility(const CAgentThread& agent)
    {
        m_utility.Hold();
        return PostMessageA(agent.Window(), WM_COMMAND, kUtilityCommand, 0) && m_utility.WaitEntered();
    }
    // Closes the agent as every end does, and waits until it waits for its utility.
    bool CloseWhileTheUtilityRuns(const CAgentThread& agent, const CLogCapture& log)
    {
        return PostMessageA(agent.Window(), WM_CLOSE, 0, 0) && WaitForLine(log, "CMainFrame::CheckUtyCall");
    }

    CUtilityHarness m_utility;
};

TEST_F(Shutdown, CloseWaitsForTheUtilityAnswersItAndLeavesTheSemaphoreFree)
{
    InstallUtility();
    CLogCapture log;
    // Another process's handle keeps the semaphore alive after the agent.
    CSemaphoreProbe other(kPrinter);
    {
        CAgentThread agent(*m_frame);
        m_utility.NotifyWindow(agent.Window());
        ASSERT_TRUE(StartHeldUtility(agent));
        ASSERT_TRUE(CloseWhileTheUtilityRuns(agent, log));
        m_utility.Release();
        ASSERT_TRUE(agent.HasEnded(kWaitMs));
    }
    m_frame.reset();
    EXPECT_EQ(std::string("2|") + kPrinter + "|||\nanswered\n", m_utility.Calls())
        << "the utility's message to the agent was answered during the wait";
    const std::string text = log.Text();
    size_t nExit = text.find("; Exit pfCleaning\r\n");
    ASSERT_NE(std::string::npos, nExit);
    EXPECT_LT(nExit, text.find("; CMainFrame::DestroyWindow\r\n")) << "torn down after the utility returned";

    // The next agent's first request finds the semaphore free.
    EXPECT_TRUE(other.IsFree());
    CUtyCall next;
    next.StartUtyCall(kPrinter, (BinFile("utydll.dll") + " /U1").c_str());
    ASSERT_TRUE(next.m_hThread != NULL);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(next.m_hThread, kWaitMs));
}

TEST_F(Shutdown, WhileWaitingNoCommandOrSecondCloseIsTakenOn)
{
    InstallUtility();
    CLogCapture log;
    CSemaphoreProbe other(kPrinter);
    {
        CAgentThread agent(*m_frame);
        ASSERT_TRUE(StartHeldUtility(agent));
        ASSERT_TRUE(CloseWhileTheUtilityRuns(agent, log));
        // Even with the semaphore free (given back early by someone) nothing new starts.
        ASSERT_TRUE(other.GiveBack());
        EXPECT_TRUE(agent.Send(WM_COMMAND, kUtilityCommand)) << "handled during the wait";
        EXPECT_TRUE(agent.Send(WM_CLOSE, 0)) << "handled during the wait";
        EXPECT_TRUE(other.Take()) << "a request took the semaphore";
        m_utility.Release();
        ASSERT_TRUE(agent.HasEnded(kWaitMs));
    }
    EXPECT_EQ(std::string("2|") + kPrinter + "|||\n", m_utility.Calls());
    EXPECT_EQ(1u, log.CountLines("CUtyCall::StartUtyCall"));
    EXPECT_EQ(1u, log.CountLines("WM_DESTROY"));
    EXPECT_EQ(1u, log.CountLines("CMainFrame::DestroyWindow"));
    EXPECT_TRUE(log.HasLine("MainFrameWndProc : closing, message ignored : 273"));
    EXPECT_TRUE(log.HasLine("MainFrameWndProc : closing, message ignored : 16"));
}

TEST_F(Shutdown, CloseDoesNotWaitForAHolderInAnotherProcess)
{
    InstallUtility();
    CLogCapture log;
    const std::string caller = "\"" + BinFile("utycaller.exe") + "\" \"" + kPrinter + "\" \"" +
                               BinFile("utydll.dll") + " /U1\"";
    m_utility.Hold();
    HANDLE hOther = StartProcess(caller);
    ASSERT_TRUE(hOther != NULL);
    ASSERT_TRUE(m_utility.WaitEntered());
    CSemaphoreProbe probe(kPrinter);
    CAgentThread agent(*m_frame);
    // The agent's own request is dropped: the other process holds the semaphore.
    ASSERT_TRUE(agent.Send(WM_COMMAND, kUtilityCommand));
    EXPECT_TRUE(log.HasLine("CUtyCall::StartUtyCall"));
    EXPECT_TRUE(m_frame->m_UtyCall.m_hThread == NULL);
    // Killed while holding it: nobody will give the semaphore back.
    TerminateProcess(hOther, 9);
    WaitForSingleObject(hOther, kWaitMs);
    CloseHandle(hOther);

    ASSERT_TRUE(PostMessageA(agent.Window(), WM_CLOSE, 0, 0));
    const bool fEnded = agent.HasEnded(kWaitMs);
    if (!fEnded)
        probe.GiveBack();  // lets a blocked agent go, so that the test can end
    EXPECT_TRUE(fEnded) << "the shutdown waited for a holder in another process";
    EXPECT_FALSE(probe.IsFree()) << "the killed holder's take is left as it was";
    EXPECT_TRUE(log.HasLine("Utility executing")) << "the last removal check is postponed, not run";
    EXPECT_EQ(std::string("1|") + kPrinter + "|||\n", m_utility.Calls());
}

} // namespace
