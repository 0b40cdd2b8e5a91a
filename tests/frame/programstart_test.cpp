// The program file of an ambiguous command, and the driver-update format.
#include "frame/programstart.h"
#include "tests/support/files.h"
#include "tests/support/logcapture.h"
#include <gtest/gtest.h>
#include <string>

using namespace testsupport;

namespace {

TEST(ProgramFile, UnquotedCommandWithABlankBeforeItsExeNamesTheFile)
{
    CTempDir dir;
    const std::string folder = dir.File("a b.exe");  // a folder, not a program
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), NULL));
    const std::string program = dir.File("ta prog.exe");
    ASSERT_TRUE(WriteTextFile(program, "x"));
    const std::string upper = dir.File("ta prog.EXE");
    struct {
        std::string command;
        BOOL fResult;
        std::string file;
    } const cases[] = {
        {program + " /a b", 1, program},
        {"  " + upper, 1, upper},
        {"\"" + program + "\" /a", 1, ""},
        {"C:\\nospace\\x.exe /a b", 1, ""},
        {"C:\\a b\\run.bat /x", 1, ""},
        {"", 1, ""},
        {dir.File("ta missing.exe /a"), 0, ""},
        {folder + "\\x.exe", 0, ""},
        {dir.File("ta " + std::string(260, 'x') + ".exe"), 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        char szProgram[MAX_PATH];
        memset(szProgram, 'z', sizeof(szProgram));
        EXPECT_EQ(c.fResult, FindProgramFile(c.command.c_str(), szProgram, MAX_PATH));
        EXPECT_EQ(c.file, szProgram);
    }
    char szProgram[MAX_PATH] = "z";
    EXPECT_TRUE(FindProgramFile(NULL, szProgram, MAX_PATH));
    EXPECT_STREQ("", szProgram);
    EXPECT_FALSE(FindProgramFile(program.c_str(), szProgram, 0));
    EXPECT_FALSE(FindProgramFile(program.c_str(), NULL, MAX_PATH));
}

TEST(ProgramFile, MissingFileIsLogged)
{
    CLogCapture log;
    char szProgram[MAX_PATH];
    EXPECT_FALSE(FindProgramFile("C:\\no such\\prog.exe /x", szProgram, MAX_PATH));
    EXPECT_TRUE(log.HasLine("CMainFrame::StartExe : program file not found : C:\\no such\\prog.exe"));
}

TEST(DriverUpdateFormat, OneStringConversionAndPercentSigns)
{
    const std::string dir = "C:\\Program Files\\NOVRA\\";
    struct {
        const char* pszFormat;
        BOOL fResult;
        std::string line;
    } const cases[] = {
        {"%sDRVUPD.EXE /a", 1, dir + "DRVUPD.EXE /a"},
        {"\"%sDRVUPD.EXE\" 100%% %%s", 1, "\"" + dir + "DRVUPD.EXE\" 100% %s"},
        {"C:\\DRVUPD.EXE", 1, "C:\\DRVUPD.EXE"},
        {"", 1, ""},
        {"%s%s", 0, ""},
        {"%sX %n", 0, ""},
        {"%x", 0, ""},
        {"%d%s", 0, ""},
        {"%5s", 0, ""},
        {"%-s", 0, ""},
        {"%ls", 0, ""},
        {"%S", 0, ""},
        {"100%", 0, ""},
        {"%", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszFormat);
        char szLine[COMMAND_LINE_SIZE];
        memset(szLine, 'z', sizeof(szLine));
        EXPECT_EQ(c.fResult, FormatDriverUpdateLine(szLine, COMMAND_LINE_SIZE, c.pszFormat, dir.c_str()));
        EXPECT_EQ(c.line, szLine);
    }
}

TEST(DriverUpdateFormat, LineMustFitItsBuffer)
{
    const std::string dir(300, 'd');
    char szLine[COMMAND_LINE_SIZE];
    const std::string fits = "%s" + std::string(COMMAND_LINE_SIZE - 1 - dir.size(), 'f');
    EXPECT_TRUE(FormatDriverUpdateLine(szLine, COMMAND_LINE_SIZE, fits.c_str(), dir.c_str()));
    EXPECT_EQ(COMMAND_LINE_SIZE - 1u, strlen(szLine));
    CLogCapture log;
    EXPECT_FALSE(FormatDriverUpdateLine(szLine, COMMAND_LINE_SIZE, (fits + "f").c_str(), dir.c_str()));
    EXPECT_STREQ("", szLine);
    EXPECT_TRUE(log.HasLine("CMainFrame::OnAux : command line too long"));
}

} // namespace
