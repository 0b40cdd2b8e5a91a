// Test helpers: the shared status map as another participant sees it from
// outside the agents, read by its name, and held open so that what an agent
// left in it stays visible after the agent ended.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

namespace testsupport {

// The window as the map and the shell's icon calls carry it, and back.
DWORD WindowValue(HWND hWnd);
HWND WindowFromValue(DWORD dwWindow);

struct MapRecord {
    std::string key;
    DWORD dwAgentWindow;
};

// The records in use of the default map, in their order (none when no one holds it).
std::vector<MapRecord> ReadMap();
// The records of one key (compared without case).
std::vector<MapRecord> MapRecordsOf(const std::string& key);

// Holds the default map open, created the way the agents create it, as the
// status-monitor program does.
class CMapHolder {
public:
    CMapHolder();
    ~CMapHolder();
    CMapHolder(const CMapHolder&) = delete;
    CMapHolder& operator=(const CMapHolder&) = delete;

    int CountRecords(const std::string& key) const { return static_cast<int>(MapRecordsOf(key).size()); }
    // The agent window of the key's last record; 0 when there is none.
    DWORD AgentWindow(const std::string& key) const;
    // Waits until the key's record holds a live agent window; null when none came.
    HWND WaitForAgent(const std::string& key, DWORD dwTimeoutMs = 15000) const;
    bool WaitForNoAgent(const std::string& key, DWORD dwTimeoutMs = 15000) const;

private:
    HANDLE m_hMap;
};

} // namespace testsupport
