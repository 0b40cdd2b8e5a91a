// Test helpers of the frame: a frame object with a hidden window of the
// frame's own class, a pump that notes the agent's end, and a driver whose
// installation data lists extra menu items.
#pragma once
#include "frame/mainframe.h"
#include "tests/support/driverfixture.h"
#include "tests/support/files.h"
#include "tests/support/poll.h"
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>

namespace frametest {

// A frame with its hidden window, whose procedure is the frame's own: the
// frame is the one g_pMainFrame names while the object lives, so a posted
// WM_CLOSE ends it as it ends an agent. The frame owns nothing the test
// loaded: the destructor destroys the menu, kills the timers and frees the DLLs.
class CFrameWithWindow {
public:
    CFrameWithWindow();
    ~CFrameWithWindow();
    CFrameWithWindow(const CFrameWithWindow&) = delete;
    CFrameWithWindow& operator=(const CFrameWithWindow&) = delete;

    CMainFrame& Frame() { return m_frame; }
    HWND Window() const { return m_frame.m_hWnd; }
    // Loads the resource DLL and the bitmap DLL (the resource DLL again when empty) from the build.
    bool LoadDlls(const std::string& resDll, const std::string& bmpDll = std::string());
    void SetNames(const std::string& printer, const std::string& driver, const std::string& port = "FILE:");
    // Dispatches the thread's messages one at a time until the predicate
    // holds or the time is over: a message that a handled one posted is
    // still waiting when the predicate first holds.
    bool PumpUntil(const std::function<bool()>& pred, DWORD dwTimeoutMs)
    {
        return testsupport::WaitUntil(dwTimeoutMs, pred, [this]() {
            if (!DispatchOne())
                MsgWaitForMultipleObjects(0, NULL, FALSE, 50, QS_ALLINPUT);
        });
    }
    // Dispatches until a mark posted now has come, and with it everything
    // that was posted to the thread before.
    bool DispatchPosted();
    // The agent has ended: its window is gone and the quit message came.
    bool Closed() const { return m_fQuit && !IsWindow(Window()); }

private:
    // Takes one waiting message; false when none waits.
    bool DispatchOne();

    CMainFrame m_frame;
    HMODULE m_hRes = NULL;
    HMODULE m_hBmp = NULL;
    bool m_fQuit = false;
    int m_nMarks = 0;
};

// The contents of the "Menu" key of a driver: value name (the command id) and data as the file writes it.
using MenuValues = testsupport::InstDataValues;

// Installation data that writes driverValues below the driver key and menuValues below its "Menu" key.
std::string MenuInstallData(const std::string& driverName, const testsupport::InstDataValues& driverValues,
                            const MenuValues& menuValues);

// A driver with one printer whose installation data can be rewritten between checks.
class CMenuDriver {
public:
    CMenuDriver(const std::string& driverName, const std::string& fileStem, const std::string& printerName,
                const std::string& installData);
    bool Ready() const { return m_fReady; }
    bool RewriteInstallData(const std::string& installData);

private:
    testsupport::CScopedDriver m_driver;
    std::string m_dataPath;
    bool m_fReady;
};

// The items of the popup from the position on: "-" for a separator, else the command id; space-separated.
std::string Layout(HMENU hPopup, int nFrom);

// HKEY_LOCAL_MACHINE keys that a test made, removed when it ends.
class CMachineKeys {
public:
    CMachineKeys() {}
    ~CMachineKeys();
    CMachineKeys(const CMachineKeys&) = delete;
    CMachineKeys& operator=(const CMachineKeys&) = delete;
    bool SetString(const std::string& path, const char* pszName, const std::string& value);
    bool Create(const std::string& path);

private:
    std::vector<std::string> m_paths;
};

} // namespace frametest
