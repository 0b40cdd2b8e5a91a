/*
 * Starts a program suspended, puts a fault plan into its environment, loads a DLL into it through
 * a remote LoadLibraryA thread, and only then lets it run, so the DLL is in place before the
 * program's own code runs. The calls go in a fixed order: build the environment, create the
 * process suspended, inject the DLL, resume the thread. ReadFaultRecord reads back, line by line,
 * the text record the DLL writes to the plan's record path.
 */
#include "tests/support/faultinjection.h"
#include "app/base/handles.h"
#include "tests/support/files.h"
#include <sstream>
#include <string.h>

namespace testsupport {

namespace {

const DWORD kLoadTimeoutMs = 20000;
// Each prefix ends with '=', so an entry matches only on the whole variable name, in any case:
// "fault_call=2" matches, "FAULT_CALLS=2" does not.
const char* const kPlanVariables[] = {"FAULT_FUNCTION=", "FAULT_CALL=", "FAULT_ERROR=", "FAULT_RECORD="};

bool IsPlanVariable(const char* pszEntry)
{
    for (const char* pszPrefix : kPlanVariables) {
        if (_strnicmp(pszEntry, pszPrefix, strlen(pszPrefix)) == 0)
            return true;
    }
    return false;
}

// This process's environment without earlier plan variables, with the plan's.
std::vector<char> EnvironmentFor(const FaultPlan& plan)
{
    std::vector<char> block;
    auto append = [&block](const std::string& entry) {
        block.insert(block.end(), entry.begin(), entry.end());
        block.push_back('\0');
    };
    // The block is a run of null-terminated strings ended by an empty one, so the loop stops at
    // the first empty string.
    char* pszStrings = GetEnvironmentStringsA();
    for (const char* p = pszStrings; p != NULL && *p != '\0'; p += strlen(p) + 1) {
        if (!IsPlanVariable(p))
            append(p);
    }
    FreeEnvironmentStringsA(pszStrings);
    // FAULT_CALL is written only alongside a function; for example nCall 3 with fOnwards gives
    // "FAULT_CALL=3+".
    if (!plan.function.empty()) {
        append("FAULT_FUNCTION=" + plan.function);
        append("FAULT_CALL=" + std::to_string(plan.nCall) + (plan.fOnwards ? "+" : ""));
    }
    if (plan.dwError != 0)
        append("FAULT_ERROR=" + std::to_string(plan.dwError));
    if (!plan.recordPath.empty())
        append("FAULT_RECORD=" + plan.recordPath);
    // This extra null ends the block, which CreateProcessA needs as its final empty string.
    block.push_back('\0');
    return block;
}

// LoadLibraryA of the DLL on a thread of the suspended process. Under Wine as
// on Windows the first thread that runs initialises the process, so the
// program's imports are bound before the DLL patches them.
bool LoadInto(HANDLE hProcess, const std::string& dllPath)
{
    // The size includes one byte for the terminator, so the remote LoadLibraryA reads a complete
    // string.
    void* pRemote = VirtualAllocEx(hProcess, NULL, dllPath.size() + 1, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (pRemote == NULL)
        return false;
    bool fLoaded = false;
    if (WriteProcessMemory(hProcess, pRemote, dllPath.c_str(), dllPath.size() + 1, NULL)) {
        auto pfnLoad = reinterpret_cast<LPTHREAD_START_ROUTINE>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "LoadLibraryA")));
        CKernelHandle thread(CreateRemoteThread(hProcess, NULL, 0, pfnLoad, pRemote, 0, NULL));
        DWORD dwModule = 0;
        // The remote thread's exit code is LoadLibraryA's return value, so a value of zero means
        // the DLL did not load.
        fLoaded = thread.IsValid() && WaitForSingleObject(thread.Get(), kLoadTimeoutMs) == WAIT_OBJECT_0 &&
                  GetExitCodeThread(thread.Get(), &dwModule) && dwModule != 0;
    }
    // The path buffer is released whether or not the write and the load succeeded.
    VirtualFreeEx(hProcess, pRemote, 0, MEM_RELEASE);
    return fLoaded;
}

} // namespace

const std::vector<std::string>& FaultFunctions()
{
    static const std::vector<std::string> functions = {
        "RegOpenKeyExA", "RegQueryValueExA", "RegCreateKeyExA", "RegSetValueExA", "RegDeleteValueA", "OpenPrinterA", "GetPrinterDriverA",
        "CreateFileMappingA", "MapViewOfFile", "CreateSemaphoreA", "LoadLibraryA", "CreateFileA", "ReadFile",
        "HeapAlloc", "SetTimer", "Shell_NotifyIconA", "CreateProcessA", "CreateWindowExA",
    };
    return functions;
}

namespace {

// The process of the command line with the DLL loaded; a null environment is this process's.
HANDLE StartSuspendedWithDll(const std::string& commandLine, const std::string& dllName, char* pEnvironment,
                             DWORD* pdwProcessId)
{
    std::vector<char> cmd(commandLine.begin(), commandLine.end());
    cmd.push_back('\0');
    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    // CREATE_SUSPENDED keeps the program from running until the DLL has been injected.
    if (!CreateProcessA(NULL, cmd.data(), NULL, NULL, FALSE, CREATE_SUSPENDED, pEnvironment, NULL, &si, &pi))
        return NULL;
    // The thread handle is closed on every return, while the process handle goes to the caller.
    CKernelHandle thread(pi.hThread);
    // On either failure the process is ended and waited for, so no suspended or half-started
    // process is left behind.
    if (!LoadInto(pi.hProcess, BinFile(dllName)) || ResumeThread(pi.hThread) == (DWORD)-1) {
        TerminateProcess(pi.hProcess, 998);
        WaitForSingleObject(pi.hProcess, kLoadTimeoutMs);
        CloseHandle(pi.hProcess);
        return NULL;
    }
    if (pdwProcessId != NULL)
        *pdwProcessId = pi.dwProcessId;
    return pi.hProcess;
}

} // namespace

HANDLE StartWithFaults(const std::string& commandLine, const FaultPlan& plan, DWORD* pdwProcessId)
{
    // The block only has to live until CreateProcessA has copied it, which happens within this
    // call.
    std::vector<char> environment = EnvironmentFor(plan);
    return StartSuspendedWithDll(commandLine, "faultinject.dll", environment.data(), pdwProcessId);
}

HANDLE StartWithDll(const std::string& commandLine, const std::string& dllName, DWORD* pdwProcessId)
{
    return StartSuspendedWithDll(commandLine, dllName, NULL, pdwProcessId);
}

// The record's lines are "end", "fired" with the call number as its third word, "sleep" with
// milliseconds, or a function name followed by its call count and optionally "imported". An
// unreadable file gives a record with fRead false and nothing else set.
FaultRecord ReadFaultRecord(const std::string& path)
{
    FaultRecord record;
    std::string text;
    if (!ReadTextFile(path, &text))
        return record;
    record.fRead = true;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string first, second, third;
        words >> first >> second >> third;
        if (first == "end") {
            record.fEnded = true;
        } else if (first == "fired") {
            record.fired.push_back(std::stol(third));
        } else if (first == "sleep") {
            record.sleeps.push_back(std::stol(second));
        } else if (!second.empty()) {
            record.calls[first] = std::stol(second);
            record.imported[first] = third == "imported";
        }
    }
    return record;
}

} // namespace testsupport
