// Printer handles and the driver-file locator.
#include "installdata/driverfiles.h"
#include "installdata/heap.h"
#include "installdata/osversion.h"

namespace {

// On the NT family ComposeInstDataPath reads the install-data file name from this section and key
// of the driver's data file. On the 9x family it reads key k9xKey from the section named after the
// driver.
const char kNtSection[] = "User Mode Printer Driver Information";
const char kNtKey[] = "SADatI";
const char k9xKey[] = "52";
// The install-data file name is read into a buffer of this size.
const DWORD kInstDataNameSize = 64;

// A process-heap block that is given back when the owner goes.
class CHeapBlock {
public:
    // The allocation can fail, so every caller checks Get() for null before it uses the block.
    explicit CHeapBlock(DWORD cb) : m_p(HeapAllocZeroed(cb)) {}
    ~CHeapBlock() { HeapFreeChecked(m_p); }
    // Copying is removed so that exactly one owner frees the block.
    CHeapBlock(const CHeapBlock&) = delete;
    CHeapBlock& operator=(const CHeapBlock&) = delete;
    BYTE* Get() const { return static_cast<BYTE*>(m_p); }

private:
    void* m_p;
};

// "directory\name", or the name alone when no directory is known.
CStr JoinPath(const CStr& directory, const CStr& name)
{
    // For example, directory "C:\drv" and name "a.dat" give "C:\drv\a.dat", and an empty directory
    // gives "a.dat" alone.
    if (directory.IsEmpty())
        return name;
    CStr path;
    path.Format("%s\\%s", directory.c_str(), name.c_str());
    return path;
}

} // namespace

CStr DriverDirectoryOf(const char* pszDriverPath)
{
    CStr path(pszDriverPath);
    // For "C:\x\drv.dll", ReverseFind answers 4 and Left(4) keeps "C:\x". With no backslash it
    // answers -1 and the whole path is kept.
    int nSlash = path.ReverseFind('\\');
    return nSlash < 0 ? path : path.Left(nSlash);
}

CStr DataFilePathIn(const char* pszDataFile, const CStr& directory)
{
    CStr dataFile(pszDataFile);
    // Only a name with no backslash at all is joined, so a relative "sub\a.dat" is kept as it
    // stands.
    return dataFile.Find('\\') < 0 ? JoinPath(directory, dataFile) : dataFile;
}

BOOL CPrinterHandle::Open(const char* pszPrinterName, HANDLE* phPrinter)
{
    // Any handle from an earlier Open is released before it is replaced, and the caller's copy is
    // cleared, so a failed open leaves both empty.
    Close();
    if (phPrinter != NULL)
        *phPrinter = NULL;
    if (pszPrinterName == NULL || pszPrinterName[0] == '\0')
        return FALSE;
    HANDLE hPrinter = NULL;
    BOOL fOpened = OpenPrinterA(const_cast<char*>(pszPrinterName), &hPrinter, NULL);
    // When AnsiToWideAlloc returns null, the retry is skipped and the failure of the 8-bit call
    // stands.
    if (!fOpened && IsNtPlatform()) {
        WCHAR* pszWide = AnsiToWideAlloc(pszPrinterName);
        if (pszWide != NULL) {
            // Cleared so that nothing the failed 8-bit call left behind is kept.
            hPrinter = NULL;
            fOpened = OpenPrinterW(pszWide, &hPrinter, NULL);
            HeapFreeChecked(pszWide);
        }
    }
    *Receive() = fOpened ? hPrinter : NULL;
    // The handle stays owned by this object; *phPrinter is only a borrowed copy that is closed
    // with it.
    if (phPrinter != NULL)
        *phPrinter = Get();
    return fOpened;
}

void CDriverFileLocator::TakeFacts(const DRIVER_INFO_3A& info, CDriverFacts& facts)
{
    facts.szName = info.pName;
    facts.szDirectory = DriverDirectoryOf(info.pDriverPath);
    facts.szDataFile = DataFilePathIn(info.pDataFile, facts.szDirectory);
}

BOOL CDriverFileLocator::ReadPrinterDriver(const CStr& printerName, CDriverFacts& facts)
{
    CPrinterHandle printer;
    HANDLE hPrinter = NULL;
    if (printerName.IsEmpty() || !printer.Open(printerName.c_str(), &hPrinter))
        return FALSE;
    // The one-byte probe is too small, so the call fails and reports the size it needs in
    // cbNeeded. Zero means the spooler has no driver data to give.
    BYTE probe = 0;
    DWORD cbNeeded = 0;
    GetPrinterDriverA(hPrinter, NULL, 3, &probe, 1, &cbNeeded);
    if (cbNeeded == 0)
        return FALSE;
    CHeapBlock buffer(cbNeeded);
    if (buffer.Get() == NULL || !GetPrinterDriverA(hPrinter, NULL, 3, buffer.Get(), cbNeeded, &cbNeeded))
        return FALSE;
    // The strings of DRIVER_INFO_3A point into the buffer, so TakeFacts copies them into CStr
    // fields before the buffer is freed.
    TakeFacts(*reinterpret_cast<const DRIVER_INFO_3A*>(buffer.Get()), facts);
    return TRUE;
}

BOOL CDriverFileLocator::FindInstalledDriver(const CStr& driverName, CDriverFacts& facts)
{
    if (driverName.IsEmpty())
        return FALSE;
    BYTE probe = 0;
    DWORD cbNeeded = 0;
    DWORD nDrivers = 0;
    // This is the same probe as for one printer, here over all installed drivers; nDrivers counts
    // the records in the second answer.
    EnumPrinterDriversA(NULL, NULL, 3, &probe, 1, &cbNeeded, &nDrivers);
    if (cbNeeded == 0)
        return FALSE;
    CHeapBlock buffer(cbNeeded);
    if (buffer.Get() == NULL ||
        !EnumPrinterDriversA(NULL, NULL, 3, buffer.Get(), cbNeeded, &cbNeeded, &nDrivers))
        return FALSE;
    const DRIVER_INFO_3A* pInfo = reinterpret_cast<const DRIVER_INFO_3A*>(buffer.Get());
    // The first record with the exact name wins.
    for (DWORD i = 0; i < nDrivers; ++i) {
        // Letter case counts: a driver is known by its exact name.
        if (pInfo[i].pName != NULL && driverName == pInfo[i].pName) {
            TakeFacts(pInfo[i], facts);
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CDriverFileLocator::GetDriverDirectory(const CStr& printerName, CStr& directory)
{
    // Emptied first, so a failed read answers FALSE with an empty output.
    directory.Empty();
    CDriverFacts facts;
    if (ReadPrinterDriver(printerName, facts))
        directory = facts.szDirectory;
    return !directory.IsEmpty();
}

BOOL CDriverFileLocator::GetDataFilePath(const CStr& printerName, CStr& path)
{
    path.Empty();
    CDriverFacts facts;
    if (ReadPrinterDriver(printerName, facts))
        path = facts.szDataFile;
    return !path.IsEmpty();
}

BOOL CDriverFileLocator::GetDriverName(const CStr& printerName, CStr& driverName)
{
    driverName.Empty();
    CDriverFacts facts;
    if (ReadPrinterDriver(printerName, facts))
        driverName = facts.szName;
    return !driverName.IsEmpty();
}

BOOL CDriverFileLocator::GetDriverFiles(const CStr& driverName, CStr& dataFilePath, CStr& directory)
{
    dataFilePath.Empty();
    directory.Empty();
    CDriverFacts facts;
    if (FindInstalledDriver(driverName, facts)) {
        dataFilePath = facts.szDataFile;
        directory = facts.szDirectory;
    }
    // A driver found with no data file still answers TRUE when its directory is known.
    return !dataFilePath.IsEmpty() || !directory.IsEmpty();
}

BOOL CDriverFileLocator::ComposeInstDataPath(const CDriverFacts& facts, CStr& path, CStr& directory)
{
    path.Empty();
    directory.Empty();
    if (facts.szDataFile.IsEmpty())
        return FALSE;
    // The NT family names the file in a fixed section; the 9x family in the driver's own
    // section, where the name is followed by further comma-separated fields.
    BOOL fNt = IsNtPlatform();
    // On 9x the driver name is the section name, so without it there is nothing to read.
    if (!fNt && facts.szName.IsEmpty())
        return FALSE;
    char szName[kInstDataNameSize] = {0};
    // The default "" makes a missing key give an empty name, which answers FALSE. Names longer
    // than the buffer are cut short.
    GetPrivateProfileStringA(fNt ? kNtSection : facts.szName.c_str(), fNt ? kNtKey : k9xKey, "", szName,
                             kInstDataNameSize, facts.szDataFile.c_str());
    CStr name(szName);
    // For example, the 9x value "inst.dat,1,2" has its comma at 8 and becomes "inst.dat". An NT
    // value is kept whole even when it holds commas.
    int nComma = fNt ? -1 : name.Find(',');
    if (nComma >= 0)
        name = name.Left(nComma);
    if (name.IsEmpty())
        return FALSE;
    // The directory is set only here, so it stays empty whenever no path is found.
    path = JoinPath(facts.szDirectory, name);
    directory = facts.szDirectory;
    return TRUE;
}

BOOL CDriverFileLocator::GetInstDataPathForPrinter(const CStr& printerName, CStr& path)
{
    CStr directory;
    // These overloads throw the directory away.
    return GetInstDataPathForPrinter(printerName, path, directory);
}

BOOL CDriverFileLocator::GetInstDataPathForDriver(const CStr& driverName, CStr& path)
{
    CStr directory;
    return GetInstDataPathForDriver(driverName, path, directory);
}

BOOL CDriverFileLocator::GetInstDataPathForPrinter(const CStr& printerName, CStr& path, CStr& directory)
{
    path.Empty();
    directory.Empty();
    CDriverFacts facts;
    // ComposeInstDataPath runs only after the spooler has answered.
    return ReadPrinterDriver(printerName, facts) && ComposeInstDataPath(facts, path, directory);
}

BOOL CDriverFileLocator::GetInstDataPathForDriver(const CStr& driverName, CStr& path, CStr& directory)
{
    path.Empty();
    directory.Empty();
    CDriverFacts facts;
    return FindInstalledDriver(driverName, facts) && ComposeInstDataPath(facts, path, directory);
}
