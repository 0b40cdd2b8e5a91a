// Processor time, working set and file size for the start-up benchmark.
#include "tests/bench/procstats.h"
#include <psapi.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <tlhelp32.h>
#include <algorithm>
#include <ctype.h>
#include <vector>

namespace {

// FILETIME counts 100-nanosecond units, so dividing by 10,000 gives milliseconds; for example
// 1,500,000 units become 150 ms.
double Ms(const FILETIME& ft)
{
    ULARGE_INTEGER value;
    value.LowPart = ft.dwLowDateTime;
    value.HighPart = ft.dwHighDateTime;
    return static_cast<double>(value.QuadPart) / 10000.0;
}

// Sums kernel and user time over the threads of one process, for when the process-wide times come
// back as zero. It returns -1 when no thread's times could be read, so callers can tell "nothing
// measured" from a real zero. Threads that have already ended are no longer in the snapshot, so
// their time is not counted.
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
        // A thread snapshot holds the threads of every process in the system, so the owner must be
        // checked.
        if (entry.th32OwnerProcessID != dwProcessId)
            continue;
        HANDLE hThread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, entry.th32ThreadID);
        // Threads that end after the snapshot, or that cannot be opened, are passed over and do
        // not count toward nThreads.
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

// A file read whole; the files of /proc report no size, so read until the end.
std::string ReadWhole(const std::string& path)
{
    // Allowing others to write lets the open succeed on files that another holder keeps open for
    // writing.
    HANDLE hFile = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0,
                               NULL);
    if (hFile == INVALID_HANDLE_VALUE)
        return std::string();
    std::string content;
    char buffer[4096];
    DWORD cb = 0;
    // Reads in 4 KiB pieces until a read returns nothing or fails. The size is checked before each
    // read, so the text can pass 1,000,000 bytes by up to one buffer, at most 1,004,095 bytes.
    while (content.size() < 1000000 && ReadFile(hFile, buffer, sizeof(buffer), &cb, NULL) && cb > 0)
        content.append(buffer, cb);
    CloseHandle(hFile);
    return content;
}

std::string Lower(std::string text)
{
    // The cast to unsigned char keeps bytes above 127 out of tolower's undefined negative range.
    for (char& ch : text)
        ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
    return text;
}

// The numeric entries of a folder below Z:\proc.
std::vector<std::string> NumericEntries(const std::string& dir)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE hFind = FindFirstFileA((dir + "\\*").c_str(), &data);
    if (hFind == INVALID_HANDLE_VALUE)
        return names;
    do {
        // Only the first character is tested, so ".", ".." and names such as "self" are dropped; a
        // leading '0' is never a process id.
        if (data.cFileName[0] >= '1' && data.cFileName[0] <= '9')
            names.push_back(data.cFileName);
    } while (FindNextFileA(hFind, &data));
    FindClose(hFind);
    return names;
}

// The same signature as GetProcessMemoryInfo, so either export found below can be called through
// it.
typedef BOOL(WINAPI* PFNGETMEMORYINFO)(HANDLE, PPROCESS_MEMORY_COUNTERS, DWORD);

// Looked up at run time: kernel32 carries it as K32GetProcessMemoryInfo on newer
// systems, psapi.dll on older ones.
PFNGETMEMORYINFO MemoryInfoFunction()
{
    FARPROC pfn = GetProcAddress(GetModuleHandleA("kernel32.dll"), "K32GetProcessMemoryInfo");
    if (pfn == NULL) {
        // psapi.dll is never freed, so the pointer returned from it stays valid while the program
        // runs.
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
        // A zero total is taken to mean the system gave no times, so a process that truly used no
        // time also falls through to the per-thread sum.
        if (ms > 0)
            return ms;
    }
    return ThreadsCpuMs(dwProcessId);
}

SIZE_T PeakWorkingSet(HANDLE hProcess)
{
    // The function static is looked up once, on the first call, and every later call reuses it.
    static const PFNGETMEMORYINFO pfn = MemoryInfoFunction();
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    // Returns 0 both when neither export exists and when the call fails.
    if (pfn == NULL || !pfn(hProcess, &counters, sizeof(counters)))
        return 0;
    return counters.PeakWorkingSetSize;
}

LONGLONG FileSize(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return -1;
    // Joins the two 32-bit halves; for example high 1 and low 5 give 4,294,967,301 bytes.
    return (static_cast<LONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

int FindUnixProcess(const std::string& programName)
{
    char szPrefix[MAX_PATH] = {0};
    // Without WINEPREFIX in the environment there is nothing to tell this prefix's processes from
    // others, so the search is not made.
    if (programName.empty() || GetEnvironmentVariableA("WINEPREFIX", szPrefix, sizeof(szPrefix)) == 0)
        return 0;
    // Environment entries are separated by NULs, so the trailing NUL makes the match end with the
    // entry: "/home/u/.wine" does not match "/home/u/.wine2".
    const std::string prefixEntry = std::string("WINEPREFIX=") + szPrefix + '\0';
    const std::string wanted = Lower(programName);
    int nFound = 0;
    for (const std::string& name : NumericEntries("Z:\\proc")) {
        const std::string dir = "Z:\\proc\\" + name;
        const std::string commandLine = ReadWhole(dir + "\\cmdline");
        // cmdline separates its arguments with NULs; when there is none, find gives npos and the
        // whole text is kept.
        const std::string program = Lower(commandLine.substr(0, commandLine.find('\0')));
        // A case-blind suffix match: "wineserver" matches "/usr/lib/wine/wineserver" but not
        // "wineserver32".
        if (program.size() < wanted.size() || program.compare(program.size() - wanted.size(), wanted.size(), wanted) != 0)
            continue;
        if (ReadWhole(dir + "\\environ").find(prefixEntry) == std::string::npos)
            continue;
        // A second match makes the answer ambiguous, so 0 is returned at once.
        if (nFound != 0)
            return 0;
        nFound = atoi(name.c_str());
    }
    return nFound;
}

// The first field of each thread's schedstat is its time on the processor in nanoseconds; strtod
// reads just that field. The sum is divided by 1e6, so 2,500,000 ns gives 2.5 ms.
double UnixCpuMs(int nUnixPid)
{
    if (nUnixPid <= 0)
        return -1;
    const std::string taskDir = "Z:\\proc\\" + std::to_string(nUnixPid) + "\\task";
    double ns = 0;
    int nThreads = 0;
    for (const std::string& task : NumericEntries(taskDir)) {
        std::string schedstat = ReadWhole(taskDir + "\\" + task + "\\schedstat");
        // A thread that ends between the listing and the read leaves an empty text and is skipped.
        if (schedstat.empty())
            continue;
        ns += strtod(schedstat.c_str(), NULL);
        ++nThreads;
    }
    return nThreads > 0 ? ns / 1e6 : -1;
}

std::map<std::string, double> UnixResidentByMapping(int nUnixPid)
{
    std::map<std::string, double> resident;
    if (nUnixPid <= 0)
        return resident;
    const std::string smaps = ReadWhole("Z:\\proc\\" + std::to_string(nUnixPid) + "\\smaps");
    // Rss lines that come before any head line are counted under "[anonymous]".
    std::string mapping = "[anonymous]";
    size_t at = 0;
    while (at < smaps.size()) {
        size_t end = smaps.find('\n', at);
        const std::string line = smaps.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // A last line without a newline moves at to the end, which ends the loop.
        at = end == std::string::npos ? smaps.size() : end + 1;
        unsigned long ulKiB = 0;
        // The space in the format matches any run of blanks, so padded values such as "Rss:
        // 412 kB" are read too.
        if (sscanf(line.c_str(), "Rss: %lu kB", &ulKiB) == 1) {
            resident[mapping] += static_cast<double>(ulKiB);
            continue;
        }
        // A mapping's head line: "start-end perms offset dev inode [path]".
        char szRange[64] = {0};
        int nPathAt = 0;
        // The set takes the hex address range, the four %*s skip perms, offset, dev and inode, and
        // %n marks where the path starts. Lines with fewer fields never reach %n and leave nPathAt
        // at 0. Requiring a '-' in the range keeps other lines out.
        if (sscanf(line.c_str(), "%63[0-9a-f-] %*s %*s %*s %*s %n", szRange, &nPathAt) < 1 || nPathAt == 0 ||
            strchr(szRange, '-') == NULL)
            continue;
        const std::string path = line.substr(static_cast<size_t>(nPathAt));
        // Keeps only the text after the last '/': "/usr/lib/libc.so.6" becomes "libc.so.6".
        // "[heap]" has no '/', so npos plus one wraps to 0 and the whole name is kept.
        mapping = path.empty() ? "[anonymous]" : path.substr(path.find_last_of('/') + 1);
    }
    return resident;
}
