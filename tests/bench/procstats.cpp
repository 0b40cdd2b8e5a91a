// Processor time, working set and file size for the start-up benchmark.
#include "tests/bench/procstats.h"
#include <psapi.h>
#include <tlhelp32.h>

namespace {

double Ms(const FILETIME& ft)
{
    ULARGE_INTEGER value;
    value.LowPart = ft.dwLowDateTime;
    value.HighPart = ft.dwHighDateTime;
    return static_cast<double>(value.QuadPart) / 10000.0;
}

double ThreadsCpuMs(DWORD dwProcessId)
{
    HANDLE hSnapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (hSnapshot == INVALID_HANDLE_VALUE)
        return -1;
    double ms = 0;
    int nThreads = 0;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL fMore = Thread32First(hSnapshot, &entry); fMore; fMore = Thread32Next(hSnapshot, &entry)) {
        if (entry.th32OwnerProcessID != dwProcessId)
            continue;
        HANDLE hThread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, entry.th32ThreadID);
        if (hThread == NULL)
            continue;
        FILETIME created, ended, kernel, user;
        if (GetThreadTimes(hThread, &created, &ended, &kernel, &user)) {
            ms += Ms(kernel) + Ms(user);
            ++nThreads;
        }
        CloseHandle(hThread);
    }
    CloseHandle(hSnapshot);
    return nThreads > 0 ? ms : -1;
}

typedef BOOL(WINAPI* PFNGETMEMORYINFO)(HANDLE, PPROCESS_MEMORY_COUNTERS, DWORD);

// Looked up at run time: kernel32 carries it as K32GetProcessMemoryInfo on newer
// systems, psapi.dll on older ones.
PFNGETMEMORYINFO MemoryInfoFunction()
{
    FARPROC pfn = GetProcAddress(GetModuleHandleA("kernel32.dll"), "K32GetProcessMemoryInfo");
    if (pfn == NULL) {
        HMODULE hPsapi = LoadLibraryA("psapi.dll");
        if (hPsapi != NULL)
            pfn = GetProcAddress(hPsapi, "GetProcessMemoryInfo");
    }
    return reinterpret_cast<PFNGETMEMORYINFO>(reinterpret_cast<void*>(pfn));
}

} // namespace

double ProcessCpuMs(HANDLE hProcess, DWORD dwProcessId)
{
    FILETIME created, ended, kernel, user;
    if (GetProcessTimes(hProcess, &created, &ended, &kernel, &user)) {
        double ms = Ms(kernel) + Ms(user);
        if (ms > 0)
            return ms;
    }
    return ThreadsCpuMs(dwProcessId);
}

SIZE_T PeakWorkingSet(HANDLE hProcess)
{
    static const PFNGETMEMORYINFO pfn = MemoryInfoFunction();
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    if (pfn == NULL || !pfn(hProcess, &counters, sizeof(counters)))
        return 0;
    return counters.PeakWorkingSetSize;
}

LONGLONG FileSize(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return -1;
    return (static_cast<LONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}
