// The extra items: commands from 950 on opened by the shell, commands below
// 950 started as a utility, as the driver-update program or as a program with
// the printer's identity on its command line.
#include "frame/mainframe.h"
#include "frame/programstart.h"
#include "tests/frame/commandfixture.h"
#include "tests/support/logcapture.h"

using namespace testsupport;

namespace {

// The identity appended to plain commands below 950. Its port is "FILE:", the installed printer's
// port.
const char kIdentity[] = " /P \"TA Commands Printer\" /M \"CMDMODEL\" /D \"TA Commands Driver\" /O \"FILE:\"";

// The arguments of a command line: what follows the program, quoted or not.
std::string ArgumentsOf(const std::string& cmdline)
{
    // The program ends at the closing quote when the line starts with one, and otherwise at the
    // first blank. For example, "\"C:\\a b\\x.exe\" /k" gives "/k". A line with no arguments gives
    // an empty string.
    size_t nEnd = cmdline[0] == '"' ? cmdline.find('"', 1) + 1 : cmdline.find(' ');
    if (nEnd == std::string::npos || nEnd >= cmdline.size())
        return std::string();
    // Blanks after the program are skipped, so "x.exe  /k" also gives "/k".
    return cmdline.substr(cmdline.find_first_not_of(' ', nEnd));
}

const ProgramRun* RunOf(const std::vector<ProgramRun>& runs, const std::string& arguments)
{
    // The first run whose arguments match exactly is returned, and nullptr if none do.
    for (const ProgramRun& run : runs) {
        if (ArgumentsOf(run.cmdline) == arguments)
            return &run;
    }
    return nullptr;
}

// Each line was logged and run, by the program file given.
template <size_t N>
void ExpectStarted(const std::vector<ProgramRun>& runs, const std::string& program, const std::string (&lines)[N],
                   const CLogCapture& log)
{
    for (const std::string& cmdline : lines) {
        const ProgramRun* pRun = nullptr;
        // If several runs share a command line, the last one is taken.
        for (const ProgramRun& run : runs)
            pRun = run.cmdline == cmdline ? &run : pRun;
        ASSERT_NE(nullptr, pRun) << cmdline;
        EXPECT_TRUE(SameFile(program, pRun->module)) << pRun->module;
        EXPECT_TRUE(log.HasLine("CMainFrame::OnAux : command line : " + cmdline));
    }
}

using ExtraItems = CommandsTest;

TEST_F(ExtraItems, ShellOpensTheProgramWithTheParametersAfterBarOrFromTheSlash)
{
    const std::string program = BinFile("fakeprog.exe");
    // Blanks surround the program and the bar, and a second bar sits inside the parameters.
    const std::string barCommand = "  " + program + "  |  /x a|b ";
    Install({{"950", InstQuoted(barCommand)},
             {"951", InstQuoted(program + " /y /z")},
             {"952", InstQuoted(program)}});
    CLogCapture log;
    // Item 953 has no command and must start nothing. That is why three runs are expected from
    // four items.
    for (UINT nID : {950u, 951u, 952u, 953u})
        m_frame->OnAux(nID);
    std::vector<ProgramRun> runs = WaitForRuns(3);
    ASSERT_EQ(3u, runs.size());
    // Only the first bar splits the command, so "a|b" stays whole. Without a bar the parameters
    // start at the slash, and a bare program gets none.
    for (const char* pszArguments : {"/x a|b", "/y /z", ""}) {
        const ProgramRun* pRun = RunOf(runs, pszArguments);
        ASSERT_NE(nullptr, pRun) << pszArguments;
        EXPECT_TRUE(SameFile(program, pRun->module));
        EXPECT_TRUE(SameFile(CurrentFolder(), pRun->cwd)) << pRun->cwd;
    }
    EXPECT_TRUE(log.HasLine("CMainFrame::OnAux : id : 950"));
    EXPECT_TRUE(log.HasLine("over ID:950 param : " + barCommand));
    EXPECT_TRUE(log.HasLine("ExeName : " + program));
    EXPECT_TRUE(log.HasLine("parameter : /x a|b"));
    EXPECT_TRUE(log.HasLine("parameter : /y /z"));
    EXPECT_TRUE(log.HasLine("parameter : "));
    EXPECT_TRUE(log.HasLine("CMainFrame::OnAux : Param : "));  // 953 has no command
    // Shell-opened items never pass through StartExe.
    EXPECT_EQ(std::string::npos, log.Text().find("CMainFrame::StartExe"));
    // The port stays "OLD:" because shell items never look up the printer's identity.
    EXPECT_STREQ("OLD:", m_frame->m_szPortName);
}

TEST_F(ExtraItems, ProgramWithTheIdentityStartsTheFileItNames)
{
    Install({{"920", InstQuoted(m_extraProgram)},
             {"921", InstQuoted("\"" + m_extraProgram + "\" /k")},
             {"922", InstQuoted(m_programDir + "\\missing.exe /k")}});
    CLogCapture log;
    // Item 922 is run first and starts nothing, so exactly two runs are expected.
    for (UINT nID : {922u, 920u, 921u})
        m_frame->OnAux(nID);
    std::vector<ProgramRun> runs = WaitForRuns(2);
    ASSERT_EQ(2u, runs.size());
    const std::string expected[] = {m_extraProgram + kIdentity, "\"" + m_extraProgram + "\" /k" + kIdentity};
    ExpectStarted(runs, m_extraProgram, expected, log);
    // For the missing program the log names the absent file and the decoy, install\ta.exe. The
    // decoy is where the blank in "ta status" would end an unquoted path.
    EXPECT_TRUE(log.HasLine("CMainFrame::StartExe : program file not found : " + m_programDir + "\\missing.exe"));
    EXPECT_TRUE(log.HasLine("CMainFrame::StartExe : another program would start in its place : " + m_decoy));
    EXPECT_TRUE(log.HasLine("CMainFrame::OnAux : printer name : TA Commands Printer"));
    EXPECT_TRUE(log.HasLine("CMainFrame::OnAux : port name : FILE:"));
    EXPECT_TRUE(log.HasLine("CMainFrame::OnAux : model id : CMDMODEL"));
    EXPECT_TRUE(log.HasLine("CMainFrame::OnAux : driver name : TA Commands Driver"));
    // Plain extra items refresh the port from the spooler.
    EXPECT_STREQ("FILE:", m_frame->m_szPortName);
}

// ".exe" in an argument, or inside a folder name, is not where the program's
// path ends: both commands start the program they name, not the one planted
// where the folder's blank would end its path.
TEST_F(ExtraItems, ExeInAnArgumentOrAFolderNameStartsTheNamedProgram)
{
    const std::string tool = m_install.File("tool.exe");
    const std::string dotted = m_install.File("my app.executables");
    ASSERT_TRUE(CreateDirectoryA(dotted.c_str(), NULL));
    const std::string dottedTool = dotted + "\\tool.exe";
    // A copy named my.exe is planted where the blank in "my app.executables" would end the path.
    for (const std::string& copy : {tool, dottedTool, m_install.File("my.exe")})
        ASSERT_TRUE(CopyFileA(BinFile("fakeprog.exe").c_str(), copy.c_str(), FALSE)) << copy;
    // The program is named without its extension, and ".exe" appears only in an argument. The run
    // must be tool.exe, not something cut at "setup.exe".
    const std::string argumentCommand = m_install.File("tool") + " /in C:\\data\\setup.exe";
    const std::string folderCommand = dottedTool + " /x";
    Install({{"920", InstQuoted(argumentCommand)}, {"921", InstQuoted(folderCommand)}});
    CLogCapture log;
    m_frame->OnAux(920);
    m_frame->OnAux(921);
    std::vector<ProgramRun> runs = WaitForRuns(2);
    ASSERT_EQ(2u, runs.size());
    const std::string argumentLine[] = {argumentCommand + kIdentity};
    ExpectStarted(runs, tool, argumentLine, log);
    const std::string folderLine[] = {folderCommand + kIdentity};
    ExpectStarted(runs, dottedTool, folderLine, log);
}

TEST_F(ExtraItems, BarCommandBelow950IsOneCommandLine)
{
    // Below 950 the bar is not a separator. The whole text plus the identity is one command line.
    const std::string command = m_extraProgram + "|/x";
    Install({{"949", InstQuoted(command)}});
    CLogCapture log;
    m_frame->OnAux(949);
    std::vector<ProgramRun> runs = WaitForRuns(1);
    ASSERT_EQ(1u, runs.size());
    const std::string expected[] = {command + kIdentity};
    ExpectStarted(runs, m_extraProgram, expected, log);
    EXPECT_EQ(std::string::npos, log.Text().find("over ID:950"));
}

TEST_F(ExtraItems, RefusedLinesStartNothing)
{
    // 440 characters of arguments plus the identity exceed the limit.
    Install({{"920", InstQuoted(m_extraProgram + " " + std::string(440, 'a'))},
             {"921", InstQuoted(m_extraProgram)}});
    {
        CLogCapture log;
        m_frame->OnAux(920);
        EXPECT_TRUE(log.HasLine("CMainFrame::OnAux : command line too long"));
        EXPECT_EQ(std::string::npos, log.Text().find("CMainFrame::StartExe"));
    }
    {
        CLogCapture log;
        // A line of COMMAND_LINE_SIZE characters beyond the program is refused, and so is NULL.
        EXPECT_FALSE(m_frame->StartExe((m_extraProgram + " " + std::string(COMMAND_LINE_SIZE, 'a')).c_str()));
        EXPECT_FALSE(m_frame->StartExe(NULL));
        EXPECT_TRUE(log.HasLine("CMainFrame::StartExe : command line too long"));
    }
    // A quote in the model would break the quoted identity, so OnAux starts nothing.
    lstrcpyA(m_frame->m_szModelID, "CMD\" /R \"MODEL");
    CLogCapture log;
    m_frame->OnAux(921);
    EXPECT_TRUE(log.HasLine("CMainFrame::OnAux : printer identity holds a quote, nothing started"));
    EXPECT_EQ(std::string::npos, log.Text().find("CMainFrame::StartExe"));
}

TEST_F(ExtraItems, DriverUpdateCommandIsAFormatWithTheProgramsFolder)
{
    const std::string updater = m_programDir + "\\drvupd.exe";
    // With DriverUpdateName set, "%s" is replaced by the updater's folder and "%%" becomes "%".
    // The upper-case full path in 931 runs whole. Items 932 to 936 use %n, a second %s, an unknown
    // %x, a lone trailing % and a width, and each is refused.
    Install({{"930", InstQuoted("%sDRVUPD.EXE /update 100%%")},
             {"931", InstQuoted(m_programDir + "\\DRVUPD.EXE /whole")},
             {"932", InstQuoted("%sDRVUPD.EXE %n")},
             {"933", InstQuoted("%sDRVUPD.EXE%s")},
             {"934", InstQuoted("%xDRVUPD.EXE")},
             {"935", InstQuoted("%sDRVUPD.EXE %")},
             {"936", InstQuoted("%5sDRVUPD.EXE")}},
            {{"DriverUpdateName", Quoted(updater)}});
    CLogCapture log;
    for (UINT nID = 930; nID <= 936; ++nID)
        m_frame->OnAux(nID);
    std::vector<ProgramRun> runs = WaitForRuns(2);
    ASSERT_EQ(2u, runs.size());
    const std::string expected[] = {m_programDir + "\\DRVUPD.EXE /update 100%", m_programDir + "\\DRVUPD.EXE /whole"};
    ExpectStarted(runs, updater, expected, log);
    for (const char* pszFormat : {"%sDRVUPD.EXE %n", "%sDRVUPD.EXE%s", "%xDRVUPD.EXE", "%sDRVUPD.EXE %",
                                  "%5sDRVUPD.EXE"})
        EXPECT_TRUE(log.HasLine(std::string("CMainFrame::OnAux : driver-update command refused : ") + pszFormat));
    // No identity is ever added to a driver-update command.
    EXPECT_EQ(std::string::npos, log.Text().find(" /P \""));
    EXPECT_STREQ("OLD:", m_frame->m_szPortName);
}

TEST_F(ExtraItems, UtilityCommandWinsOverTheDriverUpdate)
{
    CTempDir records;
    const std::string utyRecord = records.File("uty.txt");
    // The utility writes its record to the file named by UTYDLL_RECORD.
    SetEnvironmentVariableA("UTYDLL_RECORD", utyRecord.c_str());
    const std::string command = BinFile("utydll.dll") + " /U2 UTYDLL.DLL";
    // The command names utydll.dll, which is also the DriverUpdateName and the profile's UTILITY
    // for CMDMODEL. Both paths could therefore claim it.
    Install({{"925", InstQuoted(command)}}, {{"DriverUpdateName", Quoted("C:\\upd\\utydll.dll")}});
    CLogCapture log;
    m_frame->OnAux(925);
    ASSERT_NE(nullptr, m_frame->m_UtyCall.m_hThread);
    // The utility runs on m_UtyCall's thread. The test waits up to 20 s for it before reading the
    // record.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(m_frame->m_UtyCall.m_hThread, 20000));
    SetEnvironmentVariableA("UTYDLL_RECORD", NULL);
    std::string text;
    EXPECT_TRUE(ReadTextFile(utyRecord, &text));
    EXPECT_EQ("2|TA Commands Printer|||\n", text);
    EXPECT_TRUE(log.HasLine("CMainFrame::GetDriverUpdateExeName : csValue : C:\\upd\\utydll.dll"));
    EXPECT_TRUE(log.HasLine("CMainFrame::IsDriverUpdateMenu"));
    EXPECT_TRUE(log.HasLine("CMainFrame::OnUniAux : UtyCall Param : " + command));
    // The utility path is taken and the driver-update start is not, so StartExe is never reached.
    EXPECT_EQ(std::string::npos, log.Text().find("CMainFrame::StartExe"));
}

} // namespace
