// The frame object: its values after construction, a record array that could
// not be allocated, and what the destructor deletes and leaves alone.
#include "frame/exmenualloc.h"
#include "frame/frameids.h"
#include "frame/mainframe.h"
#include <gtest/gtest.h>
#include <cstddef>
#include <memory>

namespace {

// Points the allocator seam at a failing allocator for the object's lifetime.
class CFailingExMenuAlloc {
public:
    // A lambda with no captures converts to the function pointer. Every CMainFrame built while
    // this object lives gets no record array.
    CFailingExMenuAlloc() { g_pfnAllocExMenu = [](int) -> CExMenuItem* { return NULL; }; }
    // Puts back the real allocator, so frames built later in the process get their 79 records
    // again.
    ~CFailingExMenuAlloc() { g_pfnAllocExMenu = AllocExMenu; }
};

bool IsZero(const void* p, size_t cb)
{
    // Compares byte by byte, so padding inside the structure must be zero as well.
    const unsigned char* pb = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < cb; ++i) {
        if (pb[i] != 0)
            return false;
    }
    return true;
}

HBITMAP NewBitmap()
{
    // A 4 x 4 monochrome bitmap with undefined bits; the caller owns the handle.
    return CreateBitmap(4, 4, 1, 1, NULL);
}

TEST(MainFrameObject, ValuesAfterConstruction)
{
    std::unique_ptr<CMainFrame> frame(new CMainFrame);
    // The record that ends with guidItem: 504 bytes in the shipped 32-bit program.
    EXPECT_EQ(offsetof(NOTIFYICONDATAA, guidItem) + sizeof(GUID), sizeof(frame->m_nid));
    // The fixed size holds only where pointers are 4 bytes, because the structure's layout changes
    // with pointer width.
    if (sizeof(void*) == 4) {
        EXPECT_EQ(static_cast<size_t>(TRAY_NID_SIZE), sizeof(frame->m_nid));
    }
    EXPECT_TRUE(IsZero(&frame->m_nid, sizeof(frame->m_nid)));
    const char* const texts[] = {frame->m_szPortName, frame->m_szModelID, frame->m_szPrinterName,
                                 frame->m_szDriverName, frame->m_szRegKey, frame->m_szCaption,
                                 frame->m_szMsgStatusFail, frame->m_szMsgPrefFail, frame->m_szMsgNoMemory,
                                 frame->m_szMsgNoFile, frame->m_szResDllPath, frame->m_szDatPath};
    for (const char* pszText : texts)
        EXPECT_STREQ("", pszText);
    EXPECT_EQ(NULL, frame->m_hWnd);
    EXPECT_EQ(NULL, frame->m_hMenu);
    EXPECT_EQ(NULL, frame->m_hMapFile);
    EXPECT_EQ(NULL, frame->m_hResDll);
    EXPECT_EQ(NULL, frame->m_hBmpDll);
    EXPECT_EQ(0, frame->m_fRemove);
    EXPECT_EQ(0, frame->m_fIconInstall);
    EXPECT_EQ(0, frame->m_nIconSel);
    EXPECT_EQ(0, frame->m_fFreeBmpDll);
    EXPECT_EQ(0u, frame->m_nPrnTimer);
    EXPECT_EQ(0u, frame->m_nPrnCheckTime);
    EXPECT_EQ(0u, frame->m_nMaskTimer);
    EXPECT_EQ(NULL, frame->m_UtyCall.m_hSemaphore);
    // Valid indices are 0 to 78, so the tests below use 78 as the last record.
    ASSERT_EQ(79, frame->m_nExMenuCount);
    ASSERT_NE(nullptr, frame->m_pExMenu);
    for (int i = 0; i < frame->m_nExMenuCount; ++i) {
        EXPECT_EQ(0, frame->m_pExMenu[i].m_nID);
        EXPECT_EQ(NULL, frame->m_pExMenu[i].m_hBitmap);
        EXPECT_STREQ("", frame->m_pExMenu[i].m_szText);
    }
}

TEST(MainFrameObject, RecordArrayThatCouldNotBeAllocated)
{
    // Must be in scope before the frame is constructed, because the array is allocated in the
    // constructor.
    CFailingExMenuAlloc failing;
    std::unique_ptr<CMainFrame> frame(new CMainFrame);
    EXPECT_EQ(nullptr, frame->m_pExMenu);
    EXPECT_EQ(0, frame->m_nExMenuCount);
    EXPECT_STREQ("", frame->m_szPrinterName);
    frame.reset();  // deletes no bitmap and no array
}

TEST(MainFrameObject, DestructorDeletesEachRecordBitmapAndLeavesTheRestAlone)
{
    // STATIC is a predefined class, so no registration is needed for this plain window.
    HWND hWnd = CreateWindowExA(0, "STATIC", "frame object test", WS_OVERLAPPED, 0, 0, 10, 10, NULL, NULL,
                                GetModuleHandleA(NULL), NULL);
    ASSERT_NE(nullptr, hWnd);
    HMENU hMenu = CreatePopupMenu();
    // The icon is copied because a shared icon from LoadIcon must not be destroyed; the copy lets
    // the test check that the frame left the icon alone.
    HICON hIcon = CopyIcon(LoadIconA(NULL, reinterpret_cast<LPCSTR>(IDI_APPLICATION)));
    HBITMAP hOther = NewBitmap();
    ASSERT_NE(nullptr, hIcon);

    CMainFrame* pFrame = new CMainFrame;
    pFrame->m_hWnd = hWnd;
    pFrame->m_hMenu = hMenu;
    pFrame->m_hIcon[0] = hIcon;
    // The first, a middle and the last record.
    const int records[] = {0, 5, 78};
    HBITMAP bitmaps[3];
    for (int i = 0; i < 3; ++i) {
        bitmaps[i] = NewBitmap();
        ASSERT_EQ(static_cast<DWORD>(OBJ_BITMAP), GetObjectType(bitmaps[i]));
        pFrame->m_pExMenu[records[i]].m_hBitmap = bitmaps[i];
        pFrame->m_pExMenu[records[i]].m_nID = IDM_EXMENU_FIRST + records[i];
    }
    delete pFrame;

    for (HBITMAP hBitmap : bitmaps)
        EXPECT_EQ(0u, GetObjectType(hBitmap));
    EXPECT_EQ(static_cast<DWORD>(OBJ_BITMAP), GetObjectType(hOther));
    EXPECT_TRUE(IsMenu(hMenu));
    EXPECT_TRUE(IsWindow(hWnd));
    ICONINFO info = {};
    EXPECT_TRUE(GetIconInfo(hIcon, &info));
    // GetIconInfo creates these two bitmaps for the caller, who must delete them.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);

    DeleteObject(hOther);
    DestroyIcon(hIcon);
    DestroyMenu(hMenu);
    DestroyWindow(hWnd);
}

} // namespace
