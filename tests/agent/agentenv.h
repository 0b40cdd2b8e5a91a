// What the agent's end-to-end tests set up around the built program: a test
// driver with its installation folder (profile, resource, bitmap and printer
// DLLs) and auxiliary library, printers of that driver, a look into the shared
// map, and the agent processes themselves.
#pragma once
#include <windows.h>
#include <memory>
#include <string>
#include <vector>
#include "tests/support/agentprocess.h"
#include "tests/support/driverfixture.h"
#include "tests/support/files.h"
#include "tests/support/spooler.h"

namespace agenttest {

const char kDriver[] = "TA Agent Driver";
const char kDataStem[] = "taagent";
const char kAuxLibrary[] = "taagentaux.dll";

// The extra items' conditions: the item id and the condition word of its line.
const std::pair<UINT, const char*> kConditionItems[] = {{921, "WIN9X"}, {922, "WINNT"}, {923, "WIN2KLATER"}};

// The driver, installed with its files for the life of the object, for both
// families of Windows: the NT family's data file names the installation data
// "taagent.dat" in its fixed section, the 9x family's names "taagent9x.dat"
// under key "52". Both files hold the same values, among them the extra menu
// items: 920 for every system, whose command names the file that was read
// ("/file=nt" or "/file=9x"), and one item per system condition.
class CAgentDriver {
public:
    CAgentDriver();
    bool Ready() const { return m_fReady; }
    bool AddPrinter(const std::string& name, const std::string& port = "FILE:");
    const std::string& InstallDir() const { return m_install.Path(); }

private:
    testsupport::CTempDir m_install;
    std::unique_ptr<testsupport::CScopedDriver> m_driver;
    std::unique_ptr<testsupport::CScopedDriver> m_driver9x;
    bool m_fReady;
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
