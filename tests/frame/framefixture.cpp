// Test helpers of the frame: the frame with its hidden window, drivers with
// extra menu items, and menu layouts as text.
#include "tests/frame/framefixture.h"
#include "app/base/boundedtext.h"
#include "tests/support/registry.h"

namespace frametest {

namespace {

const char kWindowClass[] = "AgentFrameTestWindow";

} // namespace

CMainFrame* CFrameWithWindow::s_pFrame = NULL;
WindowRecord CFrameWithWindow::s_record;

LRESULT CALLBACK CFrameWithWindow::WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (s_pFrame != NULL) {
        switch (uMsg) {
        case WM_MEASUREITEM:
            s_pFrame->OnMeasureItem(wParam, reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
            return TRUE;
        case WM_DRAWITEM:
            s_pFrame->OnDrawItem(wParam, reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        case WM_TIMER:
            s_pFrame->OnTimer(wParam);
            return 0;
        case WM_COMMAND:
            s_record.commands.push_back(LOWORD(wParam));
            return 0;
        case WM_CLOSE:
            ++s_record.nCloses;
            return 0;
        case WM_APP:
            ++s_record.nMarks;
            return 0;
        default:
            break;
        }
    }
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

CFrameWithWindow::CFrameWithWindow()
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = WndProc;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.lpszClassName = kWindowClass;
    RegisterClassA(&wc);
    s_pFrame = &m_frame;
    s_record = WindowRecord();
    m_frame.m_hWnd = CreateWindowExA(0, kWindowClass, "frame test", FRAME_WINDOW_STYLE, CW_USEDEFAULT,
                                     CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, NULL, NULL, wc.hInstance, NULL);
}

CFrameWithWindow::~CFrameWithWindow()
{
    for (UINT_PTR* pnTimer : {&m_frame.m_nMaskTimer, &m_frame.m_nPrnTimer}) {
        if (*pnTimer != 0)
            KillTimer(m_frame.m_hWnd, *pnTimer);
    }
    if (m_frame.m_hMenu != NULL)
        DestroyMenu(m_frame.m_hMenu);
    if (m_frame.m_hWnd != NULL)
        ::DestroyWindow(m_frame.m_hWnd);
    s_pFrame = NULL;
    if (m_hBmp != NULL && m_hBmp != m_hRes)
        FreeLibrary(m_hBmp);
    if (m_hRes != NULL)
        FreeLibrary(m_hRes);
}

bool CFrameWithWindow::LoadDlls(const std::string& resDll, const std::string& bmpDll)
{
    m_hRes = LoadLibraryA(testsupport::BinFile(resDll).c_str());
    m_hBmp = bmpDll.empty() ? m_hRes : LoadLibraryA(testsupport::BinFile(bmpDll).c_str());
    m_frame.m_hResDll = m_hRes;
    m_frame.m_hBmpDll = m_hBmp;
    return m_hRes != NULL && m_hBmp != NULL;
}

void CFrameWithWindow::SetNames(const std::string& printer, const std::string& driver, const std::string& port)
{
    StringCchCopyA(m_frame.m_szPrinterName, MAX_PATH, printer.c_str());
    StringCchCopyA(m_frame.m_szDriverName, MAX_PATH, driver.c_str());
    StringCchCopyA(m_frame.m_szPortName, MAX_PATH, port.c_str());
}

std::string MenuInstallData(const std::string& driverName, const testsupport::InstDataValues& driverValues,
                            const MenuValues& menuValues)
{
    std::string text = testsupport::InstallDataText(driverName, driverValues);
    text += "REGPATH=M1,\"HKEY_LOCAL_MACHINE\\Software\\NOVRA\\KIV3\\Driver\\" + driverName + "\\Menu\"\r\n";
    for (const auto& value : menuValues)
        text += "REGENTER=M1,\"" + value.first + "\"," + value.second + "\r\n";
    return text;
}

CMenuDriver::CMenuDriver(const std::string& driverName, const std::string& fileStem, const std::string& printerName,
                         const std::string& installData)
    : m_driver(testsupport::DriverWithInstallData(driverName, fileStem, installData)),
      m_dataPath(m_driver.InstalledFile(fileStem + ".dat")),
      m_fReady(m_driver.Installed() && m_driver.InstallPrinter(printerName))
{
}

bool CMenuDriver::RewriteInstallData(const std::string& installData)
{
    return testsupport::WriteTextFile(m_dataPath, installData);
}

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
    for (const std::string& path : m_paths)
        testsupport::RegDeleteTreeAt(HKEY_LOCAL_MACHINE, path);
}

bool CMachineKeys::SetString(const std::string& path, const char* pszName, const std::string& value)
{
    m_paths.push_back(path);
    return testsupport::RegSetString(HKEY_LOCAL_MACHINE, path, pszName, value);
}

bool CMachineKeys::Create(const std::string& path)
{
    m_paths.push_back(path);
    HKEY hKey = NULL;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, NULL, 0, KEY_ALL_ACCESS, NULL, &hKey, NULL) !=
        ERROR_SUCCESS)
        return false;
    RegCloseKey(hKey);
    return true;
}

} // namespace frametest
