// Value lookup through the spooler: printers and drivers installed in Wine's
// spooler, each with a data file that names its install-data file.
#include "installdata/instdatalookup.h"
#include "tests/installdata/instdata_driver.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/spooler.h"
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>

using instdatatest::CInstDataDriver;

namespace {

// These are the key paths of the two REGPATH lines in the install data, without their
// HKEY_LOCAL_MACHINE prefix, which is how lookups name them.
const char kKey[] = "Software\\NOVRA\\KIV3\\Driver\\Test";
const char kMenuKey[] = "Software\\NOVRA\\KIV3\\Driver\\Test\\Menu";

// Only the ModelID text varies, so a test can tell from the answer which file a lookup read. The
// Install section has one REGENTER line of each value form: quoted text, DRIVERDIR plus text, a
// bare lower-case driverdir, a number, and a quoted path followed by a comment.
std::string InstData(const std::string& model)
{
    return "; Setup script of the test driver\r\n"
    "[Version]\r\n"
    "Signature=1\r\n"
    "\r\n"
    "[Install]\r\n"
    "REGPATH = DRV, \"HKEY_LOCAL_MACHINE\\Software\\NOVRA\\KIV3\\Driver\\Test\"\r\n"
    "REGPATH = MENU, \"HKEY_LOCAL_MACHINE\\Software\\NOVRA\\KIV3\\Driver\\Test\\Menu\"\r\n"
    "REGENTER = DRV, \"ModelID\", \"" + model + "\"\r\n"
    "REGENTER = DRV, \"Profile\", DRIVERDIR+\"\\tx100.ini\"\r\n"
    "REGENTER = DRV, \"InstallDir\", driverdir\r\n"
    "REGENTER = DRV, \"Count\", 12\r\n"
    "REGENTER = MENU, \"920\", \"C:\\Tools\\order.exe\"   ; the ordering program\r\n";
}

const std::string kInstData = InstData("TX-100");

// Each call builds a fresh CInstDataLookup, so no state carries over from one question to the
// next. The answer comes back as std::string so that EXPECT_EQ compares text, not pointers.
std::string Printer(CStr printer, const char* pszKey, const char* pszValue)
{
    return CInstDataLookup().GetValueForPrinter(printer, pszKey, pszValue).c_str();
}

std::string Driver(CStr driver, const char* pszKey, const char* pszValue)
{
    return CInstDataLookup().GetValueForDriver(driver, pszKey, pszValue).c_str();
}

} // namespace

// Every case is asked once by printer name and once by driver name, and both must answer the same.
// For a driver directory dir, "Profile" (DRIVERDIR+"\tx100.ini") answers dir + "\tx100.ini", and
// "InstallDir" answers dir alone.
TEST(InstDataLookup, AnswersTextValuesForPrinterAndDriver)
{
    CInstDataDriver driver(kInstData);
    ASSERT_TRUE(driver.Installed());
    std::string printer = driver.AddTestPrinter(" P");
    ASSERT_FALSE(printer.empty());
    std::string dir = driver.Directory();
    ASSERT_FALSE(dir.empty());

    struct {
        const char* pszKey;
        const char* pszValue;
        std::string expected;
    } cases[] = {
        {kKey, "ModelID", "TX-100"},
        {kKey, "Profile", dir + "\\tx100.ini"},
        {kKey, "InstallDir", dir},
        {kMenuKey, "920", "C:\\Tools\\order.exe"},
        {"SOFTWARE\\novra\\kiv3\\DRIVER\\test", "modelid", "TX-100"},  // letter case is ignored
        {kKey, "Count", ""},                                          // a number answers empty
        {kKey, "Missing", ""},
        {kMenuKey, "ModelID", ""},                                    // value under another key
        {"Software\\NOVRA", "ModelID", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, Printer(printer.c_str(), c.pszKey, c.pszValue)) << c.pszKey << " " << c.pszValue;
        EXPECT_EQ(c.expected, Driver(driver.Name().c_str(), c.pszKey, c.pszValue)) << c.pszKey << " " << c.pszValue;
    }
}

TEST(InstDataLookup, EmptyArgumentsAndUnknownNamesAnswerEmpty)
{
    CInstDataDriver driver(kInstData);
    ASSERT_TRUE(driver.Installed());
    std::string printer = driver.AddTestPrinter(" P");
    ASSERT_FALSE(printer.empty());
    EXPECT_EQ("", Printer("", kKey, "ModelID"));
    EXPECT_EQ("", Printer(printer.c_str(), "", "ModelID"));
    EXPECT_EQ("", Printer(printer.c_str(), kKey, ""));
    EXPECT_EQ("", Driver("", kKey, "ModelID"));
    EXPECT_EQ("", Driver(driver.Name().c_str(), "", "ModelID"));
    EXPECT_EQ("", Driver(driver.Name().c_str(), kKey, ""));
    // Appending " none" makes a name that no installed printer or driver has.
    EXPECT_EQ("", Printer((printer + " none").c_str(), kKey, "ModelID"));
    EXPECT_EQ("", Driver((driver.Name() + " none").c_str(), kKey, "ModelID"));
    // Driver names are matched exactly, letter case included.
    std::string upper = driver.Name();
    for (char& ch : upper)
        ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ("", Driver(upper.c_str(), kKey, "ModelID"));
}

// The test cannot watch file opens directly, so it uses each file's last-access time. It first
// sets that time to a fixed value, then counts as read each file whose time has since moved away
// from it.
TEST(InstDataLookup, EmptyArgumentsTouchNoFile)
{
    CInstDataDriver driver(kInstData);
    ASSERT_TRUE(driver.Installed());
    std::string printer = driver.AddTestPrinter(" P");
    ASSERT_FALSE(printer.empty());
    // A read of the data file or the install-data file moves its last-access time on
    // from a time long before its last change.
    const std::vector<std::string> files = {driver.DataFile(), driver.InstDataFile()};
    // This fixed time lies before the files' last change, so any read moves the access time away
    // from it.
    FILETIME longAgo = {0x2AC18000, 0x01BF53EB};  // 2000-01-01
    auto makeUnread = [&] {
        for (const std::string& file : files) {
            // FILE_WRITE_ATTRIBUTES is enough to set the times. The NULL creation and write times
            // stay as they are, so only the last-access time changes.
            HANDLE hFile = CreateFileA(file.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                                       OPEN_EXISTING, 0, NULL);
            ASSERT_NE(INVALID_HANDLE_VALUE, hFile) << file;
            EXPECT_TRUE(SetFileTime(hFile, NULL, &longAgo, NULL));
            CloseHandle(hFile);
        }
    };
    auto readCount = [&] {
        int nRead = 0;
        for (const std::string& file : files) {
            WIN32_FILE_ATTRIBUTE_DATA data = {};
            if (GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &data) &&
                CompareFileTime(&data.ftLastAccessTime, &longAgo) != 0)
                ++nRead;
        }
        return nRead;
    };
    // A full lookup comes first to show that this file system updates access times at all. If not
    // both files move, a later count of zero would prove nothing, so the test is skipped.
    makeUnread();
    EXPECT_EQ("TX-100", Printer(printer.c_str(), kKey, "ModelID"));
    if (readCount() != 2)
        GTEST_SKIP() << "this file system does not record reads in the last-access time";

    makeUnread();
    const std::string name = driver.Name();
    // An empty key or value name must be answered before either file is located or opened, so no
    // access time may move.
    EXPECT_EQ("", Printer(printer.c_str(), kKey, ""));
    EXPECT_EQ("", Printer(printer.c_str(), "", "ModelID"));
    EXPECT_EQ("", Driver(name.c_str(), kKey, ""));
    EXPECT_EQ("", Driver(name.c_str(), "", "ModelID"));
    EXPECT_EQ(0, readCount());
}

// Removing a printer makes only that printer's lookups answer empty. The other printer, and the
// driver asked by name, still read the same install data.
TEST(InstDataLookup, DriverStillAnswersAfterItsPrintersAreDeleted)
{
    CInstDataDriver driver(kInstData);
    ASSERT_TRUE(driver.Installed());
    std::string first = driver.AddTestPrinter(" A");
    std::string second = driver.AddTestPrinter(" B");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_EQ("TX-100", Printer(first.c_str(), kKey, "ModelID"));
    EXPECT_EQ("TX-100", Printer(second.c_str(), kKey, "ModelID"));

    ASSERT_TRUE(testsupport::RemovePrinter(first));
    EXPECT_EQ("", Printer(first.c_str(), kKey, "ModelID"));
    EXPECT_EQ("TX-100", Printer(second.c_str(), kKey, "ModelID"));
    ASSERT_TRUE(testsupport::RemovePrinter(second));
    EXPECT_EQ("", Printer(second.c_str(), kKey, "ModelID"));
    EXPECT_EQ("TX-100", Driver(driver.Name().c_str(), kKey, "ModelID"));
}


namespace {

// The NT family reads "SADatI" whole, commas included; the 9x family reads key "52" of
// the driver's own section up to its first comma. Each names a file of its own.
const char kBothFamiliesDataFile[] =
    "[User Mode Printer Driver Information]\r\nSADatI={id}nt,data.inf\r\n"
    "[{driver}]\r\n52={id}ninex.inf,1,C:\\other\r\n";

// The files are named for three readings of the data file: SADatI whole, SADatI cut at its comma,
// and the 9x key "52" cut at its comma. Each file's ModelID tells which reading a lookup used.
const instdatatest::FileList kBothFamiliesFiles = {
    {"{id}nt,data.inf", InstData("NT model")},
    {"{id}nt", InstData("cut at the comma")},
    {"{id}ninex.inf", InstData("9x model")},
};

// Installs a driver with this data file and these extra files, then expects the same model from
// the printer lookup and from the driver lookup.
void ExpectModelForPrinterAndDriver(const std::string& expected, const std::string& dataFile,
                                    const instdatatest::FileList& files)
{
    CInstDataDriver driver(dataFile, files);
    ASSERT_TRUE(driver.Installed());
    std::string printer = driver.AddTestPrinter(" P");
    ASSERT_FALSE(printer.empty());
    EXPECT_EQ(expected, Printer(printer.c_str(), kKey, "ModelID"));
    EXPECT_EQ(expected, Driver(driver.Name().c_str(), kKey, "ModelID"));
}

} // namespace

// The "cut at the comma" file also exists, so a reader that stopped at the comma would answer that
// model instead of "NT model".
TEST(InstDataLookup, NtFamilyNamesTheFileBySADatIWholeWithItsComma)
{
    ExpectModelForPrinterAndDriver("NT model", kBothFamiliesDataFile, kBothFamiliesFiles);
}

TEST(InstDataLookup, Win9xNamesTheFileByKey52OfTheDriverSectionUpToItsComma)
{
    // Running as Windows 98 makes the lookup take the 9x rule instead of SADatI.
    AS_WINDOWS_VERSION("win98");
    ExpectModelForPrinterAndDriver("9x model", kBothFamiliesDataFile, kBothFamiliesFiles);
}

TEST(InstDataLookup, FileNameIsReadUpToItsFirst63Characters)
{
    // "{id}" stands for ten characters.
    std::string name63 = "{id}" + std::string(49, 'n') + ".inf";
    // Worked example: 10 + 49 + 4 = 63 characters for name63. The data file names name63 + "x",
    // which is 64 characters. Reading only its first 63 finds the "63" file, not the "64" one.
    ExpectModelForPrinterAndDriver("63", instdatatest::NtDataFile(name63 + "x"),
                                   {{name63, InstData("63")}, {name63 + "x", InstData("64")}});
}

// Each case rewrites the same driver's data file and install-data file, then asks for "Key"/"V".
// Only the first case is complete, so it alone answers "x".
TEST(InstDataLookup, UnusableDataOrInstallDataFilesAnswerEmpty)
{
    CInstDataDriver driver(kInstData);
    ASSERT_TRUE(driver.Installed());
    std::string printer = driver.AddTestPrinter(" P");
    ASSERT_FALSE(printer.empty());
    const std::string kUsable = "[Install]\r\nREGPATH=K,\"HKEY_LOCAL_MACHINE\\Key\"\r\nREGENTER=K,\"V\",\"x\"\r\n";
    struct {
        const char* pszWhat;
        std::string dataFile;  // empty: no data file at all
        std::string instData;
        const char* pszExpected;
    } cases[] = {
        {"usable files", instdatatest::NtDataFile(driver.Id() + ".inf"), kUsable, "x"},
        {"named file missing", instdatatest::NtDataFile("absent.inf"), kUsable, ""},
        {"no SADatI key", "[User Mode Printer Driver Information]\r\nOther=" + driver.Id() + ".inf\r\n", kUsable, ""},
        {"empty SADatI", instdatatest::NtDataFile(""), kUsable, ""},
        {"no data file", "", kUsable, ""},
        {"empty install data", instdatatest::NtDataFile(driver.Id() + ".inf"), "", ""},
        {"only comments", instdatatest::NtDataFile(driver.Id() + ".inf"), "; REGPATH=K,\"HKEY_LOCAL_MACHINE\\Key\"\r\n;\r\n", ""},
        {"no Install section", instdatatest::NtDataFile(driver.Id() + ".inf"),
         "[Setup]\r\nREGPATH=K,\"HKEY_LOCAL_MACHINE\\Key\"\r\nREGENTER=K,\"V\",\"x\"\r\n", ""},
        {"no REGENTER", instdatatest::NtDataFile(driver.Id() + ".inf"), "[Install]\r\nREGPATH=K,\"HKEY_LOCAL_MACHINE\\Key\"\r\n", ""},
        {"no REGPATH", instdatatest::NtDataFile(driver.Id() + ".inf"), "[Install]\r\nREGENTER=K,\"V\",\"x\"\r\n", ""},
        {"path not below HKEY_LOCAL_MACHINE", instdatatest::NtDataFile(driver.Id() + ".inf"),
         "[Install]\r\nREGPATH=K,\"HKEY_CURRENT_USER\\Key\"\r\nREGENTER=K,\"V\",\"x\"\r\n", ""},
    };
    for (const auto& c : cases) {
        // The data file is deleted first so that the "no data file" case really has none; every
        // other case writes it afresh.
        DeleteFileA(driver.DataFile().c_str());
        if (!c.dataFile.empty()) {
            ASSERT_TRUE(testsupport::WriteTextFile(driver.DataFile(), c.dataFile));
        }
        ASSERT_TRUE(testsupport::WriteTextFile(driver.InstDataFile(), c.instData));
        EXPECT_EQ(c.pszExpected, Printer(printer.c_str(), "Key", "V")) << c.pszWhat;
        EXPECT_EQ(c.pszExpected, Driver(driver.Name().c_str(), "Key", "V")) << c.pszWhat;
    }
}

TEST(InstDataLookup, EveryCallReadsTheFileAnew)
{
    CInstDataDriver driver(kInstData);
    ASSERT_TRUE(driver.Installed());
    std::string printer = driver.AddTestPrinter(" P");
    ASSERT_FALSE(printer.empty());
    // The install data is changed between calls, so an answer kept from the first read would still
    // say TX-100.
    EXPECT_EQ("TX-100", Printer(printer.c_str(), kKey, "ModelID"));
    ASSERT_TRUE(testsupport::WriteTextFile(driver.InstDataFile(), InstData("TX-200")));
    EXPECT_EQ("TX-200", Printer(printer.c_str(), kKey, "ModelID"));
    EXPECT_EQ("TX-200", Driver(driver.Name().c_str(), kKey, "ModelID"));
}

TEST(InstDataLookup, FileLockedByAnotherIsUnreadableButOneOpenForWritingIsRead)
{
    CInstDataDriver driver(kInstData);
    ASSERT_TRUE(driver.Installed());
    std::string printer = driver.AddTestPrinter(" P");
    ASSERT_FALSE(printer.empty());
    std::string path = driver.InstDataFile();

    // Another handle that shares read and write access does not stop the lookup from reading the
    // file.
    HANDLE hWriter = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                                 OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, hWriter);
    EXPECT_EQ("TX-100", Printer(printer.c_str(), kKey, "ModelID"));
    CloseHandle(hWriter);

    // A share mode of 0 keeps every other open out, so both lookups answer empty. Once the handle
    // is closed, the lookup answers again.
    HANDLE hExclusive = CreateFileA(path.c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, hExclusive);
    EXPECT_EQ("", Printer(printer.c_str(), kKey, "ModelID"));
    EXPECT_EQ("", Driver(driver.Name().c_str(), kKey, "ModelID"));
    CloseHandle(hExclusive);
    EXPECT_EQ("TX-100", Printer(printer.c_str(), kKey, "ModelID"));
}

// Four threads each make ten rounds of two driver lookups, 80 in all. Every answer that differs
// from the single-threaded one is counted in nWrong, and the count must stay zero.
TEST(InstDataLookup, DriverCallsFromSeveralThreadsRunSideBySide)
{
    // Driver lookups only: Wine's local spooler crashes when printers are opened on
    // several threads at once (a race in its printer list), which is not ours to test.
    CInstDataDriver driver(kInstData);
    ASSERT_TRUE(driver.Installed());
    const std::string profile = driver.Directory() + "\\tx100.ini";
    std::atomic<int> nWrong(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10; ++i) {
                if (Driver(driver.Name().c_str(), kKey, "ModelID") != "TX-100" ||
                    Driver(driver.Name().c_str(), kKey, "Profile") != profile)
                    ++nWrong;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, nWrong.load());
}
