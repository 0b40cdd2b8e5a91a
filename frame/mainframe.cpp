// The frame object: construction with its extra-item records, and destruction,
// which deletes the records' bitmaps. Icons, menu and window are left alone:
// the window and the icon are gone by then, the rest ends with the process.
#include "frame/mainframe.h"
#include "frame/exmenualloc.h"
#include <new>

CMainFrame* g_pMainFrame = NULL;

CExMenuItem* AllocExMenu(int nCount)
{
    return new (std::nothrow) CExMenuItem[nCount];
}

PFN_AllocExMenu g_pfnAllocExMenu = AllocExMenu;

CExMenuItem::CExMenuItem() : m_nID(0), m_hBitmap(NULL)
{
    m_szText[0] = '\0';
}

CExMenuItem::~CExMenuItem() {}

CMainFrame::CMainFrame()
    : m_pExMenu(NULL),
      m_hWnd(NULL),
      m_hMenu(NULL),
      m_hMapFile(NULL),
      m_fRemove(0),
      m_fIconInstall(0),
      m_hIcon(),
      m_nIconSel(0),
      m_hResDll(NULL),
      m_hBmpDll(NULL),
      m_fFreeBmpDll(0),
      m_fRtl(0),
      m_nPrnTimer(0),
      m_nPrnCheckTime(0),
      m_nExMenuCount(0),
      m_nMaskTimer(0),
      m_fClosing(0),
      m_fPrinterRemoved(0),
      m_pfnRemoveStartupReg(NULL)
{
    char* const texts[] = {m_szPortName, m_szModelID, m_szPrinterName, m_szDriverName, m_szRegKey,
                           m_szCaption, m_szMsgStatusFail, m_szMsgPrefFail, m_szMsgNoMemory, m_szMsgNoFile,
                           m_szResDllPath, m_szDatPath};
    for (char* pszText : texts)
        ZeroMemory(pszText, MAX_PATH);
    ZeroMemory(&m_nid, sizeof(m_nid));
    m_pExMenu = g_pfnAllocExMenu(IDM_EXMENU_COUNT);
    if (m_pExMenu != NULL)
        m_nExMenuCount = IDM_EXMENU_COUNT;
}

CMainFrame::~CMainFrame()
{
    for (int i = 0; i < m_nExMenuCount; ++i) {
        if (m_pExMenu[i].m_hBitmap != NULL)
            DeleteObject(m_pExMenu[i].m_hBitmap);
    }
    delete[] m_pExMenu;
}
