// What the start-up benchmark reads about a running program: the processor
// time it has used and its peak working set, and the size of a file.
#pragma once
#include <windows.h>
#include <string>

// User plus kernel time of the process in milliseconds; -1 when it cannot be had.
// Where the system reports no times for another process (Wine), the times of the
// process's threads are added up instead.
double ProcessCpuMs(HANDLE hProcess, DWORD dwProcessId);
// Peak working set in bytes; 0 when it cannot be had. The handle needs
// PROCESS_QUERY_INFORMATION and PROCESS_VM_READ.
SIZE_T PeakWorkingSet(HANDLE hProcess);
// Size of the file in bytes; -1 when it does not exist.
LONGLONG FileSize(const std::string& path);
