// The program file of an ambiguous command, and the driver-update format.
#include "frame/programstart.h"
#include "tests/support/files.h"
#include "tests/support/logcapture.h"
#include <gtest/gtest.h>
#include <string>

using namespace testsupport;

namespace {

// An unquoted command with a blank can name a file at each blank. The full ".exe" path is reported
// only when it exists; otherwise the result is 0 exactly when a shorter ".exe" prefix exists as a
// file, and 1 with an empty path in every other case.
TEST(ProgramFile, UnquotedExePathWithABlankNamesTheFileUnlessAnotherWouldStart)
{
    CTempDir dir;
    const std::string folder = dir.File("a b.exe");  // a folder, not a program
    // A folder named like a program counts as no file, so "a b.exe\x.exe" finds no shorter
    // program.
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), NULL));
    const std::string program = dir.File("ta prog.exe");
    ASSERT_TRUE(WriteTextFile(program, "x"));
    const std::string upper = dir.File("ta prog.EXE");
    const std::string dotted = dir.File("my app.executables");
    ASSERT_TRUE(CreateDirectoryA(dotted.c_str(), NULL));
    ASSERT_TRUE(WriteTextFile(dotted + "\\tool.exe", "x"));
    ASSERT_TRUE(WriteTextFile(dir.File("my.exe"), "x"));  // planted where "my app..." would find it
    // "ta.exe" is the shorter part that every missing "ta …" command would start in place of the
    // command's own program.
    ASSERT_TRUE(WriteTextFile(dir.File("ta.exe"), "x"));
    struct {
        std::string command;
        BOOL fResult;
        std::string file;
    } const cases[] = {
        {program + " /a b", 1, program},
        {"  " + upper + "\t/a", 1, upper},
        {program, 1, program},
        {dotted + "\\tool.exe /x", 1, dotted + "\\tool.exe"},
        {dotted + "\\tool.exe|/x", 1, dotted + "\\tool.exe"},
        {"\"" + program + "\" /a", 1, ""},
        {"\"" + dir.File("ta missing.exe") + "\" /a", 1, ""},
        {"C:\\nospace\\x.exe /a b", 1, ""},
        {"C:\\a b\\run.bat /x", 1, ""},
        {"", 1, ""},
        // ".exe" in an argument: the command names no ".exe" program
        {dir.File("ta /in C:\\data\\setup.exe"), 1, ""},
        {dir.File("ta -in C:\\data\\setup.exe"), 1, ""},
        {dir.File("ta x|setup.exe"), 1, ""},
        // missing, and no shorter part names a file: started as it stands
        {dir.File("other prog.exe /a"), 1, ""},
        {folder + "\\x.exe", 1, ""},
        // missing, and a shorter part names a file that would start instead
        {dir.File("ta missing.exe /a"), 0, ""},
        {dir.File("ta missing.exe|/a"), 0, ""},
        {dir.File("ta data\\setup.exe"), 0, ""},
        {dir.File("my app.executables\\gone.exe"), 0, ""},
        {dir.File("ta " + std::string(260, 'x') + ".exe"), 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        char szProgram[MAX_PATH];
        // Filling with 'z' makes any case that leaves the output unwritten or unterminated fail
        // the comparison instead of matching by chance.
        memset(szProgram, 'z', sizeof(szProgram));
        EXPECT_EQ(c.fResult, FindProgramFile(c.command.c_str(), szProgram, MAX_PATH));
        EXPECT_EQ(c.file, szProgram);
    }
    // A NULL command is accepted and yields an empty path, while a zero size or a NULL buffer is
    // refused.
    char szProgram[MAX_PATH] = "z";
    EXPECT_TRUE(FindProgramFile(NULL, szProgram, MAX_PATH));
    EXPECT_STREQ("", szProgram);
    EXPECT_FALSE(FindProgramFile(program.c_str(), szProgram, 0));
    EXPECT_FALSE(FindProgramFile(program.c_str(), NULL, MAX_PATH));
}

// A refused command logs both the missing file and the shorter program that would start. A missing
// file with no such program logs only the first line.
TEST(ProgramFile, MissingFileAndTheProgramInItsPlaceAreLogged)
{
    CTempDir dir;
    ASSERT_TRUE(WriteTextFile(dir.File("ta.exe"), "x"));
    char szProgram[MAX_PATH];
    {
        CLogCapture log;
        EXPECT_FALSE(FindProgramFile(dir.File("ta b\\prog.exe /x").c_str(), szProgram, MAX_PATH));
        EXPECT_TRUE(log.HasLine("CMainFrame::StartExe : program file not found : " + dir.File("ta b\\prog.exe")));
        EXPECT_TRUE(log.HasLine("CMainFrame::StartExe : another program would start in its place : " +
                                dir.File("ta.exe")));
    }
    CLogCapture log;
    // No "C:\no.exe" exists, so the command is allowed and nothing is named in its place.
    EXPECT_TRUE(FindProgramFile("C:\\no such\\prog.exe /x", szProgram, MAX_PATH));
    EXPECT_TRUE(log.HasLine("CMainFrame::StartExe : program file not found : C:\\no such\\prog.exe"));
    EXPECT_EQ(std::string::npos, log.Text().find("in its place"));
}

// The format may hold at most one bare "%s" plus any number of "%%" escapes. Any other conversion,
// flag, width, length modifier, second "%s" or lone trailing "%" is refused with an empty line.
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
        // Same 'z' fill as above, so a refused format must still write an empty string.
        memset(szLine, 'z', sizeof(szLine));
        EXPECT_EQ(c.fResult, FormatDriverUpdateLine(szLine, COMMAND_LINE_SIZE, c.pszFormat, dir.c_str()));
        EXPECT_EQ(c.line, szLine);
    }
}

TEST(DriverUpdateFormat, LineMustFitItsBuffer)
{
    const std::string dir(300, 'd');
    char szLine[COMMAND_LINE_SIZE];
    // The 300 'd's plus COMMAND_LINE_SIZE-1-300 'f's give exactly COMMAND_LINE_SIZE-1 characters,
    // leaving room only for the terminator.
    const std::string fits = "%s" + std::string(COMMAND_LINE_SIZE - 1 - dir.size(), 'f');
    EXPECT_TRUE(FormatDriverUpdateLine(szLine, COMMAND_LINE_SIZE, fits.c_str(), dir.c_str()));
    EXPECT_EQ(COMMAND_LINE_SIZE - 1u, strlen(szLine));
    CLogCapture log;
    // One more 'f' overflows by a single character. The call is refused, the line is emptied and
    // the overflow is logged.
    EXPECT_FALSE(FormatDriverUpdateLine(szLine, COMMAND_LINE_SIZE, (fits + "f").c_str(), dir.c_str()));
    EXPECT_STREQ("", szLine);
    EXPECT_TRUE(log.HasLine("CMainFrame::OnAux : command line too long"));
}

} // namespace
