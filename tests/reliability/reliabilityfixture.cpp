#include "tests/reliability/reliabilityfixture.h"
#include "frame/frameids.h"
#include "settings/targets.h"
#include "statusmap/statusmap.h"
#include "tests/support/driverfixture.h"
#include "tests/support/registry.h"
#include <set>
#include <string.h>

using namespace testsupport;

namespace reliability {

namespace {

const DWORD kPollMs = 25;
const int kSettledPolls = 4;
const int kHandleValuesScanned = 4096;

std::string SafeFileName(const std::string& text)
{
    std::string name;
    for (char c : text)
        name += isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

DWORD ProcessOf(HWND hWnd)
{
    DWORD dwProcessId = 0;
    GetWindowThreadProcessId(hWnd, &dwProcessId);
    return dwProcessId;
}

struct WindowSearch {
    const char* pszClass;
    DWORD dwProcessId;  // 0: any process
    std::vector<HWND> found;
};

BOOL CALLBACK CollectWindow(HWND hWnd, LPARAM lParam)
{
    auto* pSearch = reinterpret_cast<WindowSearch*>(lParam);
    char szClass[64] = {0};
    GetClassNameA(hWnd, szClass, sizeof(szClass));
    if (strcmp(szClass, pSearch->pszClass) == 0 &&
        (pSearch->dwProcessId == 0 || ProcessOf(hWnd) == pSearch->dwProcessId))
        pSearch->found.push_back(hWnd);
    return TRUE;
}

std::vector<HWND> TopLevelWindows(const char* pszClass, DWORD dwProcessId)
{
    WindowSearch search = {pszClass, dwProcessId, {}};
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Wine's display-device cache in every GUI process keeps the keys of the
// display adapter and monitor open. It is refreshed when another process
// updates the display devices, so its key handles come and go with other
// programs' start-ups, not with anything the agent does.
bool IsWineDisplayDeviceKey(HANDLE hObject)
{
    typedef LONG(WINAPI * QueryObjectFn)(HANDLE, int, PVOID, ULONG, PULONG);
    static const QueryObjectFn pfnQuery = reinterpret_cast<QueryObjectFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryObject")));
    const int kObjectNameInformation = 1;
    struct {
        USHORT cbLength;
        USHORT cbMaximumLength;
        PWSTR pszBuffer;
        WCHAR szName[1024];
    } name = {};
    ULONG cbReturned = 0;
    if (pfnQuery == NULL || pfnQuery(hObject, kObjectNameInformation, &name, sizeof(name), &cbReturned) != 0 ||
        name.pszBuffer == NULL)
        return false;
    const std::wstring text(name.pszBuffer, name.cbLength / sizeof(WCHAR));
    return text.rfind(L"\\REGISTRY\\Machine\\System\\CurrentControlSet\\Control\\DeviceClasses\\", 0) == 0;
}

} // namespace

bool FullCounts()
{
    char szValue[8] = {0};
    return GetEnvironmentVariableA("RELIABILITY_FULL", szValue, sizeof(szValue)) > 0 && szValue[0] == '1';
}

CAgentDriver::CAgentDriver(const std::string& driverName, const std::string& stem) : m_name(driverName), m_stem(stem)
{
    if (!PlaceInstallFolder())
        return;
    DriverFiles files = DriverWithInstallData(m_name, m_stem, StandardInstallData());
    const std::string auxName = m_stem + "aux.dll";
    const std::string sectionEnd = ".dat\r\n";
    files.dataContent.insert(files.dataContent.find(sectionEnd) + sectionEnd.size(), "QZAUDF01=" + auxName + "\r\n");
    files.extraFiles.push_back({auxName, "@bin:auxlib.dll"});
    m_driver.reset(new CScopedDriver(files));
    m_fReady = m_driver->Installed();
}

CAgentDriver::~CAgentDriver()
{
    for (const std::string& printer : m_printers)
        Unregister(printer);
    m_driver.reset();
}

bool CAgentDriver::PlaceInstallFolder()
{
    return !PlaceProfileFixture(m_install.Path()).empty() &&
           CopyFileA(BinFile("prndll.dll").c_str(), m_install.File("taprn.dll").c_str(), FALSE) &&
           CopyFileA(BinFile("cmdline_reader.exe").c_str(), m_install.File("monitor.exe").c_str(), FALSE);
}

std::string CAgentDriver::StandardInstallData() const
{
    return InstallDataText(m_name, {{"ModelID", Quoted(kModel)},
                                    {"InstallPath", Quoted(m_install.Path())},
                                    {"Profile", Quoted(m_install.File("taprofile.ini"))},
                                    {"Q_SRUN", Quoted(m_install.File("monitor.exe"))}});
}

std::string CAgentDriver::InstallDataPath() const
{
    return m_driver ? m_driver->InstalledFile(m_stem + ".dat") : std::string();
}

bool CAgentDriver::Restore()
{
    return PlaceInstallFolder() && WriteTextFile(InstallDataPath(), StandardInstallData());
}

bool CAgentDriver::AddPrinter(const std::string& printer)
{
    m_printers.push_back(printer);
    return m_driver && m_driver->InstallPrinter(printer);
}

bool CAgentDriver::DeletePrinter(const std::string& printer)
{
    return RemovePrinter(printer);
}

std::string CAgentDriver::ParamFile(const std::string& printer) const
{
    return TempFolder() + "ra_" + m_stem + "_" + SafeFileName(printer) + ".prm";
}

std::string CAgentDriver::RunCommandLine(const std::string& printer, bool fAlt) const
{
    return "\"" + AgentExe(fAlt) + "\" /EF \"HKCU\" /F \"" + ParamFile(printer) + "\"";
}

bool CAgentDriver::Register(const std::string& printer)
{
    int fNetwork = 0;
    char szTarget[MAX_PATH] = {0};
    return WriteTextFile(ParamFile(printer), "/P \"" + printer + "\"\r\n") &&
           RegSetString(HKEY_CURRENT_USER, kRunKey, printer.c_str(), RunCommandLine(printer)) &&
           OpenOrCreateTarget(printer.c_str(), "", kModel, &fNetwork, szTarget, MAX_PATH, NULL) == 0 &&
           RegSetDword(HKEY_CURRENT_USER, szTarget, "TrayIconEnable", 1);
}

Registration CAgentDriver::RegistrationOf(const std::string& printer) const
{
    Registration registration;
    std::string value;
    registration.fRunValue = RegReadString(HKEY_CURRENT_USER, kRunKey, printer.c_str(), &value) &&
                             value == RunCommandLine(printer);
    registration.fParamFile = PathExists(ParamFile(printer));
    char szTarget[MAX_PATH] = {0};
    registration.fTarget = FindTarget(printer.c_str(), 0, szTarget, MAX_PATH) == 0;
    return registration;
}

void CAgentDriver::Unregister(const std::string& printer)
{
    RegDeleteValueAt(HKEY_CURRENT_USER, kRunKey, printer.c_str());
    DeleteFileA(ParamFile(printer).c_str());
    ForgetTarget(printer);
}

void CAgentDriver::ForgetTarget(const std::string& printer)
{
    char szTarget[MAX_PATH] = {0};
    while (FindTarget(printer.c_str(), 0, szTarget, MAX_PATH) == 0 && DeleteKeyTree(szTarget) == 0) {
    }
}

int CountHandles(HANDLE hProcess)
{
    int nCount = 0;
    for (int i = 1; i <= kHandleValuesScanned; ++i) {
        HANDLE hCopy = NULL;
        if (DuplicateHandle(hProcess, reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(i * 4)), GetCurrentProcess(),
                            &hCopy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
            if (!IsWineDisplayDeviceKey(hCopy))
                ++nCount;
            CloseHandle(hCopy);
        }
    }
    return nCount;
}

CBoxCloser::CBoxCloser(DWORD dwProcessId) : m_dwProcessId(dwProcessId), m_thread(&CBoxCloser::Watch, this) {}

CBoxCloser::~CBoxCloser()
{
    m_fStop = true;
    m_thread.join();
}

std::vector<std::string> CBoxCloser::Texts()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_texts;
}

void CBoxCloser::Watch()
{
    std::set<HWND> seen;
    while (!m_fStop) {
        for (HWND hBox : TopLevelWindows("#32770", m_dwProcessId)) {
            char szCaption[128] = {0};
            char szText[512] = {0};
            GetWindowTextA(hBox, szCaption, sizeof(szCaption));
            GetDlgItemTextA(hBox, 0xFFFF, szText, sizeof(szText));
            if (szCaption[0] == '\0' && szText[0] == '\0')
                continue;  // not filled in yet
            if (seen.insert(hBox).second) {
                std::lock_guard<std::mutex> guard(m_lock);
                m_texts.push_back(std::string(szCaption) + "|" + szText);
            }
            PostMessageA(hBox, WM_COMMAND, IDCANCEL, 0);
        }
        Sleep(50);
    }
}

CAgent::CAgent(const std::string& commandLine, StartMode mode) : CAgentProcess(commandLine, mode)
{
    WatchBoxes();
}

CAgent::CAgent(const std::string& commandLine, const FaultPlan& plan) : CAgentProcess(commandLine, plan)
{
    WatchBoxes();
}

void CAgent::WatchBoxes()
{
    if (Started())
        m_boxes.reset(new CBoxCloser(ProcessId()));
}

HWND CAgent::WaitSettled(const std::function<HWND()>& find, DWORD dwBoundMs)
{
    const DWORD dwStart = GetTickCount();
    int nSettled = 0;
    while (Started() && GetTickCount() - dwStart <= dwBoundMs) {
        if (WaitForSingleObject(Process(), kPollMs) == WAIT_OBJECT_0) {
            WaitEnd(0);
            return NULL;
        }
        HWND hWnd = find();
        bool fIdle = WaitForInputIdle(Process(), 0) == 0 && TopLevelWindows("#32770", ProcessId()).empty();
        nSettled = fIdle && hWnd != NULL ? nSettled + 1 : 0;
        if (nSettled >= kSettledPolls)
            return m_hWnd = hWnd;
    }
    return NULL;
}

HWND CAgent::WaitUp(const std::string& key, DWORD dwBoundMs)
{
    // Registration alone comes before the rest of start-up, which can still end the agent.
    return WaitSettled([this, &key]() { return RegisteredWindow(key); }, dwBoundMs);
}

HWND CAgent::WaitIdleWindow(DWORD dwBoundMs)
{
    return WaitSettled(
        [this]() {
            std::vector<HWND> windows = AgentWindowsOf(ProcessId());
            return windows.empty() ? static_cast<HWND>(NULL) : windows[0];
        },
        dwBoundMs);
}

HWND CAgent::RegisteredWindow(const std::string& key) const
{
    for (const MapRecord& record : MapRecordsOf(key)) {
        HWND hWnd = WindowFromValue(record.dwAgentWindow);
        if (record.dwAgentWindow != 0 && record.dwAgentWindow != MAP_WINDOW_PLACEHOLDER &&
            ProcessOf(hWnd) == ProcessId())
            return hWnd;
    }
    return NULL;
}

bool CAgent::Send(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    DWORD_PTR dwResult = 0;
    return m_hWnd != NULL &&
           SendMessageTimeoutA(m_hWnd, uMsg, wParam, lParam, SMTO_NORMAL, kSendTimeoutMs, &dwResult) != 0;
}

bool CAgent::Close(DWORD dwBoundMs)
{
    if (m_hWnd != NULL)
        PostMessageA(m_hWnd, WM_CLOSE, 0, 0);
    return WaitEnd(dwBoundMs);
}

std::vector<HWND> AgentWindowsOf(DWORD dwProcessId)
{
    return TopLevelWindows(FRAME_CLASS_NAME, dwProcessId);
}

std::vector<HWND> AllAgentWindows()
{
    return TopLevelWindows(FRAME_CLASS_NAME, 0);
}

} // namespace reliability
