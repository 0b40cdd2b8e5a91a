// What the agent's end-to-end tests set up around the built program: the test
// driver for both families of Windows with its extra menu items, and the agent
// processes themselves.
#pragma once
#include <windows.h>
#include <string>
#include <utility>
#include "tests/support/agentdriver.h"
#include "tests/support/agentprocess.h"

namespace agenttest {

const char kDriver[] = "TA Agent Driver";

// The extra items' conditions: the item id and the condition word of its line.
const std::pair<UINT, const char*> kConditionItems[] = {{921, "WIN9X"}, {922, "WINNT"}, {923, "WIN2KLATER"}};

// The test driver, for both families of Windows: the NT family reads
// "taagent.dat", the 9x family "taagent9x.dat". Both files hold the same
// values, among them the extra menu items: 920 for every system, whose command
// names the file that was read ("/file=nt" or "/file=9x"), and one item per
// system condition.
class CAgentTestDriver : public testsupport::CAgentDriver {
public:
    CAgentTestDriver();
};

// How long an agent may take to end once it has reason to.
const DWORD kAgentEndMs = 15000;

// Runs the agent to its end; false when it did not end within kAgentEndMs.
bool RunAgent(const std::string& arguments, DWORD* pdwExitCode, bool fAlt = false);

std::string PrinterSwitch(const std::string& printer);

// The target key path of a printer (or port); empty when there is none.
std::string TargetOf(const std::string& name, bool fByPort = false);
// Removes the name's target, Run value and map record left by a test.
void ForgetPrinter(const std::string& name, bool fByPort = false);


} // namespace agenttest
