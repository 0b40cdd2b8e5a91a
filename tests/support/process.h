// Test helpers: child processes, and running a test in a child that sees
// another Windows version (Wine's per-program version override).
#pragma once
#include <windows.h>
#include <gtest/gtest.h>
#include <string>

namespace testsupport {

// Starts the command line and waits for it; false when it did not start or
// did not end within the time. The exit code goes to *pdwExitCode.
bool RunProcess(const std::string& commandLine, DWORD* pdwExitCode, DWORD dwTimeoutMs = 30000);

// Starts the command line and returns at once; the caller owns the process handle.
HANDLE StartProcess(const std::string& commandLine);

// True inside a child started by RunTestAsVersion.
bool IsVersionChild();

// Runs the named test of this program (gtest filter) in a copy of the program
// that Wine reports as the given version ("win98", "nt40", "win2k", "winxp", "win7",
// "vista", "win10"). Succeeds when the child ran exactly that test and it passed
// (see ChildRanOnly); a filter that matches nothing fails.
::testing::AssertionResult RunTestAsVersion(const std::string& version, const std::string& testFilter);

// The gtest option that makes a child write its XML report to the path.
std::string ReportOption(const std::string& reportPath);
// Reads a child's exit code and XML report: success only when the report names exactly
// one test, the one of the filter ("Suite.Name"), run to completion without failure.
::testing::AssertionResult ChildRanOnly(const std::string& testFilter, DWORD dwExitCode,
                                        const std::string& reportPath);

// The current test as a gtest filter: "Suite.Name".
std::string CurrentTestFilter();

} // namespace testsupport

// Runs the body only in the version child; in the normal run, starts that child
// with the version given and expects it to pass. Use as the first statement of a test:
//   AS_WINDOWS_VERSION("win98");
#define AS_WINDOWS_VERSION(version)                                                              \
    do {                                                                                          \
        if (!testsupport::IsVersionChild()) {                                                     \
            ASSERT_TRUE(testsupport::RunTestAsVersion(version, testsupport::CurrentTestFilter()))  \
                << "the test failed when run as " << version;                                     \
            return;                                                                               \
        }                                                                                         \
    } while (0)
