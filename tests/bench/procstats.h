// What the start-up benchmark reads about a running program: the processor
// time it has used and its peak working set, and the size of a file.
#pragma once
#include <windows.h>
#include <map>
#include <string>

// User plus kernel time of the process in milliseconds; -1 when it cannot be had.
// Where the system reports no times for another process (Wine), the times of the
// process's threads are added up instead.
double ProcessCpuMs(HANDLE hProcess, DWORD dwProcessId);
// Under Wine, where the Linux process table shows through drive Z: the Linux
// process of this prefix (same WINEPREFIX) whose program (the first word of its
// command line) ends with the name; 0 when there is none or more than one.
int FindUnixProcess(const std::string& programName);
// Processor time of all threads of the Linux process in milliseconds, to the
// nanosecond (the scheduler's own account); -1 when it cannot be read.
double UnixCpuMs(int nUnixPid);
// Resident memory of the Linux process in KiB by what is mapped: the file's
// name, or "[anonymous]", "[heap]", "[stack]"; empty when it cannot be read.
std::map<std::string, double> UnixResidentByMapping(int nUnixPid);
// Peak working set in bytes; 0 when it cannot be had. The handle needs
// PROCESS_QUERY_INFORMATION and PROCESS_VM_READ.
SIZE_T PeakWorkingSet(HANDLE hProcess);
// Size of the file in bytes; -1 when it does not exist.
LONGLONG FileSize(const std::string& path);
