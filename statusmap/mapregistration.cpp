// The agent's registration in the shared status map: which map its printer's
// driver names, the duplicate check at start-up, and storing and clearing the
// agent's window, all by the agent's printer or port name.
#include "statusmap/statusmap.h"
#include "app/base/boundedtext.h"
#include "app/base/debuglog.h"
#include "app/base/regpaths.h"
#include "installdata/instdatalookup.h"
#include "settings/driversettings.h"

namespace {


} // namespace

// Returns 1 only when the printer's driver is found, its installation data holds a non-empty map
// name, and that name fits the buffer whole; otherwise 0.
int GetMapFileNameFromDriver(const char* pszPrinterName, char* pszBuffer, int cchBuffer)
{
    if (pszPrinterName == NULL || pszPrinterName[0] == '\0' || pszBuffer == NULL || cchBuffer <= 0)
        return 0;
    char szDriver[MAX_PATH];
    if (!GetPrinterDriverName(pszPrinterName, szDriver, MAX_PATH))
        return 0;
    char szKeyPath[MAX_PATH];
    // A key path that does not fit becomes empty rather than cut.
    if (StringCchPrintfA(szKeyPath, MAX_PATH, DRIVER_KEY_PREFIX "%s", szDriver) != S_OK)
        szKeyPath[0] = '\0';
    CInstDataLookup lookup;
    CStr mapName = lookup.GetValueForPrinter(pszPrinterName, szKeyPath, "MapFileName");
    if (mapName.IsEmpty())
        return 0;
    return StringCchCopyA(pszBuffer, static_cast<size_t>(cchBuffer), mapName.c_str()) == S_OK ? 1 : 0;
}

// Tries the driver's map name first and falls back to DEFAULT_MAP_FILE_NAME. It returns the name's
// length, so 0 means no usable name.
int GetMapFileName(const char* pszKey, char* pszBuffer, int cchBuffer)
{
    if (pszBuffer == NULL || cchBuffer <= 0)
        return 0;
    if (GetMapFileNameFromDriver(pszKey, pszBuffer, cchBuffer))
        return lstrlenA(pszBuffer);
    if (StringCchCopyA(pszBuffer, static_cast<size_t>(cchBuffer), DEFAULT_MAP_FILE_NAME) != S_OK) {
        // Emptied so a caller that ignores the 0 still finds no partial name.
        pszBuffer[0] = '\0';
        return 0;
    }
    return lstrlenA(pszBuffer);
}

int MultiExecuteCheck(const char* pszPrinterName, const char* pszPortName, int nAppSel, DWORD dwValue,
                      DWORD* pdwWindow, HANDLE* phMap)
{
    LogText("enter : MultiExecuteCheck");
    if (pdwWindow == NULL || phMap == NULL)
        return MAP_CHECK_ERROR;
    *pdwWindow = 0;
    const char* pszKey = MapKeyOf(pszPrinterName, pszPortName);
    char szMapName[MAX_PATH];
    if (GetMapFileName(pszKey, szMapName, MAX_PATH) == 0)
        return MAP_CHECK_ERROR;
    HANDLE hMap = CreateMapFile(szMapName);
    // A map that cannot be created leaves the agent running unregistered.
    int nResult = hMap != NULL ? CheckMapPrinter(hMap, pszKey, nAppSel, dwValue, pdwWindow) : MAP_CHECK_REGISTERED;
    *phMap = hMap;
    LogText("exit  : MultiExecuteCheck");
    return nResult;
}

// SethWindowSub opens the map by name and does not create it, so a map that no open handle keeps
// alive gives SETHWND_NO_MAP.
int SethWindow(const char* pszPrinterName, const char* pszPortName, DWORD dwWindow, int nAppSel)
{
    char szMapName[MAX_PATH];
    if (GetMapFileName(MapKeyOf(pszPrinterName, pszPortName), szMapName, MAX_PATH) == 0)
        return SETHWND_NO_MAP;
    return SethWindowSub(pszPrinterName, pszPortName, dwWindow, nAppSel, szMapName);
}

void ClearWindow(HANDLE hMap, const char* pszPrinterName, const char* pszPortName, int nAppSel)
{
    // The key is chosen by MapKeyOf as at registration, so the clear finds the record the check
    // made.
    ClearWindowSub(hMap, MapKeyOf(pszPrinterName, pszPortName), nAppSel);
}
