// The end-to-end tests' surroundings: driver, map, processes.
#include "tests/agent/agentenv.h"
#include "settings/targets.h"
#include "tests/support/registry.h"

using namespace testsupport;

namespace agenttest {

namespace {

// The installation data that names itself (nt or 9x) in the command of item 920.
std::string AgentInstallData(const std::string& installDir, const std::string& profile, const std::string& file)
{
    std::string text = InstallDataText(
        kDriver, {{"ModelID", Quoted("MODEL1")}, {"InstallPath", Quoted(installDir)}, {"Profile", Quoted(profile)}});
    const std::string program = BinFile("fakeprog.exe");
    text += std::string("REGPATH=M1,\"HKEY_LOCAL_MACHINE\\Software\\NOVRA\\KIV3\\Driver\\") + kDriver + "\\Menu\"\r\n";
    text += "REGENTER=M1,\"920\",\"" + program + " /file=" + file + "\"\r\n";
    for (const auto& item : kConditionItems) {
        text += "REGENTER=M1,\"" + std::to_string(item.first) + "\",\"" + program + " /" + item.second + "\"," +
                item.second + "\r\n";
    }
    return text;
}

} // namespace

CAgentDriver::CAgentDriver() : m_fReady(false)
{
    const std::string profile = PlaceProfileFixture(m_install.Path());
    if (profile.empty() || !CopyFileA(BinFile("prndll.dll").c_str(), m_install.File("taprn.dll").c_str(), FALSE))
        return;
    DriverFiles files;
    files.name = kDriver;
    files.dataFile = std::string(kDataStem) + ".ini";
    // The driver names its own auxiliary library, which the agent needs on the NT family.
    files.dataContent = std::string("[User Mode Printer Driver Information]\r\nSADatI=taagent.dat\r\nQZAUDF01=") +
                        kAuxLibrary + "\r\n[" + kDriver + "]\r\n52=taagent9x.dat,1\r\n";
    files.extraFiles = {{"taagent.dat", AgentInstallData(m_install.Path(), profile, "nt")},
                        {"taagent9x.dat", AgentInstallData(m_install.Path(), profile, "9x")},
                        {kAuxLibrary, "@bin:auxlib.dll"}};
    m_driver.reset(new CScopedDriver(files));
    files.environment = k9xEnvironment;
    m_driver9x.reset(new CScopedDriver(files));
    m_fReady = m_driver->Installed() && m_driver9x->Installed();
}

bool CAgentDriver::AddPrinter(const std::string& name, const std::string& port)
{
    return m_fReady && m_driver->InstallPrinter(name, port);
}

bool RunAgent(const std::string& arguments, DWORD* pdwExitCode, bool fAlt)
{
    CAgentProcess agent(AgentCommand(arguments, fAlt));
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
    return FindTarget(name.c_str(), fByPort, szPath, MAX_PATH) == 0 ? std::string(szPath) : std::string();
}

void ForgetPrinter(const std::string& name, bool fByPort)
{
    for (std::string target = TargetOf(name, fByPort); !target.empty(); target = TargetOf(name, fByPort)) {
        if (DeleteKeyTree(target.c_str()) != 0)
            break;
    }
    RegDeleteValueAt(HKEY_CURRENT_USER, kRunKey, name.c_str());
}

} // namespace agenttest
