// Test helpers of the frame: a frame object with a real hidden window whose
// procedure hands owner-draw requests and timer ticks to the frame and records
// the commands and close requests it gets, and a driver whose installation
// data lists extra menu items.
#pragma once
#include "frame/mainframe.h"
#include "tests/support/driverfixture.h"
#include "tests/support/files.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace frametest {

// What reached the test window.
struct WindowRecord {
    std::vector<UINT> commands;  // WM_COMMAND ids, in order
    int nCloses = 0;             // WM_CLOSE (kept from the default procedure: the window stays)
    int nMarks = 0;              // WM_APP, posted by DispatchPosted
};

// A frame with its hidden window. The frame owns nothing the test loaded:
// the destructor destroys the menu, kills the timers and frees the DLLs.
class CFrameWithWindow {
public:
    CFrameWithWindow();
    ~CFrameWithWindow();
    CFrameWithWindow(const CFrameWithWindow&) = delete;
    CFrameWithWindow& operator=(const CFrameWithWindow&) = delete;

    CMainFrame& Frame() { return m_frame; }
    HWND Window() const { return m_frame.m_hWnd; }
    const WindowRecord& Record() const { return s_record; }
    // Loads the resource DLL and the bitmap DLL (the resource DLL again when empty) from the build.
    bool LoadDlls(const std::string& resDll, const std::string& bmpDll = std::string());
    void SetNames(const std::string& printer, const std::string& driver, const std::string& port = "FILE:");
    // Dispatches the thread's messages until the predicate holds or the time is over.
    template <class Pred>
    bool PumpUntil(Pred pred, DWORD dwTimeoutMs)
    {
        const DWORD dwStart = GetTickCount();
        while (!pred()) {
            if (GetTickCount() - dwStart > dwTimeoutMs)
                return false;
            MsgWaitForMultipleObjects(0, NULL, FALSE, 50, QS_ALLINPUT);
            MSG msg;
            while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
        }
        return true;
    }
    // Dispatches until a mark posted now has been handled, and with it
    // everything that was posted to the window before.
    bool DispatchPosted()
    {
        const int nMarks = s_record.nMarks;
        return PostMessageA(Window(), WM_APP, 0, 0) && PumpUntil([&] { return s_record.nMarks > nMarks; }, 10000);
    }

private:
    static LRESULT CALLBACK WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    static CMainFrame* s_pFrame;
    static WindowRecord s_record;
    CMainFrame m_frame;
    HMODULE m_hRes = NULL;
    HMODULE m_hBmp = NULL;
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
