// Targets created with the printer DLL's defaults, and the agent's
// open-or-create call.
#include "settings/targets.h"
#include "tests/support/driverfixture.h"
#include "tests/support/files.h"
#include "tests/settings/targetfixture.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>

using namespace testsupport;

namespace {

const char kDriver[] = "TA Targets Defaults Driver";
const char kPrinter[] = "TA Targets Defaults Printer";

// A driver whose installation folder holds the printer DLL and a profile
// file with one model section per outcome.
class TargetDefaults : public TargetKeys {
protected:
    // The profile gives TGTMODEL the printer DLL, NOEXPORT a DLL that the tests expect to lack the
    // entry, and NODLL a file that does not exist; a model with no section at all is used as a
    // fourth case.
    void SetUp() override
    {
        TargetKeys::SetUp();
        ASSERT_TRUE(CopyFileA(BinFile("prndll.dll").c_str(), m_install.File("prndll.dll").c_str(), FALSE));
        ASSERT_TRUE(CopyFileA(BinFile("utydll.dll").c_str(), m_install.File("utydll.dll").c_str(), FALSE));
        std::string profile = m_install.File("tgtprofile.ini");
        ASSERT_TRUE(WriteTextFile(profile, "[TGTMODEL]\r\nPrnDll=prndll.dll\r\n"
                                           "[NOEXPORT]\r\nPrnDll=utydll.dll\r\n"
                                           "[NODLL]\r\nPrnDll=missing.dll\r\n"));
        std::string data = InstallDataText(kDriver, {{"ModelID", Quoted("TGTMODEL")},
                                                     {"InstallPath", Quoted(m_install.Path())},
                                                     {"Profile", Quoted(profile)}});
        m_driver.reset(new CScopedDriver(DriverWithInstallData(kDriver, "tatgtdef", data)));
        ASSERT_TRUE(m_driver->Installed());
        ASSERT_TRUE(m_driver->InstallPrinter(kPrinter, "FILE:"));
        // The printer DLL writes one line per call to this file, which Calls reads back.
        SetEnvironmentVariableA("PRNDLL_RECORD", m_record.File("calls.txt").c_str());
    }
    // Both variables are cleared so that later tests do not inherit a record file or a forced
    // result. The driver goes before the base teardown.
    void TearDown() override
    {
        SetEnvironmentVariableA("PRNDLL_RECORD", NULL);
        SetEnvironmentVariableA("PRNDLL_RESULT", NULL);
        m_driver.reset();
        TargetKeys::TearDown();
    }
    // Gives "" when the file was never written, that is, when the printer DLL was not called.
    std::string Calls() const
    {
        std::string text;
        ReadTextFile(m_record.File("calls.txt"), &text);
        return text;
    }

    CTempDir m_install;
    CTempDir m_record;
    std::unique_ptr<CScopedDriver> m_driver;
};

TEST_F(TargetDefaults, NewTargetGetsThePrinterDllsDefaultsOnce)
{
    // The value 7 shows which outputs the call writes and which it leaves alone.
    int fNetwork = 7;
    int fCreated = 7;
    char szPath[MAX_PATH] = {0};
    ASSERT_EQ(TARGET_DEFAULTS_SET,
              OpenOrCreateTarget(kPrinter, "FILE:", "TGTMODEL", &fNetwork, szPath, MAX_PATH, &fCreated));
    EXPECT_EQ(0, fNetwork);
    EXPECT_EQ(1, fCreated);
    EXPECT_EQ(TargetPath(0), szPath);
    // The printer DLL got printer, driver, port and model, followed by three null fields.
    EXPECT_EQ(std::string(kPrinter) + "|" + kDriver + "|FILE:|TGTMODEL|null|null|null\n", Calls());
    EXPECT_EQ(kPrinter, String(szPath, "Name"));
    EXPECT_EQ(0u, Dword(szPath, "Setting"));
    EXPECT_EQ(10u, Dword(szPath, "Timer"));
    EXPECT_EQ(2u, Dword(szPath, "TrayIconSelected"));
    EXPECT_EQ(1u, Dword(szPath, "TrayIconEnable"));

    // Found the next time: nothing is created or called, the flag is left alone.
    fCreated = 7;
    char szAgain[MAX_PATH] = {0};
    ASSERT_EQ(TARGET_DEFAULTS_SET,
              OpenOrCreateTarget(kPrinter, "FILE:", "TGTMODEL", &fNetwork, szAgain, MAX_PATH, &fCreated));
    EXPECT_STREQ(szPath, szAgain);
    EXPECT_EQ(7, fCreated);
    EXPECT_FALSE(Exists(TargetPath(1)));
    EXPECT_EQ(std::string(kPrinter) + "|" + kDriver + "|FILE:|TGTMODEL|null|null|null\n", Calls());
}

// Whatever the DLL returns or however it fails, the target is kept and named. fCreated becomes 1
// only when the defaults were set; here it stays 0.
TEST_F(TargetDefaults, TargetStaysWhateverThePrinterDllSays)
{
    struct {
        const char* pszModel;
        const char* pszDllResult;
        int nExpected;
    } const cases[] = {{"TGTMODEL", "3", 3},
                     {"NOEXPORT", NULL, TARGET_DEFAULTS_NO_ENTRY},
                     {"NODLL", NULL, TARGET_DEFAULTS_NO_DLL},
                     {"NOSECTION", NULL, TARGET_DEFAULTS_NO_DLL}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszModel);
        // Each case starts with no target, so each creates index 0 anew.
        RemoveBases();
        // A NULL value removes the variable, so only the first case forces the DLL's result, which
        // is passed through as 3.
        SetEnvironmentVariableA("PRNDLL_RESULT", c.pszDllResult);
        int fNetwork = 7;
        int fCreated = 7;
        char szPath[MAX_PATH] = {0};
        EXPECT_EQ(c.nExpected, OpenOrCreateTarget(kPrinter, "FILE:", c.pszModel, &fNetwork, szPath, MAX_PATH,
                                                  &fCreated));
        EXPECT_EQ(0, fCreated);
        EXPECT_EQ(TargetPath(0), szPath);
        EXPECT_EQ(kPrinter, String(TargetPath(0), "Name"));
    }
}

// An empty printer name with a port gives a network target under the network path, named by the
// port. No DLL is called, and the result is NO_DLL with fCreated 0.
TEST_F(TargetDefaults, NetworkTargetHasNoPrinterDll)
{
    int fNetwork = 7;
    int fCreated = 7;
    char szPath[MAX_PATH] = {0};
    EXPECT_EQ(TARGET_DEFAULTS_NO_DLL,
              OpenOrCreateTarget("", "USB009", "TGTMODEL", &fNetwork, szPath, MAX_PATH, &fCreated));
    EXPECT_EQ(1, fNetwork);
    EXPECT_EQ(0, fCreated);
    std::string path = TargetPath(0, true);
    EXPECT_EQ(path, szPath);
    EXPECT_EQ("USB009", String(path, "Name"));
    EXPECT_EQ(0u, Dword(path, "Setting"));
    EXPECT_EQ(10u, Dword(path, "Timer"));
    EXPECT_EQ("", Calls());

    // A NULL printer and the port in lower case find the same target, so the port match ignores
    // case. A NULL created pointer is accepted.
    EXPECT_EQ(TARGET_DEFAULTS_SET, OpenOrCreateTarget(NULL, "usb009", "TGTMODEL", &fNetwork, szPath, MAX_PATH, NULL));
    EXPECT_EQ(path, szPath);
}

// A target naming a printer that no longer exists sits at index 0. The new target takes index 0
// after the sweep, and no index 1 appears.
TEST_F(TargetDefaults, StaleTargetsAreSweptBeforeANewOneIsMade)
{
    CreateBases();
    PutTarget(0, "TA Targets Defaults Gone Printer");
    char szPath[MAX_PATH] = {0};
    ASSERT_EQ(TARGET_DEFAULTS_SET, CreateTargetWithDefaults(kPrinter, "FILE:", "TGTMODEL", 0, szPath, MAX_PATH));
    EXPECT_EQ(TargetPath(0), szPath);
    EXPECT_EQ(kPrinter, String(szPath, "Name"));
    EXPECT_FALSE(Exists(TargetPath(1)));
}

} // namespace
