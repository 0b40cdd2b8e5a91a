// The fixture of the agent's end-to-end tests: the test's notification area,
// the test driver, the shared map, and printers removed again at the end.
#pragma once
#include "tests/agent/agentenv.h"
#include "tests/support/faketray.h"
#include "tests/support/mapreader.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace agenttest {

template <typename Base>
class AgentTestOf : public Base {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tray.IsReady()) << "the shell's icon calls do not reach the test's notification area";
        ASSERT_TRUE(m_driver.Ready());
    }
    void TearDown() override
    {
        for (const std::string& printer : m_printers) {
            testsupport::RemovePrinter(printer);
            ForgetPrinter(printer);
        }
    }

    // A printer of the test driver with no target, Run value or agent yet.
    std::string NewPrinter(const std::string& name)
    {
        ForgetPrinter(name);
        m_printers.push_back(name);
        EXPECT_TRUE(m_driver.AddPrinter(name)) << name;
        return name;
    }

    // The key's agent once its start-up has shown the icon: registered in the
    // map first, it has its settings and icon only some steps later.
    HWND WaitForRunningAgent(const std::string& key)
    {
        HWND hWnd = m_map.WaitForAgent(key);
        return hWnd != NULL && m_tray.WaitForCalls(NIM_ADD, testsupport::WindowValue(hWnd), 1) ? hWnd : NULL;
    }

    // Closes the agent as every end of a running agent does, and expects it gone cleanly.
    void CloseAgent(testsupport::CAgentProcess& agent, HWND hWnd, const std::string& key)
    {
        ASSERT_TRUE(PostMessageA(hWnd, WM_CLOSE, 0, 0));
        ASSERT_TRUE(agent.WaitEnd(kAgentEndMs)) << key;
        EXPECT_EQ(0u, agent.ExitCode()) << key;
        EXPECT_EQ(0, m_map.CountRecords(key)) << key;
        EXPECT_TRUE(m_tray.WaitForCalls(NIM_DELETE, testsupport::WindowValue(hWnd), 1)) << key;
    }

    testsupport::CFakeTray m_tray;
    CAgentTestDriver m_driver;
    testsupport::CMapHolder m_map;
    std::vector<std::string> m_printers;
};

typedef AgentTestOf<::testing::Test> AgentTest;

} // namespace agenttest
