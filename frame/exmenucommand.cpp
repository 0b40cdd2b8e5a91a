// The command text of an extra menu item, from the driver's installation data.
#include "frame/exmenucommand.h"
#include "app/base/regpaths.h"
#include "installdata/instdatalookup.h"

CStr GetExMenuCommand(const char* pszPrinterName, const char* pszDriverName, UINT nID)
{
    CStr keyPath = CStr(DRIVER_KEY_PREFIX) + (pszDriverName != NULL ? pszDriverName : "") + "\\Menu";
    CStr valueName;
    valueName.Format("%u", nID);
    CInstDataLookup lookup;
    return lookup.GetValueForPrinter(pszPrinterName != NULL ? pszPrinterName : "", keyPath, valueName);
}
