// The agent's process entry: the debug log, the application's start, the
// message loop while the hidden frame lives, and the end.
#include "app/base/boundedtext.h"
#include "app/base/debuglog.h"
#include "app/trayiconapp.h"
#include <shlobj.h>

namespace {

const char kLogSuffix[] = "\\NOVRA\\KIV3\\Q_S40IC.LOG";
const char kLogFallback[] = "C:\\Q_S40IC.LOG";

// DLLs are no longer looked for in the current folder, where anybody may have
// put one. Systems before Windows XP SP1 lack the call and keep their order.
void RemoveCurrentFolderFromDllSearch()
{
    typedef BOOL(WINAPI * SetDllDirectoryProc)(LPCSTR);
    HMODULE hKernel = GetModuleHandleA("kernel32.dll");
    if (hKernel == NULL)
        return;
    SetDllDirectoryProc pfnSet = reinterpret_cast<SetDllDirectoryProc>(
        reinterpret_cast<void*>(GetProcAddress(hKernel, "SetDllDirectoryA")));
    if (pfnSet != NULL)
        pfnSet("");
}

// The log in the all-users application-data folder, else at the root of C:.
void MakeLogPath(char* pszPath, int cchPath)
{
    char szFolder[MAX_PATH] = "";
    if (SHGetSpecialFolderPathA(NULL, szFolder, CSIDL_COMMON_APPDATA, FALSE) == TRUE &&
        StringCchPrintfA(pszPath, static_cast<size_t>(cchPath), "%s%s", szFolder, kLogSuffix) == S_OK)
        return;
    StringCchCopyA(pszPath, static_cast<size_t>(cchPath), kLogFallback);
}

} // namespace

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR lpCmdLine, int)
{
    RemoveCurrentFolderFromDllSearch();
    char szLogPath[MAX_PATH];
    MakeLogPath(szLogPath, MAX_PATH);
    LogInit(szLogPath, "Q_SIC");
    LogText("***** LOG START ******");
    MSG msg = {};
    if (g_App.InitInstance(lpCmdLine, hInstance)) {
        for (;;) {
            BOOL fGot = GetMessageA(&msg, NULL, 0, 0);
            if (fGot == 0 || fGot == -1)
                break;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    g_App.ExitInstance();
    LogText("***** LOG END ******");
    LogClose();
    return static_cast<int>(msg.wParam);
}
