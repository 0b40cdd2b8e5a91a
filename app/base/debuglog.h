// Debug log: one shared plain-text trace file, appended to by every agent
// process one whole line at a time. Off unless HKCU "SOFTWARE\NOVRA\KIV3"
// value "Q_SIC" (the switch name given to LogInit) is non-zero.
#pragma once
#include "app/base/str.h"

int LogInit(const char* pszPath, const char* pszSwitchName);
int LogText(const char* pszText);
int LogTextStr(const char* pszText, const char* pszValue);
int LogTextInt(const char* pszText, int nValue);
int LogClose();

// The line prefix: "%04X;" process id, then "%5u:%02u.%03u; " tick time.
CStr LogFormatPrefix(DWORD dwProcessId, DWORD dwTick);

// Test seams: the byte lock that gives a writer its turn and the pause between
// two tries. Tests point these at functions that fail or pause as they choose;
// the program never changes them.
typedef BOOL(WINAPI* PFN_LogLockFile)(HANDLE, DWORD, DWORD, DWORD, DWORD);
typedef void(WINAPI* PFN_LogSleep)(DWORD);
extern PFN_LogLockFile g_pfnLogLockFile;
extern PFN_LogSleep g_pfnLogSleep;
