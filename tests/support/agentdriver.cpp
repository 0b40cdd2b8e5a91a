// The agent-level test driver (see agentdriver.h).
#include "tests/support/agentdriver.h"
#include "settings/targets.h"
#include "tests/support/agentprocess.h"
#include "tests/support/registry.h"
#include <ctype.h>

namespace testsupport {

namespace {

// Each byte that is not a letter or digit becomes an underscore, so "Office A/4" gives
// "Office_A_4". The unsigned char cast keeps isalnum defined for bytes above 127.
std::string SafeFileName(const std::string& text)
{
    std::string name;
    for (char c : text)
        name += isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

} // namespace

CAgentDriver::CAgentDriver(const std::string& driverName, const std::string& stem, const AgentDriverOptions& options)
    : m_name(driverName), m_stem(stem), m_options(options)
{
    // When the folder cannot be filled, no driver is created and m_fReady stays false, so every
    // later AddPrinter returns false.
    if (!PlaceInstallFolder())
        return;
    // installData9x starts empty, and AgentDriverFiles then points the 9x key "52" at the NT
    // family's data file.
    AgentDriverData data = {m_name, m_stem, InstallData(m_options.extraLines), std::string(), AuxLibrary()};
    if (m_options.fBothFamilies)
        data.installData9x = InstallData(m_options.extraLines9x);
    DriverFiles files = AgentDriverFiles(data);
    m_driver.reset(new CScopedDriver(files));
    m_fReady = m_driver->Installed();
    if (!m_options.fBothFamilies)
        return;
    // The 9x driver reuses the same files, including the 9x data file added above, and is
    // installed only for the 9x environment; Ready needs both installs.
    files.environment = k9xEnvironment;
    m_driver9x.reset(new CScopedDriver(files));
    m_fReady = m_fReady && m_driver9x->Installed();
}

CAgentDriver::~CAgentDriver()
{
    for (const std::string& printer : m_printers)
        Unregister(printer);
}

bool CAgentDriver::PlaceInstallFolder()
{
    // Each copy passes FALSE for fail-if-exists, so it overwrites. That lets Restore put back
    // files a test changed. monitor.exe is copied only when fMonitor is set.
    return !PlaceProfileFixture(m_install.Path()).empty() &&
           CopyFileA(BinFile("prndll.dll").c_str(), m_install.File("taprn.dll").c_str(), FALSE) &&
           (!m_options.fMonitor ||
            CopyFileA(BinFile("cmdline_reader.exe").c_str(), m_install.File("monitor.exe").c_str(), FALSE));
}

std::string CAgentDriver::InstallData(const std::string& extraLines) const
{
    InstDataValues values = {{"ModelID", Quoted(kAgentModel)},
                             {"InstallPath", Quoted(m_install.Path())},
                             {"Profile", Quoted(ProfilePath())}};
    if (m_options.fMonitor)
        values.push_back({"Q_SRUN", Quoted(m_install.File("monitor.exe"))});
    // extraLines goes after the generated REGENTER lines, so it ends up at the end of the
    // [Install] section.
    return InstallDataText(m_name, values) + extraLines;
}

std::string CAgentDriver::InstallDataPath() const
{
    // Empty when the NT driver was never created because the folder could not be placed.
    return m_driver ? m_driver->InstalledFile(m_stem + ".dat") : std::string();
}

bool CAgentDriver::Restore()
{
    // Only the NT family's data file is rewritten; the 9x file keeps whatever a test left in it.
    return PlaceInstallFolder() && WriteTextFile(InstallDataPath(), InstallData(m_options.extraLines));
}

bool CAgentDriver::AddPrinter(const std::string& printer, const std::string& port)
{
    // The name is recorded before the install is tried, so the destructor unregisters it even when
    // the install failed.
    m_printers.push_back(printer);
    return m_fReady && m_driver->InstallPrinter(printer, port);
}

bool CAgentDriver::DeletePrinter(const std::string& printer)
{
    // The name stays in m_printers, so the destructor still clears the registration the agent may
    // leave.
    return RemovePrinter(printer);
}

std::string CAgentDriver::ParamFile(const std::string& printer) const
{
    // For stem "ta1" and printer "A B", this gives TempFolder() + "ra_ta1_A_B.prm".
    return TempFolder() + "ra_" + m_stem + "_" + SafeFileName(printer) + ".prm";
}

std::string CAgentDriver::RunCommandLine(const std::string& printer, bool fAlt) const
{
    return "\"" + AgentExe(fAlt) + "\" /EF \"HKCU\" /F \"" + ParamFile(printer) + "\"";
}

bool CAgentDriver::Register(const std::string& printer)
{
    int fNetwork = 0;
    char szTarget[MAX_PATH] = {0};
    // The steps are chained with &&, so the first failure skips the rest. OpenOrCreateTarget
    // counts as successful only when it returns 0, and TrayIconEnable is written under the key
    // path it fills in.
    return WriteTextFile(ParamFile(printer), "/P \"" + printer + "\"\r\n") &&
           RegSetString(HKEY_CURRENT_USER, kRunKey, printer.c_str(), RunCommandLine(printer)) &&
           OpenOrCreateTarget(printer.c_str(), "", kAgentModel, &fNetwork, szTarget, MAX_PATH, NULL) == 0 &&
           RegSetDword(HKEY_CURRENT_USER, szTarget, "TrayIconEnable", 1);
}

Registration CAgentDriver::RegistrationOf(const std::string& printer) const
{
    Registration registration;
    std::string value;
    // The Run value counts only when it equals the primary agent's command line (fAlt false), so a
    // value that starts the alternative agent reads as absent.
    registration.fRunValue = RegReadString(HKEY_CURRENT_USER, kRunKey, printer.c_str(), &value) &&
                             value == RunCommandLine(printer);
    registration.fParamFile = PathExists(ParamFile(printer));
    char szTarget[MAX_PATH] = {0};
    registration.fTarget = FindTarget(printer.c_str(), 0, szTarget, MAX_PATH) == 0;
    return registration;
}

void CAgentDriver::Unregister(const std::string& printer)
{
    RegDeleteValueAt(HKEY_CURRENT_USER, kRunKey, printer.c_str());
    // Each removal ignores failure, so a piece that is already gone does not stop the others.
    DeleteFileA(ParamFile(printer).c_str());
    ForgetTarget(printer);
}

void CAgentDriver::ForgetTarget(const std::string& printer)
{
    char szTarget[MAX_PATH] = {0};
    // Deletes target keys until FindTarget finds none. It stops when a deletion fails instead of
    // retrying the same key forever.
    while (FindTarget(printer.c_str(), 0, szTarget, MAX_PATH) == 0 && DeleteKeyTree(szTarget) == 0) {
    }
}

} // namespace testsupport
