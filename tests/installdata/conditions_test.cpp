// Operating-system conditions of value lines, under the versions Wine reports on request.
#include "installdata/instdatalookup.h"
#include "installdata/instdatatable.h"
#include "tests/installdata/instdata_driver.h"
#include "tests/support/process.h"
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

// Every condition word holds exactly when it is in the set (letter case ignored).
void ExpectConditionsHolding(const std::set<std::string>& holding)
{
    const char* const kWords[] = {"ALL",     "WIN9X",      "WINNT",   "WINNT40", "WIN2000",
                                  "WIN2KLATER", "BUILD32", "BUILD64", "WIN95",   "NT"};
    for (const char* pszWord : kWords) {
        BOOL fExpected = holding.count(pszWord) != 0;
        EXPECT_EQ(fExpected, CInstDataTable::MatchCondition(pszWord)) << pszWord;
        std::string lower(pszWord);
        for (char& ch : lower)
            ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
        EXPECT_EQ(fExpected, CInstDataTable::MatchCondition(lower.c_str())) << lower;
    }
}

struct VersionCase {
    const char* pszVersion;  // Wine's name for the version
    DWORD dwPlatformId;
    DWORD dwMajor;
    DWORD dwMinor;
    std::set<std::string> holding;
};

// 6.0 and 10.0 tell "5.1 or higher" from rules that look only at the minor version
// or stop at major version 6.
const VersionCase kVersions[] = {
    {"win98", VER_PLATFORM_WIN32_WINDOWS, 4, 10, {"ALL", "WIN9X", "BUILD32"}},
    {"nt40", VER_PLATFORM_WIN32_NT, 4, 0, {"ALL", "WINNT", "WINNT40", "BUILD32"}},
    {"win2k", VER_PLATFORM_WIN32_NT, 5, 0, {"ALL", "WINNT", "WIN2000", "BUILD32"}},
    {"winxp", VER_PLATFORM_WIN32_NT, 5, 1, {"ALL", "WINNT", "WIN2000", "WIN2KLATER", "BUILD32"}},
    {"vista", VER_PLATFORM_WIN32_NT, 6, 0, {"ALL", "WINNT", "WIN2000", "WIN2KLATER", "BUILD32"}},
    {"win7", VER_PLATFORM_WIN32_NT, 6, 1, {"ALL", "WINNT", "WIN2000", "WIN2KLATER", "BUILD32"}},
    {"win10", VER_PLATFORM_WIN32_NT, 10, 0, {"ALL", "WINNT", "WIN2000", "WIN2KLATER", "BUILD32"}},
};

// The version's name stands for the case in test names and messages.
void PrintTo(const VersionCase& c, std::ostream* pOut)
{
    *pOut << c.pszVersion;
}

class InstDataVersions : public ::testing::TestWithParam<VersionCase> {};

} // namespace

TEST_P(InstDataVersions, ConditionsHoldForTheVersion)
{
    const VersionCase& c = GetParam();
    AS_WINDOWS_VERSION(c.pszVersion);
    // The child really runs as the version its conditions are checked against.
    OSVERSIONINFOA info = {};
    info.dwOSVersionInfoSize = sizeof(info);
    ASSERT_TRUE(GetVersionExA(&info));
    EXPECT_EQ(c.dwPlatformId, info.dwPlatformId);
    EXPECT_EQ(c.dwMajor, info.dwMajorVersion);
    EXPECT_EQ(c.dwMinor, info.dwMinorVersion);
    ExpectConditionsHolding(c.holding);
}

INSTANTIATE_TEST_SUITE_P(Versions, InstDataVersions, ::testing::ValuesIn(kVersions),
                         [](const ::testing::TestParamInfo<VersionCase>& info) {
                             return std::string(info.param.pszVersion);
                         });

TEST(InstDataConditions, Windows98TakesLinesForItsFamilyThroughTheLookup)
{
    AS_WINDOWS_VERSION("win98");
    instdatatest::CInstDataDriver driver("[{driver}]\r\n52={id}.inf\r\n",
                                         {{"{id}.inf",
                                           "[Install]\r\n"
                                           "REGPATH=K,\"HKEY_LOCAL_MACHINE\\Key\"\r\n"
                                           "REGENTER=K,\"Both\",\"either family\",WINNT,WIN9X\r\n"
                                           "REGENTER=K,\"Nt\",\"NT only\",WINNT\r\n"
                                           "REGENTER=K,\"Old\",\"9x only\",WIN9X\r\n"
                                           "REGENTER=K,\"Old\",\"NT override\",WINNT\r\n"}});
    ASSERT_TRUE(driver.Installed());
    CInstDataLookup lookup;
    EXPECT_STREQ("either family", lookup.GetValueForDriver(driver.Name().c_str(), "Key", "Both").c_str());
    EXPECT_STREQ("", lookup.GetValueForDriver(driver.Name().c_str(), "Key", "Nt").c_str());
    EXPECT_STREQ("9x only", lookup.GetValueForDriver(driver.Name().c_str(), "Key", "Old").c_str());
}
