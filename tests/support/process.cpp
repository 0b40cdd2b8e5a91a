/*
 * Starts child processes and runs one test of this program in a renamed copy that Wine reports as
 * another Windows version. RunTestAsVersion copies the running executable and sets the child
 * marker and fixture-directory variables, which the child inherits because StartProcess passes no
 * environment of its own. It registers the version override for the copy's name, runs the copy
 * with a gtest filter and an XML report option, and then clears the marker and the override.
 * ChildRanOnly judges the run from the report text and the exit code, and IsVersionChild lets the
 * body behind AS_WINDOWS_VERSION know it runs in the child.
 */
#include "tests/support/process.h"
#include "tests/support/files.h"
#include "tests/support/registry.h"
#include <gtest/gtest.h>
#include <vector>

namespace testsupport {

namespace {
// Only its presence marks the child; RunTestAsVersion sets it to "1" just around the child's
// start.
const char kChildVariable[] = "AGENT_TEST_VERSION_CHILD";
}

HANDLE StartProcess(const std::string& commandLine)
{
    // CreateProcess needs a writable command-line buffer, so it gets a zero-terminated copy rather
    // than the string's own storage.
    std::vector<char> cmd(commandLine.begin(), commandLine.end());
    cmd.push_back('\0');
    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(NULL, cmd.data(), NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi))
        return NULL;
    // The thread handle is closed at once so it does not leak; the caller must close the returned
    // process handle.
    CloseHandle(pi.hThread);
    return pi.hProcess;
}

bool RunProcess(const std::string& commandLine, DWORD* pdwExitCode, DWORD dwTimeoutMs)
{
    HANDLE hProcess = StartProcess(commandLine);
    if (hProcess == NULL)
        return false;
    // A child that runs past the limit is killed with exit code 999, and the function still
    // reports false.
    bool fEnded = WaitForSingleObject(hProcess, dwTimeoutMs) == WAIT_OBJECT_0;
    if (!fEnded)
        TerminateProcess(hProcess, 999);
    // 999 stays as the code if GetExitCodeProcess fails, so the caller never gets an unset value.
    DWORD dwCode = 999;
    GetExitCodeProcess(hProcess, &dwCode);
    CloseHandle(hProcess);
    if (pdwExitCode != NULL)
        *pdwExitCode = dwCode;
    return fEnded;
}

bool IsVersionChild()
{
    char szValue[8] = {0};
    // Any value counts: one longer than the buffer still makes the call return the needed size,
    // which is above zero.
    return GetEnvironmentVariableA(kChildVariable, szValue, sizeof(szValue)) > 0;
}

std::string CurrentTestFilter()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // For a parameterised test this gives e.g. "Prefix/Suite.Name/0", which is also how
    // ChildRanOnly rebuilds the name from the report.
    return std::string(info->test_suite_name()) + "." + info->name();
}

namespace {

// The value of an attribute inside one element's text; empty when it is not there.
std::string Attribute(const std::string& element, const std::string& name)
{
    // The leading space and the quote keep name=" from matching inside classname="; e.g. in `
    // name="N" classname="S"` the name "name" yields N.
    const std::string start = " " + name + "=\"";
    size_t nStart = element.find(start);
    if (nStart == std::string::npos)
        return std::string();
    nStart += start.size();
    size_t nEnd = element.find('"', nStart);
    return nEnd == std::string::npos ? std::string() : element.substr(nStart, nEnd - nStart);
}

} // namespace

std::string ReportOption(const std::string& reportPath)
{
    return "--gtest_output=xml:" + reportPath;
}

::testing::AssertionResult ChildRanOnly(const std::string& testFilter, DWORD dwExitCode,
                                        const std::string& reportPath)
{
    std::string report;
    // Without a report nothing is known of what ran, whatever the exit code.
    if (!ReadTextFile(reportPath, &report))
        return ::testing::AssertionFailure() << "the child (exit code " << dwExitCode << ") wrote no report";
    size_t nCase = report.find("<testcase ");
    if (nCase == std::string::npos)
        return ::testing::AssertionFailure() << "the child ran no test: no test matches " << testFilter;
    // A second testcase element anywhere after the first means the filter matched more than one
    // test.
    if (report.find("<testcase ", nCase + 1) != std::string::npos)
        return ::testing::AssertionFailure() << "the child ran more than " << testFilter;
    // The element's text up to its first '>' holds its attributes, e.g. classname "Suite" and name
    // "Name" give "Suite.Name".
    const std::string element = report.substr(nCase, report.find('>', nCase) - nCase);
    const std::string ran = Attribute(element, "classname") + "." + Attribute(element, "name");
    if (ran != testFilter)
        return ::testing::AssertionFailure() << "the child ran " << ran << ", not " << testFilter;
    // A skipped test has result "skipped", not "completed", so it fails here even without a
    // failure element.
    if (Attribute(element, "status") != "run" || Attribute(element, "result") != "completed")
        return ::testing::AssertionFailure() << "the child did not complete " << testFilter << ": " << element;
    // A failure element or a nonzero exit code each fails the run, so a child that passed its test
    // but exited badly is caught too.
    if (report.find("<failure") != std::string::npos || dwExitCode != 0)
        return ::testing::AssertionFailure() << testFilter << " failed in the child (exit code " << dwExitCode
                                             << "):\n" << report;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult RunTestAsVersion(const std::string& version, const std::string& testFilter)
{
    CTempDir dir;
    // Wine's override is keyed by executable name, so the copy gets a name of its own and the
    // running program keeps its version.
    std::string exeName = "vchild_" + version + ".exe";
    std::string copy = dir.File(exeName);
    if (!CopyFileA(ExePath().c_str(), copy.c_str(), FALSE))
        return ::testing::AssertionFailure() << "the program could not be copied for " << version;
    // Fixtures are found beside the running program; the copy finds them through this.
    SetEnvironmentVariableA("AGENT_TEST_BIN_DIR", ExeDir().c_str());
    // Set before the start so the child inherits it, and cleared right after so later children are
    // not taken for version children.
    SetEnvironmentVariableA(kChildVariable, "1");
    SetWineVersionFor(exeName, version);
    const std::string report = dir.File("report.xml");
    DWORD dwCode = 999;
    // The child gets 60 seconds before RunProcess kills it.
    bool fRan = RunProcess("\"" + copy + "\" --gtest_filter=" + testFilter + " \"" + ReportOption(report) + "\"",
                           &dwCode, 60000);
    SetEnvironmentVariableA(kChildVariable, NULL);
    // The override is removed whether or not the child ran.
    SetWineVersionFor(exeName, "");
    if (!fRan)
        return ::testing::AssertionFailure() << "the child did not start or did not end in time";
    return ChildRanOnly(testFilter, dwCode, report);
}

} // namespace testsupport
