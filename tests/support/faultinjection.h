// Test helpers: start a program with the fault-injection DLL loaded into it
// (tests/fixtures/faultinject), so that the N-th call of a chosen system
// function fails, and read back what the DLL recorded.
#pragma once
#include <windows.h>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

struct FaultPlan {
    std::string function;  // empty: count calls only
    long nCall = 0;        // the call that fails, from 1
    bool fOnwards = false; // every call from nCall on fails
    DWORD dwError = 0;     // 0: the function's default error
    std::string recordPath;
};

// The system functions the DLL can fail, in its order.
const std::vector<std::string>& FaultFunctions();

// Starts the command line suspended, loads faultinject.dll into the process
// with the plan in its environment, and lets it run. Null when the program
// could not be started or the DLL not loaded (the process is then ended).
// The caller owns the process handle.
HANDLE StartWithFaults(const std::string& commandLine, const FaultPlan& plan, DWORD* pdwProcessId = NULL);

// Starts the command line suspended, loads the DLL built beside the test
// program into the process and lets it run, with this process's environment.
// Null as for StartWithFaults; the caller owns the process handle.
HANDLE StartWithDll(const std::string& commandLine, const std::string& dllName, DWORD* pdwProcessId = NULL);

struct FaultRecord {
    bool fRead = false;          // the DLL wrote its record (it was loaded)
    bool fEnded = false;         // the process ended through the normal exit path
    std::map<std::string, long> calls;
    std::map<std::string, bool> imported;
    std::vector<long> fired;     // the calls that were failed
    std::vector<long> sleeps;    // the milliseconds of each Sleep, in order
};

FaultRecord ReadFaultRecord(const std::string& path);

} // namespace testsupport
