// Monitored-printer targets: one per-user settings key per printer (or, for a
// printer known only by its port, per port) below HKEY_CURRENT_USER, numbered
// "P" and 16 digits, holding the printer's name and its shared preferences.
// Paths handed out and taken are full key paths below HKEY_CURRENT_USER.
#pragma once
#include "app/base/regpaths.h"
#include <windows.h>

// Values of a target key.
#define TARGET_VALUE_NAME "Name"
#define TARGET_VALUE_SETTING "Setting"
#define TARGET_VALUE_TIMER "Timer"
const DWORD TARGET_SETTING_LIVE = 0;
const DWORD TARGET_SETTING_REMOVED = 255;
const DWORD TARGET_TIMER_DEFAULT = 10;

// The printer DLL's defaults writer (C calling convention); 0 means success.
typedef int(__cdecl* PrSetRegDefaultValueProc)(const char* pszPrinterName, const char* pszDriverName,
                                               const char* pszPortName, const char* pszModelID, void* pReserved1,
                                               void* pReserved2, void* pReserved3);

// Results of FindTarget.
enum {
    FIND_TARGET_FOUND = 0,        // the path is filled in
    FIND_TARGET_NOT_FOUND = 1,    // also when the path does not fit the caller's buffer
    FIND_TARGET_NO_BASE_KEY = 4,  // the base key cannot be opened
};
int FindTarget(const char* pszName, int fNetwork, char* pszPath, int cchPath);

// Results of CreateTarget.
enum {
    CREATE_TARGET_CREATED = 0,
    CREATE_TARGET_NOT_LIVE = 1,             // "Setting" did not read back as 0, or no free number
    CREATE_TARGET_NAME_NOT_WRITTEN = 2,
    CREATE_TARGET_KEY_NOT_CREATED = 3,      // a numbered key
    CREATE_TARGET_BASE_NOT_CREATED = 4,
    CREATE_TARGET_PATH_TOO_LONG = 5,        // for the caller's buffer
    CREATE_TARGET_NUMBER_TOO_LONG = 6,      // the numbered path does not fit 260 characters
};
int CreateTarget(const char* pszName, int fNetwork, char* pszPath, int cchPath);
// Deletes a key below HKEY_CURRENT_USER with all it holds; 0, or -1.
int DeleteKeyTree(const char* pszKeyPath);
// Writes "Setting" 255 into the target, then deletes it; 0, or -1.
int MarkTargetRemoved(const char* pszKeyPath);
// Removes local targets whose printer is gone and targets without a name;
// 0, or -1 when a base key cannot be opened.
int SweepStaleTargets();
// Results of CreateTargetWithDefaults; any other is the printer DLL's own result.
enum {
    TARGET_DEFAULTS_SET = 0,
    TARGET_DEFAULTS_NO_TARGET = 1,      // no target was created
    TARGET_DEFAULTS_NO_DLL = 4,         // the printer DLL does not load
    TARGET_DEFAULTS_NO_ENTRY = 5,       // it has no "PrSetRegDefaultValue"
};
int CreateTargetWithDefaults(const char* pszPrinterName, const char* pszPortName, const char* pszModelID,
                             int fNetwork, char* pszPath, int cchPath);
// The agent's target, created with defaults when there is none; 0 when found
// or created (TARGET_DEFAULTS_SET), else a result of CreateTargetWithDefaults.
// *pfCreated (may be null) tells whether it was created.
int OpenOrCreateTarget(const char* pszPrinterName, const char* pszPortName, const char* pszModelID,
                       int* pfNetwork, char* pszPath, int cchPath, int* pfCreated);
