// The lock that agents take around their duplicate check, registration and
// clearing in the shared map. The map itself has no lock: without this one,
// two agents started together for one printer could both find no live record
// and both register.
#pragma once
#include "app/base/handles.h"
#include <windows.h>

// The tray agent's slot in a map record.
#define MAP_APPSEL_TRAYAGENT 3

// Suffix of the lock's name: the map's name followed by it.
#define MAP_LOCK_SUFFIX "_AgentLock"
// How long an agent waits for the lock before it goes on without it.
#define MAP_LOCK_WAIT_MS 10000

// Takes the named mutex of the agent's map for the life of the object. When the
// mutex cannot be had (no name, no object, or another agent holds it beyond the
// bound) the agent goes on unserialised, as it would without the lock.
class CMapLock {
public:
    CMapLock(const char* pszPrinterName, const char* pszPortName);
    ~CMapLock();
    CMapLock(const CMapLock&) = delete;
    CMapLock& operator=(const CMapLock&) = delete;
    BOOL IsHeld() const { return m_fHeld; }

private:
    CKernelHandle m_mutex;
    BOOL m_fHeld;
};

// Clears the agent's registration under the lock and closes its map handle,
// which is set to null.
void LeaveMap(HANDLE* phMap, const char* pszPrinterName, const char* pszPortName);

// The lock's name for a map name; 0 when it does not fit the buffer.
BOOL MakeMapLockName(const char* pszMapName, char* pszBuffer, int cchBuffer);
