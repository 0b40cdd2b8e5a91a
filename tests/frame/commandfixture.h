// Test helpers for the frame's commands: a frame with a hidden window of its
// own for a printer of a test driver, the fake program's run records, and
// message boxes counted through the seam.
#pragma once
#include "frame/mainframe.h"
#include "statusmap/rtltext.h"
#include "tests/support/driverfixture.h"
#include "tests/support/files.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// One run of fakeprog.exe.
struct ProgramRun {
    std::string module;
    std::string cmdline;
    std::string cwd;
    std::string param;  // the parameter file's bytes, or "none"
};

inline std::vector<ProgramRun> ReadProgramRuns(const std::string& recordPath)
{
    std::vector<ProgramRun> runs;
    std::string text;
    if (!ReadTextFile(recordPath, &text))
        return runs;
    ProgramRun run;
    size_t nPos = 0;
    for (size_t nEnd; (nEnd = text.find('\n', nPos)) != std::string::npos; nPos = nEnd + 1) {
        std::string line = text.substr(nPos, nEnd - nPos);
        std::string value = line.substr(line.find('=') + 1);
        if (line == "--") {
            runs.push_back(run);
            run = ProgramRun();
        } else if (line.compare(0, 7, "module=") == 0) {
            run.module = value;
        } else if (line.compare(0, 8, "cmdline=") == 0) {
            run.cmdline = value;
        } else if (line.compare(0, 4, "cwd=") == 0) {
            run.cwd = value;
        } else if (line.compare(0, 6, "param=") == 0) {
            run.param = value == "none" ? value : std::string();
            for (size_t i = 0; value != "none" && i + 1 < value.size(); i += 2)
                run.param += static_cast<char>(std::stoi(value.substr(i, 2), nullptr, 16));
        }
    }
    return runs;
}

// The runs recorded once at least nCount have finished (at most 20 s).
inline std::vector<ProgramRun> WaitForProgramRuns(const std::string& recordPath, size_t nCount)
{
    std::vector<ProgramRun> runs;
    for (int nTry = 0; nTry < 400; ++nTry) {
        runs = ReadProgramRuns(recordPath);
        if (runs.size() >= nCount)
            break;
        Sleep(50);
    }
    return runs;
}

// An installation-data quoted text: inner quotes doubled.
inline std::string InstQuoted(const std::string& text)
{
    std::string quoted = "\"";
    for (char ch : text)
        quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return quoted + "\"";
}

inline bool SameFile(const std::string& a, const std::string& b)
{
    return lstrcmpiA(a.c_str(), b.c_str()) == 0;
}

inline std::string CurrentFolder()
{
    char szDir[MAX_PATH] = {0};
    GetCurrentDirectoryA(MAX_PATH, szDir);
    return szDir;
}

// Records the agent's message boxes (answering each with OK at once) while it lives.
class CMessageBoxRecorder {
public:
    struct Box {
        HWND hOwner;
        std::string text;
        std::string caption;
        UINT uStyle;
    };

    CMessageBoxRecorder()
    {
        s_boxes.clear();
        g_pfnMessageBoxA = Record;
    }
    ~CMessageBoxRecorder() { g_pfnMessageBoxA = MessageBoxA; }
    const std::vector<Box>& Boxes() const { return s_boxes; }

private:
    static int WINAPI Record(HWND hOwner, LPCSTR pszText, LPCSTR pszCaption, UINT uStyle)
    {
        s_boxes.push_back(Box{hOwner, pszText, pszCaption, uStyle});
        return IDOK;
    }
    inline static std::vector<Box> s_boxes;
};

// A frame serving the printer of a test driver whose installation data gives
// the status-monitor program (in a folder whose name holds a blank, with a
// decoy program where an unquoted path would find one) and the extra items.
class CommandsTest : public ::testing::Test {
protected:
    static constexpr const char* kDriver = "TA Commands Driver";
    static constexpr const char* kPrinter = "TA Commands Printer";
    static constexpr const char* kModel = "CMDMODEL";

    void SetUp() override
    {
        m_programDir = m_install.File("ta status");
        ASSERT_TRUE(CreateDirectoryA(m_programDir.c_str(), NULL));
        m_statusProgram = m_programDir + "\\Q_S20RN1.EXE";
        m_decoy = m_install.File("ta.exe");
        m_extraProgram = m_programDir + "\\extra.exe";
        for (const std::string& copy : {m_statusProgram, m_decoy, m_extraProgram, m_programDir + "\\drvupd.exe"})
            ASSERT_TRUE(CopyFileA(BinFile("fakeprog.exe").c_str(), copy.c_str(), FALSE)) << copy;
        m_profile = m_install.File("cmdprofile.ini");
        ASSERT_TRUE(WriteTextFile(m_profile, std::string("[") + kModel + "]\r\nUTILITY=utydll.dll\r\n"));
        m_record = m_records.File("runs.txt");
        SetEnvironmentVariableA("FAKEPROG_RECORD", m_record.c_str());
        m_hWnd = CreateWindowExA(0, "STATIC", "commands test frame", WS_OVERLAPPED, 0, 0, 10, 10, NULL, NULL,
                                 GetModuleHandleA(NULL), NULL);
        ASSERT_NE(nullptr, m_hWnd);
    }

    void TearDown() override
    {
        m_frame.reset();
        m_driver.reset();
        DestroyWindow(m_hWnd);
        SetEnvironmentVariableA("FAKEPROG_RECORD", NULL);
    }

    // Installs the driver with the usual values (Q_SRUN naming the status
    // program), further driver values and the "Menu" values, and makes the frame.
    void Install(const InstDataValues& menu, InstDataValues driverValues = InstDataValues(),
                 bool fStatusProgram = true)
    {
        m_frame.reset();
        m_driver.reset();
        driverValues.push_back({"ModelID", Quoted(kModel)});
        driverValues.push_back({"InstallPath", Quoted(m_install.Path())});
        driverValues.push_back({"Profile", Quoted(m_profile)});
        if (fStatusProgram)
            driverValues.push_back({"Q_SRUN", Quoted(m_statusProgram)});
        std::string data = InstallDataText(kDriver, driverValues);
        data += std::string("REGPATH=M1,\"HKEY_LOCAL_MACHINE\\Software\\NOVRA\\KIV3\\Driver\\") + kDriver +
                "\\Menu\"\r\n";
        for (const auto& value : menu)
            data += "REGENTER=M1,\"" + value.first + "\"," + value.second + "\r\n";
        m_driver.reset(new CScopedDriver(DriverWithInstallData(kDriver, "tacommands", data)));
        ASSERT_TRUE(m_driver->Installed());
        ASSERT_TRUE(m_driver->InstallPrinter(kPrinter, "FILE:"));
        m_frame.reset(new CMainFrame);
        m_frame->m_hWnd = m_hWnd;
        lstrcpyA(m_frame->m_szPrinterName, kPrinter);
        lstrcpyA(m_frame->m_szDriverName, kDriver);
        lstrcpyA(m_frame->m_szModelID, kModel);
        lstrcpyA(m_frame->m_szPortName, "OLD:");
        lstrcpyA(m_frame->m_szCaption, MSG_CAPTION);
        lstrcpyA(m_frame->m_szMsgStatusFail, MSG_STATUS_FAIL);
        lstrcpyA(m_frame->m_szMsgPrefFail, MSG_PREF_FAIL);
    }

    std::vector<ProgramRun> WaitForRuns(size_t nCount) { return WaitForProgramRuns(m_record, nCount); }

    CTempDir m_install;
    CTempDir m_records;
    std::string m_programDir;
    std::string m_statusProgram;
    std::string m_decoy;
    std::string m_extraProgram;
    std::string m_profile;
    std::string m_record;
    HWND m_hWnd = NULL;
    std::unique_ptr<CScopedDriver> m_driver;
    std::unique_ptr<CMainFrame> m_frame;
};

} // namespace testsupport
