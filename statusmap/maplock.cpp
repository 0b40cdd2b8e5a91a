// The agents' lock around their work in the shared map.
#include "statusmap/maplock.h"
#include "app/base/boundedtext.h"
#include "app/base/debuglog.h"
#include "statusmap/statusmap.h"

BOOL MakeMapLockName(const char* pszMapName, char* pszBuffer, int cchBuffer)
{
    // Returns FALSE without touching the buffer for a null or empty map name, a null buffer or a
    // size of zero or less.
    if (pszMapName == NULL || pszMapName[0] == '\0' || pszBuffer == NULL || cchBuffer <= 0)
        return FALSE;
    // The lock's name is the map's name with MAP_LOCK_SUFFIX appended, so all agents sharing one
    // map contend for one mutex. Any result other than S_OK, truncation included, yields FALSE, so
    // a cut name is never used.
    return StringCchPrintfA(pszBuffer, static_cast<size_t>(cchBuffer), "%s%s", pszMapName, MAP_LOCK_SUFFIX) ==
           S_OK;
}

// m_fHeld starts FALSE, so each early return below leaves the destructor nothing to release.
CMapLock::CMapLock(const char* pszPrinterName, const char* pszPortName) : m_fHeld(FALSE)
{
    char szMapName[MAX_PATH];
    char szLockName[MAX_PATH];
    // The name comes from the same map-name lookup as registration, so agents whose printers use
    // different maps take different locks.
    if (GetMapFileName(MapKeyOf(pszPrinterName, pszPortName), szMapName, MAX_PATH) == 0 ||
        !MakeMapLockName(szMapName, szLockName, MAX_PATH)) {
        LogText("MapLock : no name");
        return;
    }
    *m_mutex.Receive() = CreateMutexA(NULL, FALSE, szLockName);
    if (!m_mutex.IsValid()) {
        LogTextInt("MapLock : not created", static_cast<int>(GetLastError()));
        return;
    }
    // An agent that ended while holding the lock leaves it abandoned: it is ours then.
    DWORD dwWait = WaitForSingleObject(m_mutex.Get(), MAP_LOCK_WAIT_MS);
    m_fHeld = dwWait == WAIT_OBJECT_0 || dwWait == WAIT_ABANDONED;
    if (!m_fHeld)
        LogTextInt("MapLock : not taken", static_cast<int>(dwWait));
}

CMapLock::~CMapLock()
{
    // Releases only what the wait actually took; a lock not held is left alone.
    if (m_fHeld)
        ReleaseMutex(m_mutex.Get());
}

void LeaveMap(HANDLE* phMap, const char* pszPrinterName, const char* pszPortName)
{
    // The lock lives until return, so clearing the slot and closing the handle both happen while
    // it is held.
    CMapLock lock(pszPrinterName, pszPortName);
    ClearWindow(*phMap, pszPrinterName, pszPortName, MAP_APPSEL_TRAYAGENT);
    CloseHandle(*phMap);
    *phMap = NULL;
}
