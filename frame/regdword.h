// Reading a 4-byte registry value of the printer's target key.
#pragma once
#include <windows.h>

// TRUE when the value was read and holds exactly 4 bytes; *pdwValue is left
// alone otherwise.
inline BOOL ReadRegDword(HKEY hKey, const char* pszName, DWORD* pdwValue)
{
    DWORD dwValue = 0;
    DWORD cb = sizeof(dwValue);
    if (RegQueryValueExA(hKey, pszName, NULL, NULL, reinterpret_cast<BYTE*>(&dwValue), &cb) != ERROR_SUCCESS ||
        cb != sizeof(dwValue))
        return FALSE;
    *pdwValue = dwValue;
    return TRUE;
}
