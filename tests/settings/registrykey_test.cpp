// The registry key wrapper against Wine's registry, and the driver key's routing through
// the test auxiliary library.
#include "settings/registrykey.h"
#include "drvcheck/drvsupport.h"
#include "tests/fixtures/auxlib/auxcalllog.h"
#include "tests/support/files.h"
#include "tests/support/registry.h"
#include <gtest/gtest.h>
#include <string>

using namespace testsupport;

namespace {

// Every test key lies below this root under HKEY_CURRENT_USER. TearDown deletes the whole root, so
// nothing carries over between tests.
const char kRootPath[] = "Software\\TrayAgentTest\\RegKey";

// Fixture: each test gets a key path named after the test, and any driver support bound during a
// test is released afterwards.
class RegistryKeyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test name makes the path unique per test. Deleting it first clears keys left by a
        // run that stopped before TearDown.
        m_path = std::string(kRootPath) + "\\" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        RegDeleteTreeAt(HKEY_CURRENT_USER, m_path);
    }
    void TearDown() override
    {
        // This undoes the binding made by CheckDriverSupport, so a later test that asserts
        // GetDriverSupportFlag is 0 does not depend on test order.
        ReleaseDriverSupport();
        // The root is deleted rather than just m_path, so child keys made through Sub go too.
        RegDeleteTreeAt(HKEY_CURRENT_USER, kRootPath);
    }

    // Sub: Gives the path of a named child key below this test's key.
    std::string Sub(const char* pszName) const { return m_path + "\\" + pszName; }

    std::string m_path;
};

} // namespace

// Create returns 1 only for a newly made key. For an existing key it returns 0 but still opens it
// with the given mask.
TEST_F(RegistryKeyTest, CreateTellsANewKeyFromAnExistingOne)
{
    CRegistryKey created;
    EXPECT_EQ(1, created.Create(HKEY_CURRENT_USER, m_path.c_str(), KEY_ALL_ACCESS));
    EXPECT_EQ(1, created.m_fOpen);
    EXPECT_NE(nullptr, created.m_hKey);
    EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, m_path));

    CRegistryKey existing;
    EXPECT_EQ(0, existing.Create(HKEY_CURRENT_USER, m_path.c_str(), KEY_READ));
    EXPECT_EQ(1, existing.m_fOpen) << "an existing key is opened";
    EXPECT_EQ(static_cast<REGSAM>(KEY_READ), existing.m_samDesired);

    CRegistryKey failed;
    // The registry does not know this parent handle, so creation fails and the object stays closed
    // with a null handle.
    const HKEY hNoKey = reinterpret_cast<HKEY>(static_cast<INT_PTR>(0xDEAD0));
    EXPECT_EQ(0, failed.Create(hNoKey, "Anything", KEY_ALL_ACCESS));
    EXPECT_EQ(0, failed.m_fOpen);
    EXPECT_EQ(nullptr, failed.m_hKey);
}

// The constructor replaces a zero mask with KEY_ALL_ACCESS when creating and with KEY_READ when
// opening, and keeps a nonzero mask. The write probe checks the access actually granted: only
// KEY_ALL_ACCESS lets it succeed.
TEST_F(RegistryKeyTest, MaskZeroMeansAllAccessForCreateAndReadForOpen)
{
    // A value is stored first so the key exists and the opening cases, where fCreate is FALSE, can
    // succeed.
    ASSERT_TRUE(RegSetString(HKEY_CURRENT_USER, m_path, "Existing", "x"));
    struct Case {
        BOOL fCreate;
        REGSAM samGiven;
        REGSAM samExpected;
        bool fWritable;
    } cases[] = {
        {TRUE, 0, KEY_ALL_ACCESS, true},
        {FALSE, 0, KEY_READ, false},
        {TRUE, KEY_READ, KEY_READ, false},
        {FALSE, KEY_ALL_ACCESS, KEY_ALL_ACCESS, true},
    };
    for (const Case& c : cases) {
        CRegistryKey key(HKEY_CURRENT_USER, m_path.c_str(), c.fCreate, c.samGiven);
        ASSERT_EQ(1, key.m_fOpen) << c.fCreate << " " << c.samGiven;
        EXPECT_EQ(c.samExpected, key.m_samDesired) << c.fCreate << " " << c.samGiven;
        // The size 2 counts "p" and its terminating zero.
        LONG lWrite = RegSetValueExA(key.m_hKey, "Probe", 0, REG_SZ, reinterpret_cast<const BYTE*>("p"), 2);
        EXPECT_EQ(c.fWritable, lWrite == ERROR_SUCCESS) << c.fCreate << " " << c.samGiven << ": " << lWrite;
    }
    CRegistryKey opened;
    // Open with mask 0 substitutes KEY_READ, as the constructor does.
    EXPECT_EQ(1, opened.Open(HKEY_CURRENT_USER, m_path.c_str(), 0));
    EXPECT_EQ(static_cast<REGSAM>(KEY_READ), opened.m_samDesired);
    // Create takes the mask as it is given, 0 included.
    CRegistryKey zeroMask;
    zeroMask.Create(HKEY_CURRENT_USER, m_path.c_str(), 0);
    EXPECT_EQ(0u, zeroMask.m_samDesired);
}

// Opening a missing key fails without creating it. Close may be called repeatedly, whether or not
// the key was ever opened.
TEST_F(RegistryKeyTest, MissingKeyStaysClosedAndClosingIsHarmless)
{
    CRegistryKey key(HKEY_CURRENT_USER, Sub("Missing").c_str(), FALSE, 0);
    EXPECT_EQ(0, key.m_fOpen);
    EXPECT_EQ(nullptr, key.m_hKey);
    EXPECT_EQ(0, key.Open(HKEY_CURRENT_USER, Sub("Missing").c_str()));
    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, Sub("Missing")));
    key.Close();
    key.Close();
    EXPECT_EQ(0, key.m_fOpen);

    ASSERT_TRUE(RegSetString(HKEY_CURRENT_USER, m_path, "V", "x"));
    // The same object can be opened after an earlier failed open.
    ASSERT_EQ(1, key.Open(HKEY_CURRENT_USER, m_path.c_str()));
    key.Close();
    key.Close();
    EXPECT_EQ(0, key.m_fOpen);
    EXPECT_EQ(nullptr, key.m_hKey);
}

// With cbHint 0, QueryString reads a value of any length. With 260 it reads only values that fit
// in 260 bytes. A missing, zero-length or too-long value gives the default, and unterminated data
// still comes back whole.
TEST_F(RegistryKeyTest, QueryStringReadsBytesAsTextOrGivesTheDefault)
{
    const std::string text259(259, 'a');
    const std::string text260(260, 'b');
    const std::string raw260(260, 'c');
    // Stored little-endian, the fourth byte is zero, so QueryString reads the DWORD as a
    // three-character string.
    const DWORD dwNumber = 0x00434241;  // "ABC" in memory order
    ASSERT_TRUE(RegSetString(HKEY_CURRENT_USER, m_path, "Text", "hello"));
    ASSERT_TRUE(RegSetString(HKEY_CURRENT_USER, m_path, "Empty", ""));
    // Zero bytes of data give the default, unlike "Empty", which holds one terminating byte and
    // reads as "".
    ASSERT_TRUE(RegSetBinary(HKEY_CURRENT_USER, m_path, "ZeroLength", "", 0));
    ASSERT_TRUE(RegSetDword(HKEY_CURRENT_USER, m_path, "Number", dwNumber));
    ASSERT_TRUE(RegSetString(HKEY_CURRENT_USER, m_path, "Fits260", text259));
    // 260 characters plus the terminator make 261 bytes, one more than a 260-byte hint allows. The
    // 259-character value fills exactly 260 bytes and is read.
    ASSERT_TRUE(RegSetString(HKEY_CURRENT_USER, m_path, "Over260", text260));
    // These are 260 bytes with no terminating zero, yet QueryString returns all 260 characters
    // under either hint.
    ASSERT_TRUE(RegSetBinary(HKEY_CURRENT_USER, m_path, "Unterminated", raw260.data(), 260));
    CRegistryKey key(HKEY_CURRENT_USER, m_path.c_str(), FALSE, KEY_READ);
    ASSERT_EQ(1, key.m_fOpen);
    struct Case {
        const char* pszValue;
        DWORD cbHint;
        std::string expected;
    } cases[] = {
        {"Text", 0, "hello"},
        {"Text", 260, "hello"},
        {"Missing", 0, "dflt"},
        {"Missing", 260, "dflt"},
        {"Empty", 0, ""},  // one terminating byte: read, and empty
        {"ZeroLength", 0, "dflt"},
        {"Number", 0, "ABC"},
        {"Fits260", 260, text259},
        {"Over260", 260, "dflt"},
        {"Over260", 0, text260},
        {"Unterminated", 0, raw260},
        {"Unterminated", 260, raw260},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.expected.c_str(), key.QueryString(c.pszValue, "dflt", c.cbHint).c_str())
            << c.pszValue << " " << c.cbHint;

    // After Close, QueryString gives the default even for a value it read before, whatever the
    // hint.
    key.Close();
    EXPECT_STREQ("dflt", key.QueryString("Text", "dflt", 0).c_str());
    EXPECT_STREQ("dflt", key.QueryString("Text", "dflt", 260).c_str());
}

// EnumValue returns the data of the value at an index and stores its name only on success. Data
// over 256 bytes, a name over 255 characters or an index past the end makes it return "" and leave
// the name untouched.
TEST_F(RegistryKeyTest, EnumValueWalksValuesUntilTheFirstItCannotRead)
{
    // 256 bytes is the largest data EnumValue reads. E_TooLong has one byte more.
    const std::string data256(256, 'd');
    // Named in sorted order: Wine enumerates values by name, Windows in the order written.
    const std::string longName(256, 'n');
    ASSERT_TRUE(RegSetString(HKEY_CURRENT_USER, m_path, "A_First", "one"));
    ASSERT_TRUE(RegSetBinary(HKEY_CURRENT_USER, m_path, "B_Full", data256.data(), 256));
    ASSERT_TRUE(RegSetString(HKEY_CURRENT_USER, m_path, "C_Second", "two"));
    ASSERT_TRUE(RegSetString(HKEY_CURRENT_USER, m_path, "D_Blank", ""));
    ASSERT_TRUE(RegSetBinary(HKEY_CURRENT_USER, m_path, "E_TooLong", (data256 + "x").data(), 257));
    // The name is 256 characters, one over the longest name EnumValue accepts.
    ASSERT_TRUE(RegSetString(HKEY_CURRENT_USER, m_path, longName.c_str(), "named too long"));
    CRegistryKey key(HKEY_CURRENT_USER, m_path.c_str(), FALSE, KEY_READ);
    ASSERT_EQ(1, key.m_fOpen);
    struct Case {
        DWORD dwIndex;
        const char* pszName;  // "kept": the call failed and left the name alone
        std::string data;
    } cases[] = {
        {0, "A_First", "one"},
        {1, "B_Full", data256},
        {2, "C_Second", "two"},
        {3, "D_Blank", ""},  // read, but its empty data ends a caller's walk
        {4, "kept", ""},   // data over 256 bytes
        {5, "kept", ""},   // name over 255 characters
        {6, "kept", ""},   // past the last value
    };
    for (const Case& c : cases) {
        // The name is reset to "kept" for each index, so a failed call shows as an unchanged name.
        CStr name = "kept";
        EXPECT_STREQ(c.data.c_str(), key.EnumValue(c.dwIndex, name).c_str()) << c.dwIndex;
        EXPECT_STREQ(c.pszName, name.c_str()) << c.dwIndex;
    }
    CStr name = "kept";
    // A closed key enumerates nothing and leaves the name alone.
    key.Close();
    EXPECT_STREQ("", key.EnumValue(0, name).c_str());
    EXPECT_STREQ("kept", name.c_str());
}

// DeleteValue returns 1 only when an open key removes an existing value. A key never opened, a
// value already deleted and a closed key all give 0.
TEST_F(RegistryKeyTest, DeleteValueNeedsAnOpenKey)
{
    ASSERT_TRUE(RegSetString(HKEY_CURRENT_USER, m_path, "Doomed", "x"));
    CRegistryKey key;
    // The value is still there after the call on the unopened key.
    EXPECT_EQ(0, key.DeleteValue("Doomed"));
    std::string value;
    EXPECT_TRUE(RegReadString(HKEY_CURRENT_USER, m_path, "Doomed", &value));

    ASSERT_EQ(1, key.Open(HKEY_CURRENT_USER, m_path.c_str(), KEY_ALL_ACCESS));
    EXPECT_EQ(1, key.DeleteValue("Doomed"));
    EXPECT_FALSE(RegReadString(HKEY_CURRENT_USER, m_path, "Doomed", &value));
    EXPECT_EQ(0, key.DeleteValue("Doomed"));
    key.Close();
    EXPECT_EQ(0, key.DeleteValue("Doomed"));
}

// With no driver support bound, CDriverRegistryKey opens, creates, replaces zero masks and closes
// just as CRegistryKey does.
TEST_F(RegistryKeyTest, DriverKeyWithoutSupportIsAnOrdinaryKey)
{
    // The flag must be 0 here; TearDown releases any binding left by an earlier test.
    ASSERT_EQ(0u, GetDriverSupportFlag());
    ASSERT_TRUE(RegSetString(HKEY_CURRENT_USER, m_path, "V", "value"));
    {
        CDriverRegistryKey key(HKEY_CURRENT_USER, m_path.c_str(), FALSE, 0);
        EXPECT_EQ(1, key.m_fOpen);
        EXPECT_EQ(static_cast<REGSAM>(KEY_READ), key.m_samDesired);
        EXPECT_STREQ("value", key.QueryString("V", "", 0).c_str());
        key.Close();
        EXPECT_EQ(0, key.m_fOpen);
        EXPECT_EQ(nullptr, key.m_hKey);
    }
    CDriverRegistryKey created(HKEY_CURRENT_USER, Sub("Made").c_str(), TRUE, 0);
    EXPECT_EQ(1, created.m_fOpen);
    EXPECT_EQ(static_cast<REGSAM>(KEY_ALL_ACCESS), created.m_samDesired);
    EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, Sub("Made")));
    CDriverRegistryKey missing(HKEY_CURRENT_USER, Sub("Missing").c_str(), FALSE, KEY_READ);
    EXPECT_EQ(0, missing.m_fOpen);
}

// With the auxiliary library bound, the key's registry calls go through it and are logged in
// order: the open, the close of its handle, the create, that key's close and the failed open of
// Missing.
TEST_F(RegistryKeyTest, DriverKeyOpensCreatesAndClosesThroughTheBoundLibrary)
{
    // CheckDriverSupport binds the library for later CDriverRegistryKey calls, and AuxCallLogOf
    // gives the call log that the library keeps.
    const std::string library = BinFile("auxlib.dll");
    ASSERT_EQ(1, CheckDriverSupport(AUX_KIND_LIBRARY, library.c_str()));
    const AuxCallLog* pLog = AuxCallLogOf(library.c_str());
    ASSERT_NE(nullptr, pLog);
    ASSERT_TRUE(RegSetString(HKEY_CURRENT_USER, m_path, "V", "value"));

    HKEY hOpened = NULL;
    {
        CDriverRegistryKey key(HKEY_CURRENT_USER, m_path.c_str(), FALSE, KEY_READ);
        ASSERT_EQ(1, key.m_fOpen);
        // The handles are kept so they can be matched against the log after the keys are gone.
        hOpened = key.m_hKey;
        EXPECT_STREQ("value", key.QueryString("V", "", 260).c_str());
        key.Close();
        EXPECT_EQ(nullptr, key.m_hKey);
    }
    HKEY hCreated = NULL;
    {
        CDriverRegistryKey key(HKEY_CURRENT_USER, Sub("Made").c_str(), TRUE, 0);
        ASSERT_EQ(1, key.m_fOpen);
        // No Close is called here. The destructor's close is the fourth logged call, with this
        // handle as its parent.
        hCreated = key.m_hKey;
    }  // closed by the destructor
    EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, Sub("Made")));
    {
        CDriverRegistryKey missing(HKEY_CURRENT_USER, Sub("Missing").c_str(), FALSE, KEY_READ);
        EXPECT_EQ(0, missing.m_fOpen);
    }

    // There are five entries: the failed open of Missing is logged, but no close follows it
    // because no handle was opened.
    ASSERT_EQ(5, pLog->nCount);
    EXPECT_EQ(3, pLog->aCalls[0].nOrdinal);
    EXPECT_STREQ(m_path.c_str(), pLog->aCalls[0].szSubKey);
    EXPECT_EQ(static_cast<REGSAM>(KEY_READ), pLog->aCalls[0].samDesired);
    EXPECT_EQ(hOpened, pLog->aCalls[0].hResult);
    EXPECT_EQ(7, pLog->aCalls[1].nOrdinal);
    EXPECT_EQ(hOpened, pLog->aCalls[1].hParent);
    EXPECT_EQ(1, pLog->aCalls[2].nOrdinal);
    EXPECT_STREQ(Sub("Made").c_str(), pLog->aCalls[2].szSubKey);
    EXPECT_EQ(static_cast<REGSAM>(KEY_ALL_ACCESS), pLog->aCalls[2].samDesired);
    EXPECT_EQ(hCreated, pLog->aCalls[2].hResult);
    EXPECT_EQ(7, pLog->aCalls[3].nOrdinal);
    EXPECT_EQ(hCreated, pLog->aCalls[3].hParent);
    EXPECT_EQ(3, pLog->aCalls[4].nOrdinal);
    // The last entry records a nonzero result, the error from opening the missing key.
    EXPECT_NE(0, pLog->aCalls[4].lResult);
}

// With this library bound, CheckDriverSupport still returns 1, yet every CDriverRegistryKey stays
// closed. Reads give the default, and creating makes no key.
TEST_F(RegistryKeyTest, DriverKeyStaysClosedWhenTheLibraryLacksEntryPoints)
{
    ASSERT_EQ(1, CheckDriverSupport(AUX_KIND_LIBRARY, BinFile("auxlib_no20.dll").c_str()));
    ASSERT_TRUE(RegSetString(HKEY_CURRENT_USER, m_path, "V", "value"));
    CDriverRegistryKey opened(HKEY_CURRENT_USER, m_path.c_str(), FALSE, KEY_READ);
    EXPECT_EQ(0, opened.m_fOpen);
    EXPECT_EQ(nullptr, opened.m_hKey);
    EXPECT_STREQ("dflt", opened.QueryString("V", "dflt", 0).c_str());
    CDriverRegistryKey created(HKEY_CURRENT_USER, Sub("Made").c_str(), TRUE, 0);
    EXPECT_EQ(0, created.m_fOpen);
    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, Sub("Made")));
    // The ordinary wrapper is not routed.
    CRegistryKey plain(HKEY_CURRENT_USER, m_path.c_str(), FALSE, KEY_READ);
    EXPECT_EQ(1, plain.m_fOpen);
}
