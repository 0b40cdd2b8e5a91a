// The printer the start-up benchmark runs the agent for: a driver installed
// into Wine's spooler with installation data of a chosen length (20 extra menu
// items, a separator list, the ink-order program, and filler key paths and
// values ahead of them), the auxiliary library, and an installation folder
// with the profile file, the printer DLL and the matching resource DLL.
#pragma once
#include "tests/support/files.h"
#include "tests/support/spooler.h"
#include <memory>
#include <string>

// The extra menu items: commands 920 up to this one, each with a value and a text.
const int kBenchLastItem = 939;

// Installation data of about nLines lines (never fewer than the values the agent needs).
std::string BenchInstallData(const std::string& driverName, const std::string& installDir, int nLines);
// The fewest lines whose installation data holds at least nBytes bytes.
int LinesForBytes(int nBytes);

class CBenchPrinter {
public:
    explicit CBenchPrinter(int nLines);
    ~CBenchPrinter();
    CBenchPrinter(const CBenchPrinter&) = delete;
    CBenchPrinter& operator=(const CBenchPrinter&) = delete;

    // False with a reason when the driver, the printer or a file could not be placed.
    bool Ready(std::string* pError) const;
    const std::string& PrinterName() const { return m_printer; }
    const std::string& DriverName() const { return m_driver; }
    // Key path of the driver's menu key, below which the extra items' values stand.
    std::string MenuKey() const;
    // Lines and bytes of the installation-data file as written.
    int Lines() const { return m_nLines; }
    int Bytes() const { return m_nBytes; }

private:
    std::string m_driver;
    std::string m_printer;
    std::string m_error;
    int m_nRequested;
    int m_nLines;
    int m_nBytes;
    testsupport::CTempDir m_install;
    std::unique_ptr<testsupport::CScopedDriver> m_scoped;
};
