// Test helpers for maintenance utilities: utydll.dll's call record, its hold
// events and the window it reports to, pointed at the test; and a look at a
// printer's utility semaphore from outside the agent.
#pragma once
#include "tests/support/files.h"
#include <windows.h>
#include <string>

namespace testsupport {

class CUtilityHarness {
public:
    CUtilityHarness()
    {
        std::string prefix = "utydll_" + std::to_string(GetCurrentProcessId());
        m_hEntered = CreateEventA(NULL, TRUE, FALSE, (prefix + "_entered").c_str());
        m_hRelease = CreateEventA(NULL, TRUE, TRUE, (prefix + "_release").c_str());
        SetEnvironmentVariableA("UTYDLL_RECORD", RecordPath().c_str());
        SetEnvironmentVariableA("UTYDLL_HOLD", prefix.c_str());
    }
    ~CUtilityHarness()
    {
        Release();
        SetEnvironmentVariableA("UTYDLL_RECORD", NULL);
        SetEnvironmentVariableA("UTYDLL_HOLD", NULL);
        SetEnvironmentVariableA("UTYDLL_NOTIFY", NULL);
        CloseHandle(m_hEntered);
        CloseHandle(m_hRelease);
    }
    CUtilityHarness(const CUtilityHarness&) = delete;
    CUtilityHarness& operator=(const CUtilityHarness&) = delete;

    // Utilities run through at once, until Hold is called.
    void Hold() { ResetEvent(m_hRelease); }
    void Release() { SetEvent(m_hRelease); }
    bool WaitEntered() { return WaitForSingleObject(m_hEntered, 30000) == WAIT_OBJECT_0; }
    void ForgetEntered() { ResetEvent(m_hEntered); }
    // Once released, a utility sends the window a message and records whether it was answered.
    void NotifyWindow(HWND hWnd)
    {
        SetEnvironmentVariableA("UTYDLL_NOTIFY", std::to_string(reinterpret_cast<UINT_PTR>(hWnd)).c_str());
    }

    std::string Calls() const
    {
        std::string text;
        ReadTextFile(RecordPath(), &text);
        return text;
    }
    std::string RecordPath() const { return m_dir.File("calls.txt"); }

private:
    CTempDir m_dir;
    HANDLE m_hEntered;
    HANDLE m_hRelease;
};

// A handle of its own on a printer's utility semaphore, as another process has one.
class CSemaphoreProbe {
public:
    explicit CSemaphoreProbe(const std::string& printer)
        : m_hSemaphore(CreateSemaphoreA(NULL, 1, 1, ("KIV_UtyCall_OBJ_" + printer).c_str()))
    {
    }
    ~CSemaphoreProbe()
    {
        if (m_hSemaphore != NULL)
            CloseHandle(m_hSemaphore);
    }
    CSemaphoreProbe(const CSemaphoreProbe&) = delete;
    CSemaphoreProbe& operator=(const CSemaphoreProbe&) = delete;

    bool Take() { return WaitForSingleObject(m_hSemaphore, 0) == WAIT_OBJECT_0; }
    bool GiveBack() { return ReleaseSemaphore(m_hSemaphore, 1, NULL) != FALSE; }
    // Free: it can be taken (and is given back at once).
    bool IsFree() { return Take() && GiveBack(); }

private:
    HANDLE m_hSemaphore;
};

} // namespace testsupport
