/*
 * Installs and removes printer drivers and printers through the spooler API for tests.
 * InstallDriver writes the driver's files into a new temporary folder and has AddPrinterDriverExA
 * copy them from there into the driver directory; InstallPrinter adds a queue over an installed
 * driver. CScopedDriver ties these together: it installs at construction, records each printer it
 * adds, and on destruction deletes those printers before the driver, so no printer still uses the
 * driver when it is deleted.
 */
#include "tests/support/spooler.h"
#include "tests/support/files.h"
#include <winspool.h>

namespace testsupport {

namespace {

// A content starting "@bin:" names a built file to copy, e.g. "@bin:helper.dll" copies
// BinFile("helper.dll"); any other content is written as text.
bool PlaceFile(const std::string& dir, const std::string& name, const std::string& content)
{
    const std::string binPrefix = "@bin:";
    if (content.compare(0, binPrefix.size(), binPrefix) == 0)
        return CopyFileA(BinFile(content.substr(binPrefix.size())).c_str(), (dir + "\\" + name).c_str(), FALSE) != 0;
    return WriteTextFile(dir + "\\" + name, content);
}

} // namespace

std::string InstalledDriverDir()
{
    // The local environment's driver directory; installed files sit in its version-3 subdirectory
    // "\3".
    char szDir[MAX_PATH] = {0};
    DWORD cb = 0;
    // An empty string tells the caller the directory could not be found.
    if (!GetPrinterDriverDirectoryA(NULL, NULL, 1, reinterpret_cast<BYTE*>(szDir), sizeof(szDir), &cb))
        return std::string();
    return std::string(szDir) + "\\3";
}

bool InstallDriver(const DriverFiles& driver)
{
    CTempDir source;
    // The driver and config files only have to exist for the spooler to take them; their
    // placeholder text is not a real library.
    if (!PlaceFile(source.Path(), driver.driverFile, "MZ driver placeholder") ||
        !PlaceFile(source.Path(), driver.dataFile, driver.dataContent) ||
        !PlaceFile(source.Path(), driver.configFile, "MZ config placeholder"))
        return false;
    std::string dependent;  // a list of names, each ending in a zero byte, ended by another
    for (const auto& file : driver.extraFiles) {
        if (!PlaceFile(source.Path(), file.first, file.second))
            return false;
        // Dependent files are given by full path in the source folder, like the three main files.
        dependent += source.File(file.first);
        dependent += '\0';
    }
    // The extra zero ends the list; e.g. files a and b give "...\a\0...\b\0\0".
    dependent += '\0';
    std::string driverPath = source.File(driver.driverFile);
    std::string dataPath = source.File(driver.dataFile);
    std::string configPath = source.File(driver.configFile);
    DRIVER_INFO_3A info = {};
    // Windows 9x drivers carry version 0 and this system's own drivers version 3, matching the
    // "\3" directory.
    info.cVersion = driver.environment == k9xEnvironment ? 0 : 3;
    info.pName = const_cast<char*>(driver.name.c_str());
    // A null environment means the local one.
    info.pEnvironment = driver.environment.empty() ? NULL : const_cast<char*>(driver.environment.c_str());
    // &s[0] gives the writable char buffer the structure's fields take; the strings live until the
    // call returns.
    info.pDriverPath = &driverPath[0];
    info.pDataFile = &dataPath[0];
    info.pConfigFile = &configPath[0];
    // With no extra files the list is passed as null rather than as an empty list.
    info.pDependentFiles = driver.extraFiles.empty() ? NULL : &dependent[0];
    // APD_COPY_FROM_DIRECTORY takes the files from the folders named in the paths;
    // APD_COPY_ALL_FILES copies them ignoring time stamps, so a reinstall replaces earlier copies.
    return AddPrinterDriverExA(NULL, 3, reinterpret_cast<BYTE*>(&info),
                               APD_COPY_FROM_DIRECTORY | APD_COPY_ALL_FILES) != 0;
}

bool RemoveDriver(const std::string& name, const std::string& environment)
{
    char* pszEnvironment = environment.empty() ? NULL : const_cast<char*>(environment.c_str());
    return DeletePrinterDriverA(NULL, pszEnvironment, const_cast<char*>(name.c_str())) != 0;
}

bool InstallPrinter(const std::string& name, const std::string& driver, const std::string& port)
{
    // Removing first lets a printer of the same name from an earlier run be replaced; the result
    // is not checked.
    RemovePrinter(name);
    PRINTER_INFO_2A info = {};
    info.pPrinterName = const_cast<char*>(name.c_str());
    info.pPortName = const_cast<char*>(port.c_str());
    info.pDriverName = const_cast<char*>(driver.c_str());
    // The built-in print processor with its plain RAW datatype.
    info.pPrintProcessor = const_cast<char*>("winprint");
    info.pDatatype = const_cast<char*>("RAW");
    HANDLE hPrinter = AddPrinterA(NULL, 2, reinterpret_cast<BYTE*>(&info));
    if (hPrinter == NULL)
        return false;
    // Only success matters, so the handle AddPrinterA opens is closed at once.
    ClosePrinter(hPrinter);
    return true;
}

bool RemovePrinter(const std::string& name)
{
    HANDLE hPrinter = NULL;
    PRINTER_DEFAULTSA defaults = {NULL, NULL, PRINTER_ALL_ACCESS};
    if (!OpenPrinterA(const_cast<char*>(name.c_str()), &hPrinter, &defaults))
        return GetLastError() == ERROR_INVALID_PRINTER_NAME;
    BOOL fOk = DeletePrinter(hPrinter);
    ClosePrinter(hPrinter);
    return fOk != 0;
}

bool SetPrinterDword(const std::string& printer, const char* pszValueName, DWORD dwValue)
{
    HANDLE hPrinter = NULL;
    PRINTER_DEFAULTSA defaults = {NULL, NULL, PRINTER_ALL_ACCESS};
    if (!OpenPrinterA(const_cast<char*>(printer.c_str()), &hPrinter, &defaults))
        return false;
    // Stored as printer data under the given value name with type REG_DWORD.
    DWORD dwResult = SetPrinterDataA(hPrinter, const_cast<char*>(pszValueName), REG_DWORD,
                                     reinterpret_cast<BYTE*>(&dwValue), sizeof(dwValue));
    ClosePrinter(hPrinter);
    return dwResult == ERROR_SUCCESS;
}

// The install's outcome is kept so the destructor removes only a driver this object installed.
CScopedDriver::CScopedDriver(const DriverFiles& driver)
    : m_name(driver.name), m_environment(driver.environment), m_fInstalled(InstallDriver(driver))
{
}

CScopedDriver::~CScopedDriver()
{
    // Printers go first, since the driver is deleted only after no recorded printer uses it.
    for (const std::string& printer : m_printers)
        RemovePrinter(printer);
    if (m_fInstalled)
        RemoveDriver(m_name, m_environment);
}

bool CScopedDriver::InstallPrinter(const std::string& name, const std::string& port)
{
    // Only printers that were added are recorded for removal.
    if (!testsupport::InstallPrinter(name, m_name, port))
        return false;
    m_printers.push_back(name);
    return true;
}

std::string CScopedDriver::InstalledFile(const std::string& fileName) const
{
    // Built from InstalledDriverDir alone, so it names the file in the local environment's
    // version-3 directory.
    return InstalledDriverDir() + "\\" + fileName;
}

} // namespace testsupport
