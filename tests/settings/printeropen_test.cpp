// Opening printers by name (with the wide fallback), what a failed open says
// about the printer, and the printer-side monitoring switch "KIVSetting".
#include "settings/driversettings.h"
#include "settings/printeropen.h"
#include "tests/support/failingspooler.h"
#include "tests/support/process.h"
#include "tests/support/spooler.h"
#include <gtest/gtest.h>
#include <string>

using namespace testsupport;

namespace {

// PlainDriver: Describes a driver whose only data file is an INI with one empty section. This is
// enough for CScopedDriver to install it and put printers on it.
DriverFiles PlainDriver(const std::string& name)
{
    DriverFiles driver;
    driver.name = name;
    driver.dataFile = "taopen.ini";
    driver.dataContent = "[none]\r\n";
    return driver;
}

// The cases run in order on one printer. The first reads before any value is stored, and only a
// stored 1 turns the setting on.
TEST(KivSetting, AnswersFromPrinterDataAndPresence)
{
    CScopedDriver driver(PlainDriver("TA Settings Kiv Driver"));
    ASSERT_TRUE(driver.Installed());
    ASSERT_TRUE(driver.InstallPrinter("TA Kiv Printer"));
    const struct {
        const char* pszCase;
        bool fSetValue;
        DWORD dwValue;
        int nExpected;
    } cases[] = {
        {"value missing", false, 0, 0},
        {"value 1", true, 1, 1},
        {"value 2", true, 2, 0},
        {"value 0", true, 0, 0},
    };
    for (const auto& c : cases) {
        if (c.fSetValue) {
            ASSERT_TRUE(SetPrinterDword("TA Kiv Printer", "KIVSetting", c.dwValue));
        }
        EXPECT_EQ(c.nExpected, IsKivSettingOn("TA Kiv Printer")) << c.pszCase;
    }
    EXPECT_EQ(PRINTER_PRESENT, QueryPrinterPresence("TA Kiv Printer"));

    ASSERT_TRUE(RemovePrinter("TA Kiv Printer"));
    // Once the printer is removed, IsKivSettingOn answers 1, the same answer that
    // ERROR_INVALID_PRINTER_NAME gets in the next test. An empty or null name gets 0.
    EXPECT_EQ(1, IsKivSettingOn("TA Kiv Printer")) << "a deleted printer";
    EXPECT_EQ(PRINTER_GONE, QueryPrinterPresence("TA Kiv Printer"));
    EXPECT_EQ(0, IsKivSettingOn("")) << "no printer name";
    EXPECT_EQ(0, IsKivSettingOn(NULL));
}

// With each open failing with dwError, only ERROR_INVALID_PRINTER_NAME gives PRINTER_GONE and a
// setting of 1. Every other listed error gives PRINTER_UNKNOWN and 0.
TEST(KivSetting, OnlyAMissingPrinterCountsAsGone)
{
    const struct {
        DWORD dwError;
        int nKiv;
        PrinterPresence presence;
    } cases[] = {
        {ERROR_INVALID_PRINTER_NAME, 1, PRINTER_GONE},
        {RPC_S_SERVER_UNAVAILABLE, 0, PRINTER_UNKNOWN},  // spooler not started or restarting
        {RPC_S_CALL_FAILED, 0, PRINTER_UNKNOWN},
        {ERROR_ACCESS_DENIED, 0, PRINTER_UNKNOWN},
        {ERROR_NOT_ENOUGH_MEMORY, 0, PRINTER_UNKNOWN},
    };
    for (const auto& c : cases) {
        // The failing spooler lives for one loop pass, so each case starts from its own setup.
        CFailingSpooler spooler(c.dwError);
        EXPECT_EQ(c.nKiv, IsKivSettingOn("TA Any Printer")) << c.dwError;
        EXPECT_EQ(c.presence, QueryPrinterPresence("TA Any Printer")) << c.dwError;
    }
}

TEST(KivSetting, WideCallDecidesWhenBothOpensFail)
{
    // The 8-bit call says "no such printer", the wide retry cannot reach the spooler:
    // nothing can be told, so nothing may be removed.
    CFailingSpooler spooler(ERROR_INVALID_PRINTER_NAME, RPC_S_SERVER_UNAVAILABLE, false);
    // The answer is 0, not the 1 that a missing printer gets, because the wide call's error
    // decides.
    EXPECT_EQ(0, IsKivSettingOn("TA Any Printer"));
    HANDLE hPrinter = NULL;
    EXPECT_FALSE(QZ_OpenPrinter("TA Any Printer", &hPrinter, NULL));
    // After both opens fail, the wide call's error is left as the last error for callers to
    // examine.
    EXPECT_EQ(static_cast<DWORD>(RPC_S_SERVER_UNAVAILABLE), GetLastError());
}

TEST(PrinterOpen, RetriesWithWideNameOnNtFamily)
{
    const std::string name = "TA Dr\xfc" "cker Wide";  // u-umlaut in code page 1252
    CScopedDriver driver(PlainDriver("TA Settings Wide Driver"));
    ASSERT_TRUE(driver.Installed());
    ASSERT_TRUE(driver.InstallPrinter(name));
    CFailingSpooler spooler(ERROR_INVALID_PRINTER_NAME, ERROR_INVALID_PRINTER_NAME, true);

    HANDLE hPrinter = NULL;
    ASSERT_TRUE(QZ_OpenPrinter(name.c_str(), &hPrinter, NULL));
    ASSERT_NE(static_cast<HANDLE>(NULL), hPrinter);
    ClosePrinter(hPrinter);
    // The wide retry received the name converted to UTF-16, with the code page 1252 byte turned
    // into U+00FC.
    EXPECT_EQ(L"TA Dr\u00fc" L"cker Wide", spooler.Opens().wideName);
    // Without caller defaults, the wide retry passes no defaults either.
    EXPECT_FALSE(spooler.Opens().fWideDefaults);

    char szType[] = "RAW";
    PRINTER_DEFAULTSA defaults = {szType, NULL, PRINTER_ACCESS_USE};
    hPrinter = NULL;
    ASSERT_TRUE(QZ_OpenPrinter(name.c_str(), &hPrinter, &defaults));
    ClosePrinter(hPrinter);
    ASSERT_TRUE(spooler.Opens().fWideDefaults);
    // Given defaults reach the wide call without their datatype, although "RAW" was passed, and
    // without a devmode. Only the access mask carries over.
    EXPECT_EQ(NULL, spooler.Opens().wideDefaults.pDatatype);
    EXPECT_EQ(NULL, spooler.Opens().wideDefaults.pDevMode);
    EXPECT_EQ(static_cast<ACCESS_MASK>(PRINTER_ACCESS_USE), spooler.Opens().wideDefaults.DesiredAccess);
}

TEST(PrinterOpen, KeepsFirstAnswerWhenNoWideRetryIsMade)
{
    CFailingSpooler spooler(RPC_S_SERVER_UNAVAILABLE, ERROR_INVALID_PRINTER_NAME, false);
    HANDLE hPrinter = NULL;
    // For an empty name no wide call is made, so nCallsW stays 0 and the 8-bit call's error is
    // kept.
    EXPECT_FALSE(QZ_OpenPrinter("", &hPrinter, NULL)) << "an empty name converts to nothing";
    EXPECT_EQ(static_cast<DWORD>(RPC_S_SERVER_UNAVAILABLE), GetLastError());
    EXPECT_EQ(0, spooler.Opens().nCallsW);
    // QueryPrinterPresence answers an empty or null name without opening anything, so nCallsA is
    // still the 1 from QZ_OpenPrinter above.
    EXPECT_EQ(PRINTER_GONE, QueryPrinterPresence("")) << "an empty name names no printer";
    EXPECT_EQ(PRINTER_GONE, QueryPrinterPresence(NULL));
    EXPECT_EQ(1, spooler.Opens().nCallsA) << "the spooler is not asked about an empty name";
}

TEST(PrinterOpen, NoWideRetryOnWindows9x)
{
    // When the reported version is Windows 98, QZ_OpenPrinter makes no wide call, so the 8-bit
    // call's error is the result.
    AS_WINDOWS_VERSION("win98");
    CFailingSpooler spooler(RPC_S_SERVER_UNAVAILABLE, ERROR_INVALID_PRINTER_NAME, true);
    HANDLE hPrinter = NULL;
    EXPECT_FALSE(QZ_OpenPrinter("TA Any Printer", &hPrinter, NULL));
    EXPECT_EQ(static_cast<DWORD>(RPC_S_SERVER_UNAVAILABLE), GetLastError());
    EXPECT_EQ(0, spooler.Opens().nCallsW);
}

} // namespace
