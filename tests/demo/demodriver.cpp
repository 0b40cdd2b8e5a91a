// The demo's helper inside Wine: installs and removes the demo printer driver
// and printer, and finds the agent's icon, menu and window for scripts/demo.
//   demodriver install PRINTER     driver, printer, the printer's icon settings
//   demodriver run PRINTER         starts the agent for the printer and waits for its end
//   demodriver icon                "x y" of the agent's icon on the screen
//   demodriver menu                where the open context menu is
//   demodriver close               WM_CLOSE to the agent; waits until its window is gone
//   demodriver uninstall PRINTER   everything install made
#include "frame/frameids.h"
#include "settings/targets.h"
#include "tests/support/agentprocess.h"
#include "tests/support/driverfixture.h"
#include "tests/support/files.h"
#include "tests/support/poll.h"
#include "tests/support/registry.h"
#include "tests/support/spooler.h"
#include <shlobj.h>
#include <stdio.h>
#include <string>

using namespace testsupport;

namespace {

const char kDriver[] = "NOVRA Tintora Demo Driver";
const char kDataStem[] = "tintorademo";
const char kAuxLibrary[] = "tintorademoaux.dll";

std::string InstallFolder()
{
    char sz[MAX_PATH] = "";
    SHGetSpecialFolderPathA(NULL, sz, CSIDL_PROGRAM_FILES, TRUE);
    return std::string(sz) + "\\NOVRA Tintora Demo";
}

// The driver's installation data: its values, and the extra menu items with
// a separator before the fourth.
std::string InstallData(const std::string& folder)
{
    const std::string driverKey = std::string("HKEY_LOCAL_MACHINE\\Software\\NOVRA\\KIV3\\Driver\\") + kDriver;
    std::string text = "[Install]\r\n";
    text += "REGPATH=D1,\"" + driverKey + "\"\r\n";
    text += "REGPATH=M1,\"" + driverKey + "\\Menu\"\r\n";
    text += "REGENTER=D1,\"ModelID\",\"DEMO1\"\r\n";
    text += "REGENTER=D1,\"InstallPath\",\"" + folder + "\"\r\n";
    text += "REGENTER=D1,\"Profile\",\"" + folder + "\\demo.ini\"\r\n";
    const char* const items[][2] = {
        {"920", "nozzle.dll /U1"},
        {"921", "nozzle.dll /U2"},
        {"922", "nozzle.dll /U3"},
        {"950", "update.exe"},
        {"951", "https://www.example.com/support"},
    };
    for (const auto& item : items)
        text += std::string("REGENTER=M1,\"") + item[0] + "\",\"" + folder + "\\" + item[1] + "\"\r\n";
    text += "REGENTER=M1,\"Separators\",\"4\"\r\n";
    return text;
}

int Install(const std::string& printer)
{
    const std::string folder = InstallFolder();
    SHCreateDirectoryExA(NULL, folder.c_str(), NULL);
    for (const char* file : {"demores.dll", "demo.ini"}) {
        if (!CopyFileA(BinFile(file).c_str(), (folder + "\\" + file).c_str(), FALSE)) {
            fprintf(stderr, "cannot copy %s into %s\n", file, folder.c_str());
            return 1;
        }
    }
    if (!InstallDriver(AgentDriverFiles({kDriver, kDataStem, InstallData(folder), "", kAuxLibrary})) || !InstallPrinter(printer, kDriver, "LPT1:")) {
        fprintf(stderr, "cannot install the demo driver and printer into the spooler\n");
        return 1;
    }
    // What the status monitor's installation writes: the icon on, the ready picture.
    char szTarget[MAX_PATH] = "";
    if (FindTarget(printer.c_str(), 0, szTarget, MAX_PATH) != 0 && CreateTarget(printer.c_str(), 0, szTarget, MAX_PATH) != 0) {
        fprintf(stderr, "cannot create the printer's settings key\n");
        return 1;
    }
    RegSetDword(HKEY_CURRENT_USER, szTarget, "TrayIconSelected", 0);
    RegSetDword(HKEY_CURRENT_USER, szTarget, "TrayIconEnable", 1);
    printf("installed driver \"%s\" and printer \"%s\" (files in %s)\n", kDriver, printer.c_str(), folder.c_str());
    return 0;
}

// Unix shells cannot hand Windows programs a quoted name inside a switch, so
// the agent is started from here.
int Run(const std::string& printer)
{
    CAgentProcess agent(AgentCommand("/P\"" + printer + "\""));
    if (!agent.Started()) {
        fprintf(stderr, "cannot start the agent: error %lu\n", GetLastError());
        return 1;
    }
    printf("started trayagent.exe /P\"%s\" (process %lu)\n", printer.c_str(), agent.ProcessId());
    fflush(stdout);
    agent.WaitEnd(INFINITE);
    const DWORD dwExit = agent.ExitCode();
    printf("the agent ended with exit code %lu\n", dwExit);
    return 0;
}

int Uninstall(const std::string& printer)
{
    RemovePrinter(printer);
    RemoveDriver(kDriver);
    char szTarget[MAX_PATH] = "";
    if (FindTarget(printer.c_str(), 0, szTarget, MAX_PATH) == 0)
        DeleteKeyTree(szTarget);
    RegDeleteValueAt(HKEY_CURRENT_USER, kRunKey, printer.c_str());
    RemoveTree(InstallFolder());
    return 0;
}

// The notification area draws its icons from its right end, one small icon
// with a 2-pixel border each; the agent's is the only icon in the demo's own
// prefix. Prints the middle of that icon in screen coordinates.
int Icon()
{
    HWND hTray = FindWindowA("Shell_TrayWnd", NULL);
    if (hTray == NULL || FindWindowA(FRAME_CLASS_NAME, FRAME_WINDOW_NAME) == NULL) {
        fprintf(stderr, "no notification area or no agent yet\n");
        return 1;
    }
    RECT rc;
    // The taskbar has no place on the desktop until it has been laid out.
    if (!GetWindowRect(hTray, &rc) || rc.right <= 0 || rc.bottom <= rc.top) {
        fprintf(stderr, "the notification area is not laid out yet\n");
        return 1;
    }
    const int cxIcon = GetSystemMetrics(SM_CXSMICON) + 4;
    printf("%ld %ld\n", rc.right - cxIcon / 2, (rc.top + rc.bottom) / 2);
    return 0;
}

// The open popup menu's place on the screen: "left top right bottom". Its
// items belong to the agent's process and cannot be read from here.
int Menu()
{
    HWND hPopup = FindWindowA("#32768", NULL);
    if (hPopup == NULL || !IsWindowVisible(hPopup)) {
        fprintf(stderr, "no menu is open\n");
        return 1;
    }
    RECT rc;
    GetWindowRect(hPopup, &rc);
    printf("%ld %ld %ld %ld\n", rc.left, rc.top, rc.right, rc.bottom);
    return 0;
}

int Close()
{
    HWND hWnd = FindWindowA(FRAME_CLASS_NAME, FRAME_WINDOW_NAME);
    if (hWnd == NULL) {
        fprintf(stderr, "the agent's window is not there\n");
        return 1;
    }
    PostMessageA(hWnd, WM_CLOSE, 0, 0);
    if (!WaitUntil(10000, [hWnd]() { return !IsWindow(hWnd); })) {
        fprintf(stderr, "the agent did not close its window\n");
        return 1;
    }
    printf("sent WM_CLOSE to the agent's window %p; the window is gone\n", static_cast<void*>(hWnd));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    const std::string printer = argc > 2 ? argv[2] : "";
    if (command == "install" && !printer.empty())
        return Install(printer);
    if (command == "run" && !printer.empty())
        return Run(printer);
    if (command == "uninstall" && !printer.empty())
        return Uninstall(printer);
    if (command == "icon")
        return Icon();
    if (command == "menu")
        return Menu();
    if (command == "close")
        return Close();
    fprintf(stderr, "usage: demodriver install|run|uninstall PRINTER | icon | menu | close\n");
    return 2;
}
