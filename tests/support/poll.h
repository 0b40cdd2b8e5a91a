// Test helper: waiting for something another thread or process does, by
// asking again until it holds or the time is up.
#pragma once
#include <windows.h>
#include <functional>

namespace testsupport {

// Asks done until it holds, calling pause between two asks; false when the
// time ran out first. Done is asked once more after the last pause.
inline bool WaitUntil(DWORD dwTimeoutMs, const std::function<bool()>& done, const std::function<void()>& pause)
{
    const DWORD dwStart = GetTickCount();
    while (!done()) {
        if (GetTickCount() - dwStart > dwTimeoutMs)
            return false;
        pause();
    }
    return true;
}

// The same with a sleep of dwPollMs between two asks.
inline bool WaitUntil(DWORD dwTimeoutMs, const std::function<bool()>& done, DWORD dwPollMs = 50)
{
    return WaitUntil(dwTimeoutMs, done, [dwPollMs]() { Sleep(dwPollMs); });
}

} // namespace testsupport
