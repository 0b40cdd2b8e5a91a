// The status window and the preferences: the status-monitor program started
// with a parameter file, or with the printer on its command line when no file
// can be written or a name holds a quote, the port it is given, and the
// message box when it cannot be started.
#include "frame/mainframe.h"
#include "cmdline/cmdlineinfo.h"
#include "tests/frame/commandfixture.h"
#include "tests/support/logcapture.h"
#include <string.h>
#include <thread>

using namespace testsupport;

namespace {

// Expected bytes of the parameter file for the fixture's printer, one switch per line. The port is
// "FILE:", the port the printer was installed on, not the frame's "OLD:". That difference is how
// the test shows the port came from the spooler. "/E" appears only for the preferences command.
std::string ParamFileText(bool fPref)
{
    return std::string("/P \"TA Commands Printer\"\n/D \"TA Commands Driver\"\n/O \"FILE:\"\n/M \"CMDMODEL\"\n") +
           (fPref ? "/E\n" : "");
}

// The tests that use this path rely on the folder not existing. Pointing TMP and TEMP at it leaves
// no place for a parameter file.
const char kNoTempFolder[] = "C:\\ta-no-such-temp-folder";

// Points TMP and TEMP at a folder while it lives: one that does not exist, so
// that no parameter file can be made, or one of the test's own.
class CTempFolderAt {
public:
    // TMP is saved first and TEMP second. The destructor relies on that order when it reads
    // m_old[0] and m_old[1].
    explicit CTempFolderAt(const std::string& folder)
    {
        for (const char* pszName : {"TMP", "TEMP"}) {
            char szOld[MAX_PATH] = {0};
            // An unset variable leaves the zeroed buffer as it is, so it is saved as an empty
            // string.
            GetEnvironmentVariableA(pszName, szOld, MAX_PATH);
            m_old.push_back(szOld);
            SetEnvironmentVariableA(pszName, folder.c_str());
        }
    }
    ~CTempFolderAt()
    {
        SetEnvironmentVariableA("TMP", m_old[0].c_str());
        SetEnvironmentVariableA("TEMP", m_old[1].c_str());
    }

private:
    std::vector<std::string> m_old;
};

// The names in a folder, "." and ".." left out.
std::vector<std::string> FolderContent(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    // A folder that cannot be listed, such as a missing one, yields an empty vector, the same as
    // an empty folder.
    HANDLE hFind = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (hFind == INVALID_HANDLE_VALUE)
        return names;
    do {
        // Only real entries are kept. An empty result therefore means no file, such as a parameter
        // file, was left behind.
        if (strcmp(found.cFileName, ".") != 0 && strcmp(found.cFileName, "..") != 0)
            names.push_back(found.cFileName);
    } while (FindNextFileA(hFind, &found));
    FindClose(hFind);
    return names;
}

using StatusMonitor = CommandsTest;

TEST_F(StatusMonitor, StartedWithAParameterFileAndThePortFromTheSpooler)
{
    Install({});
    // Both commands run against one installed driver. Each pass resets the state it checks, so the
    // second pass cannot pass on the first one's results.
    for (bool fPref : {false, true}) {
        SCOPED_TRACE(fPref ? "preferences" : "status window");
        // Removing the record makes WaitForRuns count only this pass's run.
        DeleteFileA(m_record.c_str());
        // Starting from "OLD:" means the "FILE:" checked below can only have come from the
        // spooler.
        lstrcpyA(m_frame->m_szPortName, "OLD:");
        CLogCapture log;
        CMessageBoxRecorder boxes;
        if (fPref)
            m_frame->OnPreferences();
        else
            m_frame->OnStatusWindow();
        std::vector<ProgramRun> runs = WaitForRuns(1);
        ASSERT_EQ(1u, runs.size());
        const ProgramRun& run = runs[0];
        EXPECT_TRUE(SameFile(m_statusProgram, run.module)) << run.module;
        // The command line must be the program, a blank, /F and a quoted name. The name is cut out
        // by dropping the prefix and the closing quote. For example, with the prefix "X /F \"" (6
        // characters) and the command line "X /F \"Q_S1\"" (11 characters), substr(6, 4) gives
        // "Q_S1".
        const std::string prefix = m_statusProgram + " /F \"";
        ASSERT_GT(run.cmdline.size(), prefix.size() + 1);
        std::string name = run.cmdline.substr(prefix.size(), run.cmdline.size() - prefix.size() - 1);
        EXPECT_EQ(prefix + name + "\"", run.cmdline);
        // No backslash or quote may appear: the program gets a bare file name, and it must begin
        // with "Q_S".
        EXPECT_EQ(std::string::npos, name.find_first_of("\\\""));
        EXPECT_EQ(0u, name.find("Q_S")) << name;
        EXPECT_EQ(ParamFileText(fPref), run.param);
        // The program is started in the test's own current folder, not in its own folder.
        EXPECT_TRUE(SameFile(CurrentFolder(), run.cwd)) << run.cwd;
        EXPECT_STREQ("FILE:", m_frame->m_szPortName);
        EXPECT_TRUE(boxes.Boxes().empty());
        EXPECT_TRUE(log.HasLine("CMainFrame::StartKIVExe"));
        EXPECT_TRUE(log.HasLine("CMainFrame::StartKIVExe : printer name : TA Commands Printer"));
        EXPECT_TRUE(log.HasLine("CMainFrame::StartKIVExe : port name : FILE:"));
        EXPECT_TRUE(log.HasLine("CMainFrame::StartKIVExe : model id : CMDMODEL"));
        EXPECT_TRUE(log.HasLine("CMainFrame::StartKIVExe : Parameter file"));
        // StartKIVExe logs the same command line that StartExe then receives.
        EXPECT_TRUE(log.HasLine("CMainFrame::StartKIVExe : command line : " + run.cmdline));
        EXPECT_TRUE(log.HasLine("CMainFrame::StartExe : lpszCmdLine : " + run.cmdline));
    }
}

TEST_F(StatusMonitor, PrinterOnTheCommandLineWhenNoParameterFileCanBeMade)
{
    Install({});
    for (bool fPref : {false, true}) {
        SCOPED_TRACE(fPref ? "preferences" : "status window");
        DeleteFileA(m_record.c_str());
        // The recorder stays alive across the call, so any message box would be answered at once
        // rather than block the test.
        CMessageBoxRecorder boxes;
        {
            // The inner block restores TMP and TEMP before the wait, so only the start itself sees
            // the missing folder.
            CTempFolderAt noTemp(kNoTempFolder);
            EXPECT_TRUE(m_frame->StartKIVExe(m_statusProgram.c_str(), fPref));
        }
        std::vector<ProgramRun> runs = WaitForRuns(1);
        ASSERT_EQ(1u, runs.size());
        EXPECT_TRUE(SameFile(m_statusProgram, runs[0].module)) << runs[0].module;
        // Without a parameter file the printer, port and model go on the command line in counted
        // form. Each switch carries the length of its value: "TA Commands Printer" is 19
        // characters, "FILE:" is 5 and "CMDMODEL" is 8. The blank after the model stays even when
        // /E is left out.
        EXPECT_EQ(m_statusProgram + " /P19 \"TA Commands Printer\" /O5 \"FILE:\" /M8 \"CMDMODEL\" " +
                      (fPref ? "/E" : ""),
                  runs[0].cmdline);
        EXPECT_EQ("none", runs[0].param);
    }
}

// A name that holds quotes goes into no parameter file: the counted form
// carries it, and the program reads back the name itself, no switch from it.
TEST_F(StatusMonitor, NameWithQuotesIsPassedCountedWithoutAParameterFile)
{
    Install({});
    // The name is 17 characters long, and its quotes would let a plain quoted form inject /R and
    // /HWND switches.
    const std::string name = "X\" /R /HWND \"4242";
    lstrcpyA(m_frame->m_szPrinterName, name.c_str());  // not installed: the port stays
    CTempDir temp;
    for (bool fPref : {false, true}) {
        SCOPED_TRACE(fPref ? "preferences" : "status window");
        DeleteFileA(m_record.c_str());
        CLogCapture log;
        {
            // The temp folder exists and is the test's own, so any file made there can be seen
            // afterward.
            CTempFolderAt privateTemp(temp.Path());
            EXPECT_TRUE(m_frame->StartKIVExe(m_statusProgram.c_str(), fPref));
        }
        std::vector<ProgramRun> runs = WaitForRuns(1);
        ASSERT_EQ(1u, runs.size());
        // The port is "OLD:" with count 4 because the name is not an installed printer, so the
        // frame keeps its own port.
        EXPECT_EQ(m_statusProgram + " /P17 \"" + name + "\" /O4 \"OLD:\" /M8 \"CMDMODEL\" " + (fPref ? "/E" : ""),
                  runs[0].cmdline);
        EXPECT_EQ("none", runs[0].param);
        EXPECT_TRUE(FolderContent(temp.Path()).empty()) << "the reserved name is given back";
        EXPECT_TRUE(log.HasLine("CCmdLineInfo::WriteParamFile : a value holds a double quote, no file written"));

        // Parsing the line back shows the name returns whole. Nothing inside it is read as /R or
        // /HWND: m_fRemove and m_nHwnd stay 0.
        CCmdLineInfo read(runs[0].cmdline.c_str());
        EXPECT_EQ(name, read.m_szPrinterName.c_str());
        EXPECT_EQ(0, read.m_fRemove);
        EXPECT_EQ(0, read.m_nHwnd);
        EXPECT_STREQ("OLD:", read.m_szPortName.c_str());
        EXPECT_STREQ(kModel, read.m_szModelID.c_str());
        EXPECT_EQ(fPref ? 1 : 0, read.m_fSwitchE);
    }

    // A 480-character model pushes the counted form past the command-line limit.
    lstrcpyA(m_frame->m_szModelID, std::string(480, 'm').c_str());
    DeleteFileA(m_record.c_str());
    CLogCapture log;
    {
        CTempFolderAt privateTemp(temp.Path());
        // The refusal comes before StartExe. The temp folder stays empty and no record file
        // appears, so nothing was run.
        EXPECT_FALSE(m_frame->StartKIVExe(m_statusProgram.c_str(), 0));
    }
    EXPECT_TRUE(log.HasLine("CMainFrame::StartKIVExe : command line too long"));
    EXPECT_EQ(std::string::npos, log.Text().find("CMainFrame::StartExe"));
    EXPECT_TRUE(FolderContent(temp.Path()).empty());
    EXPECT_FALSE(PathExists(m_record));
}

// The spooler gives the driver but not a port too long for its buffer: the
// frame keeps its own port, in the parameter file and in later commands.
TEST_F(StatusMonitor, PortTooLongForTheSpoolerKeepsTheFramesPort)
{
    const char kLongPortPrinter[] = "TA Long Port Printer";
    // Menu item 920 runs a second program, so the port the frame keeps can be seen in a later
    // command as well.
    Install({{"920", InstQuoted(m_extraProgram)}});
    // The 300-character port is what the spooler cannot return into the frame's port buffer.
    ASSERT_TRUE(m_driver->InstallPrinter(kLongPortPrinter, std::string(300, 'L')));
    lstrcpyA(m_frame->m_szPrinterName, kLongPortPrinter);
    EXPECT_TRUE(m_frame->StartKIVExe(m_statusProgram.c_str(), 1));
    m_frame->OnAux(920);
    std::vector<ProgramRun> runs = WaitForRuns(2);
    ASSERT_EQ(2u, runs.size());
    // The two programs start independently, so the runs are matched by module rather than by their
    // order in the record.
    const ProgramRun& status = SameFile(m_statusProgram, runs[0].module) ? runs[0] : runs[1];
    const ProgramRun& extra = &status == &runs[0] ? runs[1] : runs[0];
    EXPECT_TRUE(SameFile(m_statusProgram, status.module)) << status.module;
    // The parameter file carries "OLD:", the frame's own port, not the long one.
    EXPECT_EQ("/P \"TA Long Port Printer\"\n/D \"TA Commands Driver\"\n/O \"OLD:\"\n/M \"CMDMODEL\"\n/E\n", status.param);
    EXPECT_TRUE(SameFile(m_extraProgram, extra.module)) << extra.module;
    // Extra items get the identity as plain quoted /P /M /D /O switches, with no counts.
    EXPECT_EQ(m_extraProgram + " /P \"TA Long Port Printer\" /M \"CMDMODEL\" /D \"TA Commands Driver\" /O \"OLD:\"",
              extra.cmdline);
    EXPECT_STREQ("OLD:", m_frame->m_szPortName);
}

TEST_F(StatusMonitor, CommandLineThatDoesNotFitStartsNothing)
{
    Install({});
    // 250 'p' characters plus 250 'm' characters, in counted form with no parameter file possible,
    // exceed the limit.
    std::string longName(250, 'p');
    lstrcpyA(m_frame->m_szPrinterName, longName.c_str());  // not installed: the port stays
    lstrcpyA(m_frame->m_szModelID, std::string(250, 'm').c_str());
    CLogCapture log;
    // This object lives to the end of the test, so TMP and TEMP stay pointed at the missing folder
    // throughout.
    CTempFolderAt noTemp(kNoTempFolder);
    EXPECT_FALSE(m_frame->StartKIVExe(m_statusProgram.c_str(), 1));
    EXPECT_TRUE(log.HasLine("CMainFrame::StartKIVExe : command line too long"));
    EXPECT_EQ(std::string::npos, log.Text().find("CMainFrame::StartExe"));
    EXPECT_STREQ("OLD:", m_frame->m_szPortName);
}

// Finds the agent's box (caption "NOVRA Tintora") and closes it with OK,
// noting its owner and text.
struct ShownBox {
    bool fFound = false;
    HWND hOwner = NULL;
    std::string text;
};

std::thread CloseBoxLater(ShownBox* pShown)
{
    // OnStatusWindow shows a real, modal message box here. This thread polls for it every 50 ms
    // for up to 400 tries, about 20 s. It looks for a dialog-class window titled MSG_CAPTION and
    // reads its owner and the text of its control 0xFFFF. It then posts IDOK so the call on the
    // test thread can return.
    return std::thread([pShown] {
        for (int nTry = 0; nTry < 400 && !pShown->fFound; ++nTry) {
            Sleep(50);
            HWND hBox = FindWindowA("#32770", MSG_CAPTION);
            if (hBox == NULL)
                continue;
            pShown->fFound = true;
            pShown->hOwner = GetWindow(hBox, GW_OWNER);
            char szText[512] = {0};
            GetDlgItemTextA(hBox, 0xFFFF, szText, sizeof(szText));
            pShown->text = szText;
            PostMessageA(hBox, WM_COMMAND, IDOK, 0);
        }
    });
}

TEST_F(StatusMonitor, ProgramThatCannotStartShowsTheMessageAndDropsTheParameterFile)
{
    // The status program is a text file in a folder whose name holds a blank, so starting it must
    // fail.
    std::string badDir = m_install.File("bad dir");
    ASSERT_TRUE(CreateDirectoryA(badDir.c_str(), NULL));
    m_statusProgram = badDir + "\\Q_S20RN1.EXE";
    ASSERT_TRUE(WriteTextFile(m_statusProgram, "this is not a program"));
    Install({});
    CLogCapture log;
    ShownBox shown;
    std::thread closer = CloseBoxLater(&shown);
    m_frame->OnStatusWindow();
    closer.join();
    EXPECT_TRUE(shown.fFound);
    EXPECT_EQ(m_hWnd, shown.hOwner);
    // Only the part from the first newline on is checked. The text before it is not.
    EXPECT_EQ("\nUnable to open Printer Status window for this printer.",
              shown.text.substr(shown.text.find('\n')));

    std::string text = log.Text();
    // The parameter-file name is taken from the logged command line, between the opening quote and
    // the next one.
    const std::string mark = "CMainFrame::StartKIVExe : command line : " + m_statusProgram + " /F \"";
    size_t nName = text.find(mark);
    ASSERT_NE(std::string::npos, nName);
    nName += mark.size();
    std::string name = text.substr(nName, text.find('"', nName) - nName);
    EXPECT_EQ(0u, name.find("Q_S")) << name;
    // The failed start must not leave the parameter file in the temp folder.
    EXPECT_FALSE(PathExists(TempFolder() + name)) << name;
    EXPECT_FALSE(PathExists(m_record));
}

TEST_F(StatusMonitor, NoStatusMonitorProgramShowsThePreferencesMessage)
{
    // No Q_SRUN value is written, so there is no status program to start.
    Install({}, {}, false);
    CMessageBoxRecorder boxes;
    m_frame->OnPreferences();
    // The recorder answers the single box with IDOK and keeps its owner, text, caption and style
    // for the checks that follow.
    ASSERT_EQ(1u, boxes.Boxes().size());
    const CMessageBoxRecorder::Box& box = boxes.Boxes()[0];
    EXPECT_EQ(m_hWnd, box.hOwner);
    EXPECT_EQ(MSG_PREF_FAIL, box.text);
    EXPECT_EQ(MSG_CAPTION, box.caption);
    EXPECT_EQ(UINT(MB_OK), box.uStyle);
    // The port stays "OLD:", which shows the frame never replaced it from the spooler.
    EXPECT_STREQ("OLD:", m_frame->m_szPortName);
}

} // namespace
