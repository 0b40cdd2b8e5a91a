// The shipped agent under each Windows version that Wine emulates (Wine takes
// the version of trayagent.exe from its AppDefaults key): its icon, its menu,
// the command line of an extra item and a clean WM_CLOSE. The 9x family finds
// the installation data through key "52" of the driver's section, accepts the
// lines for WIN9X and loads no auxiliary library; the NT family reads "SADatI",
// accepts WINNT, and WIN2KLATER from version 5.1 on.
#include "tests/agent/agentfixture.h"
#include "frame/frameids.h"
#include "tests/support/files.h"
#include "tests/support/registry.h"
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace agenttest;
using namespace testsupport;

namespace {

struct WindowsVersion {
    const char* pszName;  // Wine's name of the version
    bool f9x;             // the Windows 9x family
    bool fWin2kLater;     // the NT family from version 5.1 on
};

void PrintTo(const WindowsVersion& version, std::ostream* pStream)
{
    *pStream << version.pszName;
}

const WindowsVersion kVersions[] = {
    {"win98", true, false}, {"win2k", false, false}, {"winxp", false, true}, {"win7", false, true}, {"win10", false, true},
};

// The version Wine reports to trayagent.exe while the object lives.
class CEmulatedVersion {
public:
    explicit CEmulatedVersion(const char* pszVersion) { m_fSet = RegSetString(HKEY_CURRENT_USER, kKey, "Version", pszVersion); }
    ~CEmulatedVersion() { RegDeleteValueAt(HKEY_CURRENT_USER, kKey, "Version"); }
    bool IsSet() const { return m_fSet; }

private:
    static constexpr const char* kKey = "Software\\Wine\\AppDefaults\\trayagent.exe";
    bool m_fSet;
};

// An environment variable of this process (and so of the agents it starts) while the object lives.
class CEnvironmentVariable {
public:
    CEnvironmentVariable(const char* pszName, const std::string& value) : m_pszName(pszName)
    {
        SetEnvironmentVariableA(pszName, value.c_str());
    }
    ~CEnvironmentVariable() { SetEnvironmentVariableA(m_pszName, NULL); }

private:
    const char* m_pszName;
};

struct MenuItem {
    UINT nID;
    UINT uType;
    UINT uState;
    std::string text;
};

// What the menu spy recorded once it wrote its end; items empty until then.
struct MenuRecord {
    std::vector<MenuItem> items;
    int nAuxLoaded = -1;
};

MenuRecord WaitForMenu(const std::string& path)
{
    MenuRecord menu;
    std::string text;
    for (int nTry = 0; nTry < 200 && (!ReadTextFile(path, &text) || text.find("end\n") == std::string::npos); ++nTry)
        Sleep(50);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string kind, name;
        words >> kind;
        if (kind == "item") {
            MenuItem item;
            words >> item.nID >> std::hex >> item.uType >> item.uState;
            std::getline(words >> std::ws, item.text);
            menu.items.push_back(item);
        } else if (kind == "module") {
            words >> name >> menu.nAuxLoaded;
        }
    }
    return menu;
}

// The command lines of the fake program's runs once there are nCount (at most 10 s).
std::vector<std::string> WaitForCommandLines(const std::string& path, size_t nCount)
{
    std::vector<std::string> lines;
    for (int nTry = 0; nTry < 200 && lines.size() < nCount; ++nTry) {
        Sleep(50);
        std::string text;
        ReadTextFile(path, &text);
        lines.clear();
        std::istringstream record(text);
        for (std::string line; std::getline(record, line);) {
            if (line.compare(0, 8, "cmdline=") == 0)
                lines.push_back(line.substr(8));
        }
    }
    return lines;
}

const UINT kRtlTypes = MFT_RIGHTJUSTIFY | MFT_RIGHTORDER;

// The owner-drawn items, by id and text.
std::vector<std::pair<UINT, std::string>> ExtraItems(const MenuRecord& menu)
{
    std::vector<std::pair<UINT, std::string>> items;
    for (const MenuItem& item : menu.items) {
        if (item.uType & MFT_OWNERDRAW)
            items.emplace_back(item.nID, item.text);
    }
    return items;
}

// The extra items a version shows: the resource DLL's texts of 920 and of the
// condition items whose condition holds.
std::vector<std::pair<UINT, std::string>> ExpectedExtraItems(const WindowsVersion& version)
{
    std::vector<std::pair<UINT, std::string>> items = {{920, "Nozzle Check"}};
    if (version.f9x)
        items.emplace_back(921, "Head Cleaning");
    if (!version.f9x)
        items.emplace_back(922, "Print Head Alignment");
    if (version.fWin2kLater)
        items.emplace_back(923, "Auto Head Cleaning");
    return items;
}

// The agent for a printer of its own under the row's version, with the menu
// spy loaded and the records of the spy and of the fake program in a folder of
// the test.
class AgentVersions : public AgentTestOf<::testing::TestWithParam<WindowsVersion>> {
protected:
    AgentVersions()
        : m_version(GetParam()), m_emulated(m_version.pszName),
          m_menuRecord("MENUSPY_RECORD", m_records.File("menu.txt")), m_auxModule("MENUSPY_MODULE", this->m_driver.AuxLibrary()),
          m_runRecord("FAKEPROG_RECORD", m_records.File("runs.txt"))
    {
    }

    // The running agent's window, its icon shown; null when it did not come up.
    HWND StartAgent()
    {
        EXPECT_TRUE(m_emulated.IsSet());
        m_printer = NewPrinter(std::string("TA Agent Printer ") + m_version.pszName);
        m_agent.reset(new CAgentProcess(AgentCommand(PrinterSwitch(m_printer)), std::string("menuspy.dll")));
        return m_agent->Started() ? WaitForRunningAgent(m_printer) : NULL;
    }

    // A right click on the icon shows the menu, which the spy records instead.
    MenuRecord ShowMenu(HWND hWnd)
    {
        EXPECT_TRUE(PostMessageA(hWnd, WM_TRAYNOTIFY, 0, WM_RBUTTONDOWN));
        return WaitForMenu(m_records.File("menu.txt"));
    }

    const WindowsVersion& m_version;
    CEmulatedVersion m_emulated;
    CTempDir m_records;
    CEnvironmentVariable m_menuRecord;
    CEnvironmentVariable m_auxModule;
    CEnvironmentVariable m_runRecord;
    std::string m_printer;
    std::unique_ptr<CAgentProcess> m_agent;
};

TEST_P(AgentVersions, IconMenuCommandAndCloseFollowTheSystem)
{
    HWND hWnd = StartAgent();
    ASSERT_NE(nullptr, hWnd) << "no agent came up";
    const TrayCall add = m_tray.CallsOf(NIM_ADD, WindowValue(hWnd))[0];
    EXPECT_EQ(m_printer, add.tip);
    EXPECT_EQ(static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP), add.uFlags);

    const MenuRecord menu = ShowMenu(hWnd);
    ASSERT_FALSE(menu.items.empty()) << "the menu was not shown";
    EXPECT_EQ(900u, menu.items[0].nID);
    EXPECT_EQ(m_printer, menu.items[0].text);
    EXPECT_EQ(static_cast<UINT>(MFS_DEFAULT), menu.items[0].uState);
    EXPECT_EQ(0u, menu.items[0].uType & kRtlTypes) << "Latin texts read left to right";
    EXPECT_EQ(ExpectedExtraItems(m_version), ExtraItems(menu));
    EXPECT_EQ(m_version.f9x ? 0 : 1, menu.nAuxLoaded) << "the auxiliary library is loaded on the NT family only";

    // Item 920's command names the installation-data file the agent read.
    ASSERT_TRUE(PostMessageA(hWnd, WM_COMMAND, 920, 0));
    const std::vector<std::string> commandLines = WaitForCommandLines(m_records.File("runs.txt"), 1);
    ASSERT_EQ(1u, commandLines.size());
    const std::string file = m_version.f9x ? "9x" : "nt";
    EXPECT_EQ(BinFile("fakeprog.exe") + " /file=" + file + " /P \"" + m_printer + "\" /M \"MODEL1\" /D \"" +
                  kDriver + "\" /O \"FILE:\"",
              commandLines[0]);

    CloseAgent(*m_agent, hWnd, m_printer);
}

std::string VersionName(const ::testing::TestParamInfo<WindowsVersion>& info)
{
    return info.param.pszName;
}

INSTANTIATE_TEST_SUITE_P(Windows, AgentVersions, ::testing::ValuesIn(kVersions), VersionName);

} // namespace
