// Where the driver's auxiliary library is looked for: beside the driver's main file,
// under the name that the driver's data file gives.
#include "drvcheck/drvsupport.h"
#include "app/base/str.h"
#include "drvcheck/heaptext.h"
#include "installdata/driverfiles.h"
#include "installdata/heap.h"

namespace {

// The section and key read from the driver's data file as a private profile; the name is read into
// a buffer of 64 characters, terminator included.
const char kDataFileSection[] = "User Mode Printer Driver Information";
const char kLibraryNameKey[] = "QZAUDF01";
const int kLibraryNameChars = 64;

// The driver's main file path and data file path as the spooler reports them.
struct CDriverPaths {
    CStr strDriverPath;
    CStr strDataFile;
};

void TakePaths(const char* pszDriverPath, const char* pszDataFile, CDriverPaths* pPaths)
{
    pPaths->strDriverPath = pszDriverPath;
    pPaths->strDataFile = pszDataFile;
}

void FindPrinterDriverPaths(const char* pszPrinterName, CDriverPaths* pPaths)
{
    CPrinterHandle printer;
    HANDLE hPrinter = NULL;
    if (!printer.Open(pszPrinterName, &hPrinter))
        return;
    DWORD cbNeeded = 0;
    // The first call only asks for the size; if the printer cannot be opened or the second call
    // fails, pPaths stays empty and the default library name is returned with no directory.
    GetPrinterDriverA(hPrinter, NULL, 3, NULL, 0, &cbNeeded);
    BYTE* pInfo = static_cast<BYTE*>(HeapAllocZeroed(cbNeeded));
    if (pInfo != NULL && GetPrinterDriverA(hPrinter, NULL, 3, pInfo, cbNeeded, &cbNeeded)) {
        const DRIVER_INFO_3A* pDriver = reinterpret_cast<const DRIVER_INFO_3A*>(pInfo);
        TakePaths(pDriver->pDriverPath, pDriver->pDataFile, pPaths);
    }
    HeapFreeChecked(pInfo);
}

void FindInstalledDriverPaths(const char* pszDriverName, CDriverPaths* pPaths)
{
    DWORD cbNeeded = 0;
    DWORD nDrivers = 0;
    // Level 2 lists the installed drivers for the local server and the current environment; the
    // first whose name matches, ignoring case, supplies the paths.
    EnumPrinterDriversA(NULL, NULL, 2, NULL, 0, &cbNeeded, &nDrivers);
    BYTE* pInfo = static_cast<BYTE*>(HeapAllocZeroed(cbNeeded));
    if (pInfo != NULL && EnumPrinterDriversA(NULL, NULL, 2, pInfo, cbNeeded, &cbNeeded, &nDrivers)) {
        const DRIVER_INFO_2A* pDrivers = reinterpret_cast<const DRIVER_INFO_2A*>(pInfo);
        for (DWORD i = 0; i < nDrivers; ++i) {
            if (pDrivers[i].pName != NULL && lstrcmpiA(pDrivers[i].pName, pszDriverName) == 0) {
                TakePaths(pDrivers[i].pDriverPath, pDrivers[i].pDataFile, pPaths);
                break;
            }
        }
    }
    HeapFreeChecked(pInfo);
}

// The driver path before its last backslash; empty when it has none.
CStr DirectoryOf(const CStr& strPath)
{
    // Example: C:\drv\a.dll gives C:\drv; the backslash itself is dropped because HeapTextJoinPath
    // adds one.
    int nSlash = strPath.ReverseFind('\\');
    return nSlash < 0 ? CStr() : strPath.Left(nSlash);
}

} // namespace

char* LocateAuxLibraryForFiles(const char* pszDriverPath, const char* pszDataFile)
{
    CStr strDirectory = DirectoryOf(CStr(pszDriverPath));
    CStr strDataFile(pszDataFile);
    // A bare data file name is taken to lie beside the main file, so a.ini with the driver in
    // C:\drv becomes C:\drv\a.ini; a name that already holds a backslash is used as given.
    if (!strDataFile.IsEmpty() && strDataFile.Find('\\') < 0 && !strDirectory.IsEmpty())
        strDataFile = strDirectory + "\\" + strDataFile;
    char szLibraryName[kLibraryNameChars] = {0};
    if (!strDataFile.IsEmpty())
        GetPrivateProfileStringA(kDataFileSection, kLibraryNameKey, "", szLibraryName, kLibraryNameChars,
                                 strDataFile.c_str());
    // An empty key, a missing key or no data file falls back to AUX_DEFAULT_LIBRARY, which is
    // still joined with the driver's directory when there is one.
    const char* pszLibraryName = szLibraryName[0] != '\0' ? szLibraryName : AUX_DEFAULT_LIBRARY;
    return HeapTextJoinPath(strDirectory.c_str(), pszLibraryName);
}

char* LocateAuxLibrary(int nKind, const char* pszName)
{
    if (pszName == NULL || pszName[0] == '\0')
        return NULL;
    CDriverPaths paths;
    switch (nKind) {
    case AUX_KIND_PRINTER:
        FindPrinterDriverPaths(pszName, &paths);
        break;
    case AUX_KIND_DRIVER:
        FindInstalledDriverPaths(pszName, &paths);
        break;
    case AUX_KIND_DATAFILE:
        // Here the name serves as both the main file and the data file: the library is looked for
        // in that file's own folder, under the name the file itself gives.
        return LocateAuxLibraryForFiles(pszName, pszName);
    case AUX_KIND_LIBRARY:
        // A library path is returned as a heap copy, so every non-null result is freed the same
        // way by the caller.
        return HeapTextCopy(pszName);
    default:
        return NULL;
    }
    return LocateAuxLibraryForFiles(paths.strDriverPath.c_str(), paths.strDataFile.c_str());
}
