// Printer handles and the driver-file locator against Wine's spooler.
#include "installdata/driverfiles.h"
#include "tests/installdata/instdata_driver.h"
#include <gtest/gtest.h>
#include <winspool.h>

using instdatatest::CInstDataDriver;

// GetDriverDirectory, GetDataFilePath, GetDriverName and GetInstDataPathForPrinter are given the
// printer's name, while GetDriverFiles and GetInstDataPathForDriver are given the driver's name.
// Each answer must equal what the installed test driver reports about itself.
TEST(DriverFileLocator, PrinterAndDriverFacts)
{
    CInstDataDriver driver("[Install]\r\n");
    ASSERT_TRUE(driver.Installed());
    // An empty name back means the spooler did not add the printer, so the test stops before the
    // locator is asked anything.
    std::string printer = driver.AddTestPrinter(" Drucker \xE9");
    ASSERT_FALSE(printer.empty());
    const std::string dir = driver.Directory();
    ASSERT_FALSE(dir.empty());

    CDriverFileLocator locator;
    // One output string is reused for every printer call. Each successful call must overwrite it
    // completely, so each comparison sees only the latest answer.
    CStr out;
    ASSERT_TRUE(locator.GetDriverDirectory(printer.c_str(), out));
    EXPECT_EQ(dir, out.c_str());
    ASSERT_TRUE(locator.GetDataFilePath(printer.c_str(), out));
    EXPECT_EQ(driver.DataFile(), out.c_str());
    ASSERT_TRUE(locator.GetDriverName(printer.c_str(), out));
    EXPECT_EQ(driver.Name(), out.c_str());
    ASSERT_TRUE(locator.GetInstDataPathForPrinter(printer.c_str(), out));
    EXPECT_EQ(driver.InstDataFile(), out.c_str());

    CStr dataFile, directory;
    ASSERT_TRUE(locator.GetDriverFiles(driver.Name().c_str(), dataFile, directory));
    EXPECT_EQ(driver.DataFile(), dataFile.c_str());
    EXPECT_EQ(dir, directory.c_str());
    ASSERT_TRUE(locator.GetInstDataPathForDriver(driver.Name().c_str(), out));
    EXPECT_EQ(driver.InstDataFile(), out.c_str());
}

// A failing call must empty its outputs, not leave them as they were. Each output starts as
// "stale" so that a left-over value would show.
TEST(DriverFileLocator, UnknownNamesEmptyTheOutputs)
{
    CInstDataDriver driver("[Install]\r\n");
    ASSERT_TRUE(driver.Installed());
    // The real driver name in lower case differs from it only in letter case; because driver names
    // match exactly, this name must fail like an unknown one.
    std::string lower = driver.Name();
    for (char& ch : lower)
        ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));

    CDriverFileLocator locator;
    // Both the empty name and a name no printer has must fail.
    for (const char* pszPrinter : {"", "ID no such printer"}) {
        CStr out("stale");
        EXPECT_FALSE(locator.GetDriverDirectory(pszPrinter, out));
        EXPECT_STREQ("", out.c_str());
        out = "stale";
        EXPECT_FALSE(locator.GetDataFilePath(pszPrinter, out));
        EXPECT_STREQ("", out.c_str());
        out = "stale";
        EXPECT_FALSE(locator.GetDriverName(pszPrinter, out));
        EXPECT_STREQ("", out.c_str());
        out = "stale";
        EXPECT_FALSE(locator.GetInstDataPathForPrinter(pszPrinter, out));
        EXPECT_STREQ("", out.c_str());
    }
    // Driver names match exactly, letter case included.
    for (const std::string& name : {std::string(), std::string("ID no such driver"), lower}) {
        CStr dataFile("stale"), directory("stale"), out("stale");
        EXPECT_FALSE(locator.GetDriverFiles(name.c_str(), dataFile, directory)) << name;
        EXPECT_STREQ("", dataFile.c_str());
        EXPECT_STREQ("", directory.c_str());
        EXPECT_FALSE(locator.GetInstDataPathForDriver(name.c_str(), out)) << name;
        EXPECT_STREQ("", out.c_str());
    }
}

TEST(DriverFileLocator, DirectoriesAndDataFilePaths)
{
    // DriverDirectoryOf cuts the path at its last backslash. For example, "C:\spool\3\drv.dll"
    // gives "C:\spool\3", and a backslash in the first position leaves nothing.
    const char* const directories[][2] = {
        {"C:\\spool\\3\\drv.dll", "C:\\spool\\3"},
        {"drv.dll", "drv.dll"},  // no backslash: the whole path
        {"\\drv.dll", ""},
        {"", ""},
    };
    for (const auto& d : directories)
        EXPECT_STREQ(d[1], DriverDirectoryOf(d[0]).c_str()) << d[0];
    EXPECT_STREQ("", DriverDirectoryOf(NULL).c_str());

    // A bare file name is joined to the directory with a backslash. A full path is kept as it is,
    // and an empty directory leaves the name unchanged.
    EXPECT_STREQ("C:\\spool\\3\\data.ini", DataFilePathIn("data.ini", "C:\\spool\\3").c_str());
    EXPECT_STREQ("D:\\elsewhere\\data.ini", DataFilePathIn("D:\\elsewhere\\data.ini", "C:\\spool\\3").c_str());
    EXPECT_STREQ("data.ini", DataFilePathIn("data.ini", "").c_str());
}

// Open sets the caller's handle to null when it fails. The handle is reset to INVALID_HANDLE_VALUE
// before each try so that this shows every time.
TEST(PrinterHandle, OpensClosesAndRefusesUnknownNames)
{
    CInstDataDriver driver("[Install]\r\n");
    ASSERT_TRUE(driver.Installed());
    std::string printer = driver.AddTestPrinter(" P");
    ASSERT_FALSE(printer.empty());

    CPrinterHandle handle;
    HANDLE hPrinter = INVALID_HANDLE_VALUE;
    EXPECT_FALSE(handle.Open(NULL, &hPrinter));
    EXPECT_EQ(nullptr, hPrinter);
    hPrinter = INVALID_HANDLE_VALUE;
    EXPECT_FALSE(handle.Open("", &hPrinter));
    EXPECT_EQ(nullptr, hPrinter);
    hPrinter = INVALID_HANDLE_VALUE;
    EXPECT_FALSE(handle.Open("ID no such printer", &hPrinter));
    EXPECT_EQ(nullptr, hPrinter);

    ASSERT_TRUE(handle.Open(printer.c_str(), &hPrinter));
    ASSERT_NE(nullptr, hPrinter);
    // With no buffer, GetPrinterA only reports the size it needs. A size above zero shows that the
    // handle names a real printer.
    DWORD cbNeeded = 0;
    GetPrinterA(hPrinter, 2, NULL, 0, &cbNeeded);
    EXPECT_GT(cbNeeded, 0u);
    EXPECT_TRUE(handle.IsValid());
    EXPECT_EQ(hPrinter, handle.Get());
    handle.Close();
    EXPECT_FALSE(handle.IsValid());
    // The object is already closed here, so this second Close checks that closing twice is
    // allowed.
    handle.Close();
    // Open accepts a null out pointer; the handle is then held only inside the object.
    ASSERT_TRUE(handle.Open(printer.c_str(), NULL));

    // A handle received from the spooler is owned like one the owner opened.
    CPrinterHandle received;
    // Receive hands OpenPrinterA the place to write its handle, so the object owns that handle.
    // GetPrinterA on Get() then shows the stored handle works.
    ASSERT_TRUE(OpenPrinterA(const_cast<char*>(printer.c_str()), received.Receive(), NULL));
    EXPECT_TRUE(received.IsValid());
    cbNeeded = 0;
    GetPrinterA(received.Get(), 2, NULL, 0, &cbNeeded);
    EXPECT_GT(cbNeeded, 0u);
}
