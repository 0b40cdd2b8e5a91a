// The version child: a run counts only when the child ran exactly the named test
// and it passed, read back from the child's own report.
#include "tests/support/files.h"
#include "tests/support/process.h"
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Gives report text in the shape gtest's XML has, so ChildRanOnly is checked without starting a
// child.
std::string Report(const std::string& testcases)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites tests=\"1\" name=\"AllTests\">\n" + testcases +
           "</testsuites>\n";
}

std::string Case(const std::string& suite, const std::string& name, const std::string& result = "completed",
                 const std::string& body = "")
{
    // classname comes after name here; ChildRanOnly finds each attribute by its name, not by its
    // place.
    std::string element = "  <testcase name=\"" + name + "\" file=\"x.cpp\" line=\"1\" status=\"run\" result=\"" +
                          result + "\" time=\"0\" classname=\"" + suite + "\"";
    // A body turns the self-closing element into an open one with a closing tag, as a failure or
    // skipped element needs.
    return body.empty() ? element + " />\n" : element + ">\n" + body + "  </testcase>\n";
}

} // namespace

TEST(VersionChild, ReportMustShowExactlyTheNamedTestPassed)
{
    struct {
        const char* pszCase;
        std::string report;  // empty: no report written
        DWORD dwExitCode;
        bool fPassed;
    } const cases[] = {
        {"passed", Report(Case("Suite", "Name")), 0, true},
        {"parameterised", Report(Case("Prefix/Suite", "Name/0")), 0, true},
        {"no report", "", 0, false},
        {"filter matched nothing", Report(""), 0, false},
        {"another test", Report(Case("Suite", "Other")), 0, false},
        {"two tests", Report(Case("Suite", "Name") + Case("Suite", "Name2")), 0, false},
        {"failure", Report(Case("Suite", "Name", "completed", "    <failure message=\"x\" />\n")), 1, false},
        {"skipped", Report(Case("Suite", "Name", "skipped", "    <skipped message=\"x\" />\n")), 0, false},
        {"exit code", Report(Case("Suite", "Name")), 3, false},
    };
    CTempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszCase);
        std::string path = dir.File("report.xml");
        // Deleted before each case so the "no report" case finds none and no case reads the
        // previous one's file.
        DeleteFileA(path.c_str());
        if (!c.report.empty()) {
            ASSERT_TRUE(WriteTextFile(path, c.report));
        }
        // The parameterised case needs its own filter, since its report has classname
        // "Prefix/Suite" and name "Name/0".
        std::string filter = std::string(c.pszCase) == "parameterised" ? "Prefix/Suite.Name/0" : "Suite.Name";
        EXPECT_EQ(c.fPassed, static_cast<bool>(ChildRanOnly(filter, c.dwExitCode, path)));
    }
}

TEST(VersionChild, FilterThatMatchesNothingFails)
{
    // A real child starts and writes a report with no testcase, which must fail rather than pass
    // with nothing run.
    EXPECT_FALSE(RunTestAsVersion("winxp", "VersionChild.NoSuchTest"));
}

TEST(VersionChild, ChildSeesItsVersion)
{
    // In the parent this starts the child as "vista" and returns; only the child reaches the
    // checks, where Vista must read as 6.0.
    AS_WINDOWS_VERSION("vista");
    OSVERSIONINFOA info = {};
    info.dwOSVersionInfoSize = sizeof(info);
    ASSERT_TRUE(GetVersionExA(&info));
    EXPECT_EQ(6u, info.dwMajorVersion);
    EXPECT_EQ(0u, info.dwMinorVersion);
}
