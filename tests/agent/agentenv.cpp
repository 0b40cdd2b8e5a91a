// The end-to-end tests' surroundings: driver and processes.
#include "tests/agent/agentenv.h"
#include "settings/targets.h"
#include "tests/support/registry.h"

using namespace testsupport;

namespace agenttest {

namespace {

// The extra menu items of one family's installation data; item 920 names the file (nt or 9x).
std::string MenuLines(const std::string& file)
{
    // Every item runs the fake program; only the switch after it differs, so a test can tell from
    // the recorded command line which line the agent used.
    const std::string program = BinFile("fakeprog.exe");
    std::string text =
        std::string("REGPATH=M1,\"HKEY_LOCAL_MACHINE\\Software\\NOVRA\\KIV3\\Driver\\") + kDriver + "\\Menu\"\r\n";
    text += "REGENTER=M1,\"920\",\"" + program + " /file=" + file + "\"\r\n";
    // One line per condition item, with the condition word as its last field; {921, "WIN9X"} gives
    // REGENTER=M1,"921","<program> /WIN9X",WIN9X.
    for (const auto& item : kConditionItems) {
        text += "REGENTER=M1,\"" + std::to_string(item.first) + "\",\"" + program + " /" + item.second + "\"," +
                item.second + "\r\n";
    }
    return text;
}

// Both families get the same lines except for item 920's /file= switch, which shows which
// installation data the agent read.
AgentDriverOptions TestDriverOptions()
{
    AgentDriverOptions options;
    options.fBothFamilies = true;
    options.extraLines = MenuLines("nt");
    options.extraLines9x = MenuLines("9x");
    return options;
}

} // namespace

CAgentTestDriver::CAgentTestDriver() : CAgentDriver(kDriver, "taagent", TestDriverOptions()) {}

bool RunAgent(const std::string& arguments, DWORD* pdwExitCode, bool fAlt)
{
    CAgentProcess agent(AgentCommand(arguments, fAlt));
    // The exit code is read even when the wait ran out, so callers must check the result before
    // trusting the code.
    bool fEnded = agent.WaitEnd(kAgentEndMs);
    *pdwExitCode = agent.ExitCode();
    return fEnded;
}

std::string PrinterSwitch(const std::string& printer)
{
    return "/P\"" + printer + "\"";
}

std::string TargetOf(const std::string& name, bool fByPort)
{
    char szPath[MAX_PATH] = "";
    // FindTarget reports success with 0; any other result gives the empty string, which callers
    // take as no target.
    return FindTarget(name.c_str(), fByPort, szPath, MAX_PATH) == 0 ? std::string(szPath) : std::string();
}

void ForgetPrinter(const std::string& name, bool fByPort)
{
    // Deletes targets until none is found; a failed delete ends the loop, since the same target
    // would otherwise be found again forever.
    for (std::string target = TargetOf(name, fByPort); !target.empty(); target = TargetOf(name, fByPort)) {
        if (DeleteKeyTree(target.c_str()) != 0)
            break;
    }
    RegDeleteValueAt(HKEY_CURRENT_USER, kRunKey, name.c_str());
}

} // namespace agenttest
