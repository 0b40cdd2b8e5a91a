// The command text of an extra menu item: the installation-data value named by
// the command id below the driver's "Menu" key, read for the printer. Empty
// when the item has none.
#pragma once
#include "app/base/str.h"

CStr GetExMenuCommand(const char* pszPrinterName, const char* pszDriverName, UINT nID);
