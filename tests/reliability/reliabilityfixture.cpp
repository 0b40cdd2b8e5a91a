/*
 * Finds windows by listing every top-level window and keeping those of one class, optionally
 * limited to one process. CAgent builds on that: it waits until the agent has settled, polling for
 * process exit, input idleness, the absence of dialog-class windows and a window from a finder.
 * Each started agent also gets a CBoxCloser thread that closes and records its dialogs while the
 * test runs. CountHandles probes handle values by duplicating them. Send and Close act only on the
 * window stored by a successful WaitUp or WaitIdleWindow, so one of those must succeed first.
 */
#include "tests/reliability/reliabilityfixture.h"
#include "frame/frameids.h"
#include "statusmap/statusmap.h"
#include <set>
#include <string.h>

using namespace testsupport;

namespace reliability {

namespace {

// Together these mean a window must hold for four polls of 25 ms each, so at least about 100 ms,
// before it counts as settled.
const DWORD kPollMs = 25;
const int kSettledPolls = 4;
// Handle values are multiples of four, so the scan tries 4 up to 16384; handles with larger values
// are not counted.
const int kHandleValuesScanned = 4096;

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

// Returning TRUE lets EnumWindows go on to the next window. A class name longer than the
// 64-character buffer is cut short and so never matches.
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
    // Looked up once, on the first call; if the export is missing, every handle counts as an
    // ordinary one.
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
    // The query fills a counted string header followed by its text. A failed query, or a handle
    // without a name, counts as not being a display-device key.
    if (pfnQuery == NULL || pfnQuery(hObject, kObjectNameInformation, &name, sizeof(name), &cbReturned) != 0 ||
        name.pszBuffer == NULL)
        return false;
    // The length is in bytes, hence the division by the size of a wide character; rfind from
    // position 0 is a prefix test.
    const std::wstring text(name.pszBuffer, name.cbLength / sizeof(WCHAR));
    return text.rfind(L"\\REGISTRY\\Machine\\System\\CurrentControlSet\\Control\\DeviceClasses\\", 0) == 0;
}

} // namespace

bool FullCounts()
{
    char szValue[8] = {0};
    // Only a value that starts with '1', such as "1" or "10", turns on the full counts.
    return GetEnvironmentVariableA("RELIABILITY_FULL", szValue, sizeof(szValue)) > 0 && szValue[0] == '1';
}

std::unique_ptr<CAgentDriver> NewAgentDriver(const std::string& driverName, const std::string& stem)
{
    AgentDriverOptions options;
    options.fMonitor = true;
    return std::unique_ptr<CAgentDriver>(new CAgentDriver(driverName, stem, options));
}

int CountHandles(HANDLE hProcess)
{
    int nCount = 0;
    for (int i = 1; i <= kHandleValuesScanned; ++i) {
        HANDLE hCopy = NULL;
        // Each value is copied into this process, because the name query needs a handle usable
        // here. Values that are not open in the target fail and are skipped. Each copy is closed
        // straight after it is checked.
        if (DuplicateHandle(hProcess, reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(i * 4)), GetCurrentProcess(),
                            &hCopy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
            if (!IsWineDisplayDeviceKey(hCopy))
                ++nCount;
            CloseHandle(hCopy);
        }
    }
    return nCount;
}

// m_thread is the last member declared, so the stop flag, the mutex and the text list already
// exist when Watch starts running.
CBoxCloser::CBoxCloser(DWORD dwProcessId) : m_dwProcessId(dwProcessId), m_thread(&CBoxCloser::Watch, this) {}

CBoxCloser::~CBoxCloser()
{
    // Watch checks the flag once per pass, so the join can wait one 50 ms sleep plus one window
    // listing.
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
            // Windows of the dialog class are looked at; the caption and the static text make up
            // the stored entry, caption|text.
            GetDlgItemTextA(hBox, 0xFFFF, szText, sizeof(szText));
            if (szCaption[0] == '\0' && szText[0] == '\0')
                continue;  // not filled in yet
            // The set makes sure each box's text is stored once, while cancel is posted on every
            // pass until the box is gone.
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
    // When the process failed to start there is no watcher, and Boxes gives an empty list.
    if (Started())
        m_boxes.reset(new CBoxCloser(ProcessId()));
}

HWND CAgent::WaitSettled(const std::function<HWND()>& find, DWORD dwBoundMs)
{
    const DWORD dwStart = GetTickCount();
    int nSettled = 0;
    // The unsigned tick difference stays right when the tick count wraps. When the bound passes,
    // NULL is returned and m_hWnd keeps its old value.
    while (Started() && GetTickCount() - dwStart <= dwBoundMs) {
        if (WaitForSingleObject(Process(), kPollMs) == WAIT_OBJECT_0) {
            // The process has ended: WaitEnd(0) collects its end at once, and the caller gets
            // NULL.
            WaitEnd(0);
            return NULL;
        }
        HWND hWnd = find();
        bool fIdle = WaitForInputIdle(Process(), 0) == 0 && TopLevelWindows("#32770", ProcessId()).empty();
        // Any poll that is not idle, shows a dialog or finds no window resets the run, so four
        // settled polls must come one after another.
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
        // Skips records without a window, placeholder records and windows of other processes, so a
        // stale record or another agent's record is never taken; the first record that fits wins.
        if (record.dwAgentWindow != 0 && record.dwAgentWindow != MAP_WINDOW_PLACEHOLDER &&
            ProcessOf(hWnd) == ProcessId())
            return hWnd;
    }
    return NULL;
}

bool CAgent::Send(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    DWORD_PTR dwResult = 0;
    // False also when no window has been stored yet. Within kSendTimeoutMs the call waits for the
    // agent to handle the message.
    return m_hWnd != NULL &&
           SendMessageTimeoutA(m_hWnd, uMsg, wParam, lParam, SMTO_NORMAL, kSendTimeoutMs, &dwResult) != 0;
}

bool CAgent::Close(DWORD dwBoundMs)
{
    // Without a stored window nothing is posted, and the call only waits for the process to end by
    // itself.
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
    // Process id 0 matches any process.
    return TopLevelWindows(FRAME_CLASS_NAME, 0);
}

} // namespace reliability
