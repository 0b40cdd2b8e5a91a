// Monitored-printer targets below HKEY_CURRENT_USER. Several agents and the
// status-monitor program work on these keys at once without a lock: a number
// counts as taken the moment its key exists, and a sweep only removes what it
// can prove stale.
#include "settings/targets.h"
#include "app/base/boundedtext.h"
#include "installdata/driverfiles.h"
#include "installdata/heap.h"
#include "settings/driversettings.h"
#include "settings/printeropen.h"
#include "app/base/handles.h"
#include <string.h>
#include <winspool.h>

namespace {

// Lets a null name be compared, written and tested as empty text, so every caller below may pass
// null.
const char* TextOrEmpty(const char* psz)
{
    return psz != NULL ? psz : "";
}

const char* BaseKeyOf(int fNetwork)
{
    return fNetwork ? NETWORK_TARGET_BASE : LOCAL_TARGET_BASE;
}

// The subkey at an index; false at the end of the enumeration.
bool EnumSubkey(HKEY hKey, DWORD dwIndex, char* pszName)
{
    // The registry reads this count as the buffer size and writes the name length back, so it is
    // reset on each call; pszName must hold MAX_PATH characters. An empty name ends the
    // enumeration like an error does.
    DWORD cchName = MAX_PATH;
    pszName[0] = '\0';
    return RegEnumKeyExA(hKey, dwIndex, pszName, &cchName, NULL, NULL, NULL, NULL) == ERROR_SUCCESS &&
           pszName[0] != '\0';
}

HRESULT JoinKeyPath(char* pszPath, int cchPath, const char* pszParent, const char* pszChild)
{
    // Any result but S_OK is treated by callers as failure, since a truncated path would name a
    // different key.
    if (pszPath == NULL || cchPath <= 0)
        return STRSAFE_E_INVALID_PARAMETER;
    return StringCchPrintfA(pszPath, static_cast<size_t>(cchPath), "%s\\%s", pszParent, pszChild);
}

// A key that cannot be opened is told apart from one whose name cannot be read: sweeps leave the
// first alone and remove the second.
enum TargetName {
    NAME_KEY_NOT_OPENED,
    NAME_NOT_READ,
    NAME_READ,
};

// Reads a target's "Name" into pszName (MAX_PATH + 1 characters). The value
// belongs to whoever wrote the key, so it is read one character short of the
// buffer: a name stored without its terminator still ends inside it.
TargetName ReadTargetName(HKEY hBase, const char* pszSubkey, REGSAM samDesired, char* pszName)
{
    // Zeroing all MAX_PATH + 1 bytes while reading at most MAX_PATH keeps the last byte 0; a
    // 260-byte value without terminator still ends at byte 260, and a longer one fails with
    // ERROR_MORE_DATA and gives NAME_NOT_READ.
    memset(pszName, 0, MAX_PATH + 1);
    CKeyHandle target;
    if (RegOpenKeyExA(hBase, pszSubkey, 0, samDesired, target.Receive()) != ERROR_SUCCESS)
        return NAME_KEY_NOT_OPENED;
    DWORD cbName = MAX_PATH;
    LONG lResult = RegQueryValueExA(target.Get(), TARGET_VALUE_NAME, NULL, NULL, reinterpret_cast<BYTE*>(pszName),
                                    &cbName);
    return lResult == ERROR_SUCCESS ? NAME_READ : NAME_NOT_READ;
}

LONG SetDword(HKEY hKey, const char* pszName, DWORD dwValue)
{
    return RegSetValueExA(hKey, pszName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwValue), sizeof(dwValue));
}

// Fills a target key that was just created; the CreateTarget result.
int FillNewTarget(HKEY hTarget, const char* pszName, const char* pszTargetPath, char* pszPath, int cchPath)
{
    // The size counts the terminator, so "Laser" is stored as 6 bytes.
    DWORD cbName = static_cast<DWORD>(lstrlenA(pszName)) + 1;
    if (RegSetValueExA(hTarget, TARGET_VALUE_NAME, 0, REG_SZ, reinterpret_cast<const BYTE*>(pszName), cbName) !=
        ERROR_SUCCESS)
        return CREATE_TARGET_NAME_NOT_WRITTEN;
    // The name is already written when this fails, so the key keeps its number and stays a valid
    // target.
    if (pszPath == NULL || cchPath <= 0 ||
        StringCchCopyA(pszPath, static_cast<size_t>(cchPath), pszTargetPath) != S_OK)
        return CREATE_TARGET_PATH_TOO_LONG;
    SetDword(hTarget, TARGET_VALUE_SETTING, TARGET_SETTING_LIVE);
    SetDword(hTarget, TARGET_VALUE_TIMER, TARGET_TIMER_DEFAULT);
    // The write results are not checked; the read-back decides instead, so a "Setting" of 255, as
    // MarkTargetRemoved writes, or one that cannot be read gives CREATE_TARGET_NOT_LIVE.
    DWORD dwSetting = 0xFFFFFFFF;
    DWORD cbSetting = sizeof(dwSetting);
    if (RegQueryValueExA(hTarget, TARGET_VALUE_SETTING, NULL, NULL, reinterpret_cast<BYTE*>(&dwSetting),
                         &cbSetting) != ERROR_SUCCESS)
        return CREATE_TARGET_NOT_LIVE;
    return dwSetting == TARGET_SETTING_LIVE ? CREATE_TARGET_CREATED : CREATE_TARGET_NOT_LIVE;
}

// Deletes a key's values; one that cannot be deleted is passed over.
void DeleteValues(HKEY hKey)
{
    DWORD dwIndex = 0;
    for (;;) {
        char szName[MAX_PATH];
        DWORD cchName = MAX_PATH;
        // The index moves on only past a value that stays, since a deletion shifts the later
        // values down; a name too long for szName gives ERROR_MORE_DATA and is skipped.
        LONG lResult = RegEnumValueA(hKey, dwIndex, szName, &cchName, NULL, NULL, NULL, NULL);
        if (lResult == ERROR_MORE_DATA) {
            ++dwIndex;
            continue;
        }
        if (lResult != ERROR_SUCCESS)
            return;
        if (RegDeleteValueA(hKey, szName) != ERROR_SUCCESS)
            ++dwIndex;
    }
}

// True when the spooler's record of an open printer can be read and lacks its
// driver or print processor.
bool IsPrinterRecordBroken(HANDLE hPrinter)
{
    DWORD cbNeeded = 0;
    // The first call only learns the size; a size of 0 or a failed allocation means the record
    // cannot be judged, and nothing is judged broken without proof.
    GetPrinterA(hPrinter, 2, NULL, 0, &cbNeeded);
    if (cbNeeded == 0)
        return false;
    PRINTER_INFO_2A* pInfo = static_cast<PRINTER_INFO_2A*>(HeapAllocZeroed(cbNeeded));
    if (pInfo == NULL)
        return false;
    bool fBroken = false;
    if (GetPrinterA(hPrinter, 2, reinterpret_cast<BYTE*>(pInfo), cbNeeded, &cbNeeded))
        fBroken = pInfo->pDriverName == NULL || pInfo->pDriverName[0] == '\0' || pInfo->pPrintProcessor == NULL ||
                  pInfo->pPrintProcessor[0] == '\0';
    HeapFreeChecked(pInfo);
    return fBroken;
}

// A printer counts as gone only when the spooler says it does not exist; a
// spooler that cannot answer now removes nobody's settings.
bool IsPrinterGone(const char* pszPrinterName)
{
    CPrinterHandle printer;
    if (!QZ_OpenPrinter(pszPrinterName, printer.Receive(), NULL))
        return PresenceFromOpenError(GetLastError()) == PRINTER_GONE;
    // An opened printer whose record lacks its driver or print processor counts as gone as well.
    return IsPrinterRecordBroken(printer.Get());
}

bool IsStaleLocalTarget(HKEY hBase, const char* pszSubkey)
{
    char szName[MAX_PATH + 1];
    // The key must open with full access for it to be judged; an empty or unreadable name is stale
    // without asking the spooler.
    TargetName result = ReadTargetName(hBase, pszSubkey, KEY_ALL_ACCESS, szName);
    if (result == NAME_KEY_NOT_OPENED)
        return false;
    return result == NAME_NOT_READ || szName[0] == '\0' || IsPrinterGone(szName);
}

bool IsStaleNetworkTarget(HKEY hBase, const char* pszSubkey)
{
    char szName[MAX_PATH + 1];
    // Network targets are named by their port, so the spooler is never asked; only a missing or
    // empty name makes them stale.
    TargetName result = ReadTargetName(hBase, pszSubkey, KEY_ALL_ACCESS, szName);
    return result != NAME_KEY_NOT_OPENED && (result == NAME_NOT_READ || szName[0] == '\0');
}

// Removes the stale targets of one base key. After a removal the same index
// is looked at again, since the later keys moved down by one; a key that
// could not be removed is passed over.
void SweepBaseKey(HKEY hBase, const char* pszBase, bool (*pfnIsStale)(HKEY, const char*),
                  int (*pfnRemove)(const char*))
{
    DWORD dwIndex = 0;
    char szSubkey[MAX_PATH];
    while (EnumSubkey(hBase, dwIndex, szSubkey)) {
        char szPath[MAX_PATH];
        if (pfnIsStale(hBase, szSubkey) && JoinKeyPath(szPath, MAX_PATH, pszBase, szSubkey) == S_OK) {
            // The remover's result is not trusted: the key is opened again, and only when it no
            // longer opens is the same index looked at again.
            pfnRemove(szPath);
            CKeyHandle survivor;
            if (RegOpenKeyExA(hBase, szSubkey, 0, KEY_READ, survivor.Receive()) != ERROR_SUCCESS)
                continue;
        }
        ++dwIndex;
    }
}

} // namespace

int FindTarget(const char* pszName, int fNetwork, char* pszPath, int cchPath)
{
    const char* pszBase = BaseKeyOf(fNetwork);
    CKeyHandle base;
    // Opened for reading only, so a search never creates the base key.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, pszBase, 0, KEY_READ, base.Receive()) != ERROR_SUCCESS)
        return FIND_TARGET_NO_BASE_KEY;
    char szSubkey[MAX_PATH];
    for (DWORD dwIndex = 0; EnumSubkey(base.Get(), dwIndex, szSubkey); ++dwIndex) {
        char szName[MAX_PATH + 1];
        // Names compare without case; the first match in enumeration order wins, and a null name
        // matches a target stored with an empty one.
        if (ReadTargetName(base.Get(), szSubkey, KEY_READ, szName) != NAME_READ ||
            lstrcmpiA(szName, TextOrEmpty(pszName)) != 0)
            continue;
        return JoinKeyPath(pszPath, cchPath, pszBase, szSubkey) == S_OK ? FIND_TARGET_FOUND : FIND_TARGET_NOT_FOUND;
    }
    return FIND_TARGET_NOT_FOUND;
}

int CreateTarget(const char* pszName, int fNetwork, char* pszPath, int cchPath)
{
    const char* pszBase = BaseKeyOf(fNetwork);
    CKeyHandle base;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, pszBase, 0, const_cast<char*>(""), REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, NULL, base.Receive(), NULL) != ERROR_SUCCESS)
        return CREATE_TARGET_BASE_NOT_CREATED;
    // The bound is the largest int, so the increment never overflows. Number 7 gives
    // "P0000000000000007".
    for (int nNumber = 0; nNumber < 2147483647; ++nNumber) {
        char szTargetPath[MAX_PATH];
        if (StringCchPrintfA(szTargetPath, MAX_PATH, "%s\\P%016d", pszBase, nNumber) != S_OK)
            return CREATE_TARGET_NUMBER_TOO_LONG;
        CKeyHandle target;
        DWORD dwDisposition = 0;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, szTargetPath, 0, const_cast<char*>(""), REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, NULL, target.Receive(), &dwDisposition) != ERROR_SUCCESS)
            return CREATE_TARGET_KEY_NOT_CREATED;
        // An existing key means the number is taken by another target or agent, and the next one
        // is tried; only the caller that sees REG_CREATED_NEW_KEY fills the key.
        if (dwDisposition == REG_CREATED_NEW_KEY)
            return FillNewTarget(target.Get(), TextOrEmpty(pszName), szTargetPath, pszPath, cchPath);
    }
    return CREATE_TARGET_NOT_LIVE;
}

int DeleteKeyTree(const char* pszKeyPath)
{
    CKeyHandle key;
    if (pszKeyPath == NULL ||
        RegOpenKeyExA(HKEY_CURRENT_USER, pszKeyPath, 0, KEY_ALL_ACCESS, key.Receive()) != ERROR_SUCCESS)
        return -1;
    char szPrevious[MAX_PATH] = "";
    char szSubkey[MAX_PATH];
    // Index 0 is always asked for, since each deleted child moves the next one to the front.
    while (EnumSubkey(key.Get(), 0, szSubkey)) {
        // A child that is still first after its deletion cannot be deleted:
        // stop instead of trying it for ever.
        if (lstrcmpiA(szSubkey, szPrevious) == 0)
            return -1;
        char szChild[MAX_PATH];
        if (JoinKeyPath(szChild, MAX_PATH, pszKeyPath, szSubkey) != S_OK || DeleteKeyTree(szChild) != 0)
            return -1;
        StringCchCopyA(szPrevious, MAX_PATH, szSubkey);
    }
    // 0 is returned once the children are gone, whatever RegDeleteKeyA answers; SweepBaseKey
    // checks by opening the key again.
    DeleteValues(key.Get());
    RegDeleteKeyA(HKEY_CURRENT_USER, pszKeyPath);
    return 0;
}

int MarkTargetRemoved(const char* pszKeyPath)
{
    {
        CKeyHandle target;
        if (pszKeyPath == NULL ||
            RegOpenKeyExA(HKEY_CURRENT_USER, pszKeyPath, 0, KEY_ALL_ACCESS, target.Receive()) != ERROR_SUCCESS)
            return -1;
        SetDword(target.Get(), TARGET_VALUE_SETTING, TARGET_SETTING_REMOVED);
    }
    DeleteKeyTree(pszKeyPath);
    return 0;
}

int SweepStaleTargets()
{
    {
        // A local base that cannot be opened stops the sweep before the network base is looked at.
        CKeyHandle local;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, LOCAL_TARGET_BASE, 0, KEY_ALL_ACCESS, local.Receive()) != ERROR_SUCCESS)
            return -1;
        SweepBaseKey(local.Get(), LOCAL_TARGET_BASE, IsStaleLocalTarget, MarkTargetRemoved);
    }
    CKeyHandle network;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, NETWORK_TARGET_BASE, 0, KEY_ALL_ACCESS, network.Receive()) != ERROR_SUCCESS)
        return -1;
    SweepBaseKey(network.Get(), NETWORK_TARGET_BASE, IsStaleNetworkTarget, DeleteKeyTree);
    return 0;
}

int CreateTargetWithDefaults(const char* pszPrinterName, const char* pszPortName, const char* pszModelID,
                             int fNetwork, char* pszPath, int cchPath)
{
    const char* pszPrinter = TextOrEmpty(pszPrinterName);
    const char* pszPort = TextOrEmpty(pszPortName);
    const char* pszModel = TextOrEmpty(pszModelID);
    // The sweep's result is ignored: a missing base key does not stop creation, since CreateTarget
    // creates it.
    SweepStaleTargets();
    // Only an fNetwork of exactly 1 stores the port under the network base; 2, for one, stores the
    // printer name under the local base.
    if (CreateTarget(fNetwork == 1 ? pszPort : pszPrinter, fNetwork == 1, pszPath, cchPath) != CREATE_TARGET_CREATED)
        return TARGET_DEFAULTS_NO_TARGET;
    // A failed lookup leaves empty text, and the DLL load decides what happens next.
    char szDriver[MAX_PATH];
    if (!GetPrinterDriverName(pszPrinter, szDriver, MAX_PATH))
        szDriver[0] = '\0';
    char szDllPath[MAX_PATH];
    if (!GetPrnDllPath(szDllPath, MAX_PATH, szDriver, pszModel, pszPrinter))
        szDllPath[0] = '\0';
    CLibraryHandle dll(szDllPath);
    // The target created above stays, with its path in pszPath, when the DLL or its entry is
    // missing.
    if (!dll.IsValid())
        return TARGET_DEFAULTS_NO_DLL;
    PrSetRegDefaultValueProc pfnDefaults = reinterpret_cast<PrSetRegDefaultValueProc>(
        reinterpret_cast<void*>(GetProcAddress(dll.Get(), "PrSetRegDefaultValue")));
    if (pfnDefaults == NULL)
        return TARGET_DEFAULTS_NO_ENTRY;
    return pfnDefaults(pszPrinter, szDriver, pszPort, pszModel, NULL, NULL, NULL);
}

int OpenOrCreateTarget(const char* pszPrinterName, const char* pszPortName, const char* pszModelID,
                       int* pfNetwork, char* pszPath, int cchPath, int* pfCreated)
{
    // Network only when the printer name is null or empty and the port is not: printer "" with
    // port "IP_1" searches network targets for "IP_1".
    int fNetwork = TextOrEmpty(pszPrinterName)[0] == '\0' && TextOrEmpty(pszPortName)[0] != '\0';
    const char* pszName = fNetwork ? pszPortName : TextOrEmpty(pszPrinterName);
    if (pfNetwork != NULL)
        *pfNetwork = fNetwork;
    if (FindTarget(pszName, fNetwork, pszPath, cchPath) == FIND_TARGET_FOUND)
        return TARGET_DEFAULTS_SET;
    int nResult = CreateTargetWithDefaults(pszPrinterName, pszPortName, pszModelID, fNetwork, pszPath, cchPath);
    // Set only on the creation path; for a found target *pfCreated is not written and the caller's
    // value stands.
    if (pfCreated != NULL)
        *pfCreated = nResult == TARGET_DEFAULTS_SET;
    return nResult;
}
