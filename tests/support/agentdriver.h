// The test driver that agent-level tests run the built agent against: an
// installation folder (profile, resource, bitmap and printer DLLs, and on
// request a stand-in status-monitor program), the driver with its auxiliary
// library for one or both families of Windows, printers of that driver, and
// the start-up registration a logon start leaves for a printer (Run value,
// parameter file, target key).
#pragma once
#include "tests/support/driverfixture.h"
#include "tests/support/files.h"
#include "tests/support/spooler.h"
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

const char kAgentModel[] = "MODEL1";

struct AgentDriverOptions {
    // The folder holds monitor.exe, which the installation data names as the
    // status-monitor program.
    bool fMonitor = false;
    // A driver for the 9x family too, which reads <stem>9x.dat.
    bool fBothFamilies = false;
    // Lines appended to the installation data of the NT family and of the 9x family.
    std::string extraLines;
    std::string extraLines9x;
};

// One printer's registration as a logon start leaves it.
struct Registration {
    bool fRunValue = false;
    bool fParamFile = false;
    bool fTarget = false;
    bool All() const { return fRunValue && fParamFile && fTarget; }
    bool None() const { return !fRunValue && !fParamFile && !fTarget; }
};

class CAgentDriver {
public:
    // stem: distinct per driver (the files of all drivers share one directory);
    // the auxiliary library is <stem>aux.dll.
    CAgentDriver(const std::string& driverName, const std::string& stem,
                 const AgentDriverOptions& options = AgentDriverOptions());
    ~CAgentDriver();
    CAgentDriver(const CAgentDriver&) = delete;
    CAgentDriver& operator=(const CAgentDriver&) = delete;

    bool Ready() const { return m_fReady; }
    const std::string& Name() const { return m_name; }
    const std::string& InstallDir() const { return m_install.Path(); }
    std::string InstallFile(const std::string& name) const { return m_install.File(name); }
    std::string AuxLibrary() const { return m_stem + "aux.dll"; }
    // The NT family's installed installation-data file and the driver's profile.
    std::string InstallDataPath() const;
    std::string ProfilePath() const { return m_install.File("taprofile.ini"); }
    // Puts the standard installation data, profile and DLLs back.
    bool Restore();

    bool AddPrinter(const std::string& printer, const std::string& port = "FILE:");
    // Deletes the printer from the spooler; its registration stays for the agent to clean.
    bool DeletePrinter(const std::string& printer);

    // Writes the Run value, its parameter file and the target key of the printer.
    bool Register(const std::string& printer);
    Registration RegistrationOf(const std::string& printer) const;
    // Removes what Register writes; the driver's printers are unregistered at its end.
    void Unregister(const std::string& printer);
    // Deletes the printer's target key, as before its agent's first start.
    void ForgetTarget(const std::string& printer);
    // The command line of the printer's Run value.
    std::string RunCommandLine(const std::string& printer, bool fAlt = false) const;
    std::string ParamFile(const std::string& printer) const;

private:
    bool PlaceInstallFolder();
    std::string InstallData(const std::string& extraLines) const;

    std::string m_name;
    std::string m_stem;
    AgentDriverOptions m_options;
    CTempDir m_install;
    std::unique_ptr<CScopedDriver> m_driver;
    std::unique_ptr<CScopedDriver> m_driver9x;
    std::vector<std::string> m_printers;
    bool m_fReady = false;
};

} // namespace testsupport
