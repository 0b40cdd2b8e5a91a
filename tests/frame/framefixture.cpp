// Test helpers of the frame: the frame with its hidden window, drivers with
// extra menu items, and menu layouts as text.
#include "tests/frame/framefixture.h"
#include "app/base/boundedtext.h"
#include "tests/support/registry.h"

namespace frametest {

namespace {

// The class name that every harness passes to the frame's Create.
const char kWindowClass[] = "AgentFrameTestWindow";

} // namespace

CFrameWithWindow::CFrameWithWindow()
{
    // Set before Create, so the frame is already the one g_pMainFrame names while its window is
    // being created.
    g_pMainFrame = &m_frame;
    m_frame.Create(kWindowClass, "frame test", FRAME_WINDOW_STYLE, GetModuleHandleA(NULL), NULL);
}

CFrameWithWindow::~CFrameWithWindow()
{
    // Out of the window procedure first: the window destroyed here is no end of an agent.
    g_pMainFrame = NULL;
    // Checks both timer ids; zero means that timer was never set.
    for (UINT_PTR* pnTimer : {&m_frame.m_nMaskTimer, &m_frame.m_nPrnTimer}) {
        if (*pnTimer != 0)
            KillTimer(m_frame.m_hWnd, *pnTimer);
    }
    // The frame does not destroy its own menu, so the harness does it, as the class comment in the
    // header states.
    if (m_frame.m_hMenu != NULL)
        DestroyMenu(m_frame.m_hMenu);
    if (IsWindow(m_frame.m_hWnd))
        ::DestroyWindow(m_frame.m_hWnd);
    // The quit message of an end nobody waited for would stop the next test's loops.
    MSG msg;
    // Only WM_QUIT is taken off the queue; any other waiting message stays.
    PeekMessageA(&msg, NULL, WM_QUIT, WM_QUIT, PM_REMOVE);
    // When no bitmap DLL was named, m_hBmp is the same handle as m_hRes, so it is freed only once,
    // through m_hRes.
    if (m_hBmp != NULL && m_hBmp != m_hRes)
        FreeLibrary(m_hBmp);
    if (m_hRes != NULL)
        FreeLibrary(m_hRes);
}

// Takes at most one message and sorts it three ways. WM_QUIT is only noted in m_fQuit, because it
// belongs to no window. A WM_APP with no window is a mark posted by DispatchPosted and is only
// counted. Everything else goes to its window's procedure, which is the frame's own for the
// harness window.
bool CFrameWithWindow::DispatchOne()
{
    MSG msg;
    if (!PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE))
        return false;
    if (msg.message == WM_QUIT)
        m_fQuit = true;
    else if (msg.hwnd == NULL && msg.message == WM_APP)
        ++m_nMarks;
    else
        DispatchMessageA(&msg);
    return true;
}

bool CFrameWithWindow::DispatchPosted()
{
    // Snapshot of the count, so only the mark posted below ends the wait: with m_nMarks at 3, the
    // pump runs until it reaches 4, or until 10 seconds pass.
    const int nMarks = m_nMarks;
    // A thread message: it stays queued even when the window goes meanwhile.
    return PostThreadMessageA(GetCurrentThreadId(), WM_APP, 0, 0) &&
           PumpUntil([&] { return m_nMarks > nMarks; }, 10000);
}

// Both handles are stored on the frame for its menus and kept here for the destructor. Returns
// false if either load failed, but any handle that did load is still stored and freed later.
bool CFrameWithWindow::LoadDlls(const std::string& resDll, const std::string& bmpDll)
{
    m_hRes = LoadLibraryA(testsupport::BinFile(resDll).c_str());
    // An empty name reuses the resource module instead of loading a second one.
    m_hBmp = bmpDll.empty() ? m_hRes : LoadLibraryA(testsupport::BinFile(bmpDll).c_str());
    m_frame.m_hResDll = m_hRes;
    m_frame.m_hBmpDll = m_hBmp;
    return m_hRes != NULL && m_hBmp != NULL;
}

void CFrameWithWindow::SetNames(const std::string& printer, const std::string& driver, const std::string& port)
{
    // StringCchCopyA truncates a longer name to MAX_PATH - 1 characters and still terminates it.
    StringCchCopyA(m_frame.m_szPrinterName, MAX_PATH, printer.c_str());
    StringCchCopyA(m_frame.m_szDriverName, MAX_PATH, driver.c_str());
    StringCchCopyA(m_frame.m_szPortName, MAX_PATH, port.c_str());
}

std::string MenuInstallData(const std::string& driverName, const testsupport::InstDataValues& driverValues,
                            const MenuValues& menuValues)
{
    std::string text = testsupport::InstallDataText(driverName, driverValues);
    // After the driver's own data come a REGPATH line for the driver's "Menu" key and then one
    // REGENTER line for each menu value, each line ending in CRLF. The data is written as given,
    // so callers wrap strings in Quoted themselves.
    text += "REGPATH=M1,\"HKEY_LOCAL_MACHINE\\Software\\NOVRA\\KIV3\\Driver\\" + driverName + "\\Menu\"\r\n";
    for (const auto& value : menuValues)
        text += "REGENTER=M1,\"" + value.first + "\"," + value.second + "\r\n";
    return text;
}

// The initializers run in declaration order: m_driver, then m_dataPath, then m_fReady. Both later
// ones rely on m_driver already being built. Ready is true only if the driver installed and the
// printer could be added.
CMenuDriver::CMenuDriver(const std::string& driverName, const std::string& fileStem, const std::string& printerName,
                         const std::string& installData)
    : m_driver(testsupport::DriverWithInstallData(driverName, fileStem, installData)),
      m_dataPath(m_driver.InstalledFile(fileStem + ".dat")),
      m_fReady(m_driver.Installed() && m_driver.InstallPrinter(printerName))
{
}

bool CMenuDriver::RewriteInstallData(const std::string& installData)
{
    // Overwrites the installed .dat file in place, so a frame built after this reads the new data.
    return testsupport::WriteTextFile(m_dataPath, installData);
}

// Walks the items by position from nFrom to the end. For a popup holding 900, 901, a separator and
// 902, a walk from 0 gives "900 901 - 902", and a walk from 4 gives "". An item that cannot be
// read appends " ?" and stops the walk.
std::string Layout(HMENU hPopup, int nFrom)
{
    std::string layout;
    const int nCount = GetMenuItemCount(hPopup);
    for (int nPos = nFrom; nPos < nCount; ++nPos) {
        MENUITEMINFOA info = {};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_FTYPE | MIIM_ID;
        if (!GetMenuItemInfoA(hPopup, nPos, TRUE, &info))
            return layout + " ?";
        if (!layout.empty())
            layout += " ";
        layout += (info.fType & MFT_SEPARATOR) ? "-" : std::to_string(info.wID);
    }
    return layout;
}

CMachineKeys::~CMachineKeys()
{
    // Deletes each recorded tree, in the order the paths were recorded; a path recorded twice is
    // deleted twice.
    for (const std::string& path : m_paths)
        testsupport::RegDeleteTreeAt(HKEY_LOCAL_MACHINE, path);
}

bool CMachineKeys::SetString(const std::string& path, const char* pszName, const std::string& value)
{
    // The path is recorded before the write, so the key is still removed when the write fails
    // partway.
    m_paths.push_back(path);
    return testsupport::RegSetString(HKEY_LOCAL_MACHINE, path, pszName, value);
}

bool CMachineKeys::Create(const std::string& path)
{
    m_paths.push_back(path);
    HKEY hKey = NULL;
    // RegCreateKeyExA also opens an existing key. Only the key's existence matters, so the handle
    // is closed straight away.
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, NULL, 0, KEY_ALL_ACCESS, NULL, &hKey, NULL) !=
        ERROR_SUCCESS)
        return false;
    RegCloseKey(hKey);
    return true;
}

} // namespace frametest
