/*
 * Reads the status map's shared memory and polls it for the agent window recorded under a key.
 * ReadMap walks the records until the end key and skips free slots. CMapHolder creates the
 * mapping, and its handle keeps the mapping in existence while the holder lives.
 */
#include "tests/support/mapreader.h"
#include "statusmap/statusmap.h"
#include "tests/support/poll.h"
#include <string.h>

namespace testsupport {

DWORD WindowValue(HWND hWnd)
{
    return static_cast<DWORD>(reinterpret_cast<UINT_PTR>(hWnd));
}

// The value is sign-extended through LONG, so 0x80000010 becomes 0xFFFFFFFF80000010 on 64-bit, as
// window handles are.
HWND WindowFromValue(DWORD dwWindow)
{
    return reinterpret_cast<HWND>(static_cast<LONG_PTR>(static_cast<LONG>(dwWindow)));
}

std::vector<MapRecord> ReadMap()
{
    std::vector<MapRecord> records;
    // With no mapping present, the result is an empty list.
    HANDLE hMap = OpenFileMappingA(FILE_MAP_READ, FALSE, DEFAULT_MAP_FILE_NAME);
    if (hMap == NULL)
        return records;
    const BYTE* pView = static_cast<const BYTE*>(MapViewOfFile(hMap, FILE_MAP_READ, 0, 0, MAP_FILE_SIZE));
    for (int i = 0; pView != NULL && i < MAP_RECORD_COUNT; ++i) {
        const BYTE* pRecord = pView + i * MAP_RECORD_SIZE;
        if (pRecord[0] == MAP_KEY_END)
            break;
        if (pRecord[0] == MAP_KEY_FREE)
            continue;
        MapRecord record;
        // strnlen bounds the key when it fills all MAP_KEY_SIZE bytes without a terminator.
        record.key.assign(reinterpret_cast<const char*>(pRecord),
                          strnlen(reinterpret_cast<const char*>(pRecord), MAP_KEY_SIZE));
        memcpy(&record.dwAgentWindow, pRecord + MAP_OFFSET_APPSEL3, sizeof(DWORD));
        records.push_back(record);
    }
    if (pView != NULL)
        UnmapViewOfFile(pView);
    CloseHandle(hMap);
    return records;
}

std::vector<MapRecord> MapRecordsOf(const std::string& key)
{
    std::vector<MapRecord> records;
    for (const MapRecord& record : ReadMap()) {
        if (lstrcmpiA(record.key.c_str(), key.c_str()) == 0)
            records.push_back(record);
    }
    return records;
}

CMapHolder::CMapHolder() : m_hMap(CreateMapFile(DEFAULT_MAP_FILE_NAME)) {}

CMapHolder::~CMapHolder()
{
    if (m_hMap != NULL)
        CloseHandle(m_hMap);
}

DWORD CMapHolder::AgentWindow(const std::string& key) const
{
    std::vector<MapRecord> records = MapRecordsOf(key);
    // When a key appears more than once, the last record wins.
    return records.empty() ? 0 : records.back().dwAgentWindow;
}

HWND CMapHolder::WaitForAgent(const std::string& key, DWORD dwTimeoutMs) const
{
    HWND hWnd = NULL;
    WaitUntil(dwTimeoutMs, [&]() {
        DWORD dwWindow = AgentWindow(key);
        hWnd = WindowFromValue(dwWindow);
        // Zero and the placeholder both mean that no window is recorded yet, and IsWindow rejects
        // a value whose window has already gone.
        return dwWindow != 0 && dwWindow != MAP_WINDOW_PLACEHOLDER && IsWindow(hWnd);
    });
    // After a timeout the last value read is returned only if it is still a window.
    return IsWindow(hWnd) ? hWnd : NULL;
}

bool CMapHolder::WaitForNoAgent(const std::string& key, DWORD dwTimeoutMs) const
{
    return WaitUntil(dwTimeoutMs, [&]() { return AgentWindow(key) == 0; });
}

} // namespace testsupport
