// A spooler that cannot open printers, for the tests of what the program does
// when the spooler answers with an error: while a CFailingSpooler lives, the
// program's printer-open calls fail with the chosen error and are counted;
// the wide call may instead go on to the real spooler.
#pragma once
#include "settings/printeropen.h"
#include <windows.h>
#include <string>

namespace testsupport {

// What the replaced open calls were asked.
struct SpoolerOpens {
    int nCallsA = 0;
    int nCallsW = 0;
    std::wstring wideName;
    bool fWideDefaults = false;
    PRINTER_DEFAULTSW wideDefaults = {};
};

class CFailingSpooler {
public:
    // Both open calls fail with dwError.
    explicit CFailingSpooler(DWORD dwError) : CFailingSpooler(dwError, dwError, false) {}
    // The narrow call fails with dwErrorA; the wide call fails with dwErrorW,
    // or with fRealWide opens through the spooler.
    CFailingSpooler(DWORD dwErrorA, DWORD dwErrorW, bool fRealWide)
    {
        s_dwErrorA = dwErrorA;
        s_dwErrorW = dwErrorW;
        s_fRealWide = fRealWide;
        s_opens = SpoolerOpens();
        g_pfnOpenPrinterA = FailingOpenA;
        g_pfnOpenPrinterW = FailingOpenW;
    }
    ~CFailingSpooler()
    {
        g_pfnOpenPrinterA = OpenPrinterA;
        g_pfnOpenPrinterW = OpenPrinterW;
    }
    CFailingSpooler(const CFailingSpooler&) = delete;
    CFailingSpooler& operator=(const CFailingSpooler&) = delete;

    const SpoolerOpens& Opens() const { return s_opens; }

private:
    static BOOL WINAPI FailingOpenA(LPSTR, LPHANDLE phPrinter, LPPRINTER_DEFAULTSA)
    {
        ++s_opens.nCallsA;
        if (phPrinter != NULL)
            *phPrinter = NULL;
        SetLastError(s_dwErrorA);
        return FALSE;
    }
    static BOOL WINAPI FailingOpenW(LPWSTR pszName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefaults)
    {
        ++s_opens.nCallsW;
        s_opens.wideName = pszName != NULL ? pszName : L"";
        s_opens.fWideDefaults = pDefaults != NULL;
        if (pDefaults != NULL)
            s_opens.wideDefaults = *pDefaults;
        if (s_fRealWide)
            return OpenPrinterW(pszName, phPrinter, pDefaults);
        if (phPrinter != NULL)
            *phPrinter = NULL;
        SetLastError(s_dwErrorW);
        return FALSE;
    }

    // The open calls are plain functions: what they answer lives beside them.
    static inline DWORD s_dwErrorA = 0;
    static inline DWORD s_dwErrorW = 0;
    static inline bool s_fRealWide = false;
    static inline SpoolerOpens s_opens;
};

} // namespace testsupport
