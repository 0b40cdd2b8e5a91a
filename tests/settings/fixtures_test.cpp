// The resource and bitmap DLL fixtures hold what the agent takes from a
// driver's DLLs (and what later tests rely on), loaded the way the agent loads them.
#include "app/base/handles.h"
#include "tests/support/files.h"
#include "tests/support/localechild.h"
#include <gtest/gtest.h>
#include <string>

using namespace testsupport;

namespace {

// BitmapSize: Loads bitmap nId from the module and reads its width and height through GetObjectA.
// A missing bitmap, or a query that fills fewer bytes than a BITMAP, leaves {0, 0}, which is how
// the tests tell an absent bitmap from a present one.
SIZE BitmapSize(HMODULE hModule, UINT nId)
{
    SIZE size = {0, 0};
    HBITMAP hBitmap = LoadBitmapA(hModule, MAKEINTRESOURCEA(nId));
    BITMAP info = {};
    if (hBitmap != NULL && GetObjectA(hBitmap, sizeof(info), &info) == sizeof(info)) {
        size.cx = info.bmWidth;
        size.cy = info.bmHeight;
    }
    // The bitmap is deleted whether or not the size query succeeded, so each call leaves no GDI
    // object behind.
    if (hBitmap != NULL)
        DeleteObject(hBitmap);
    return size;
}

// HasIcon: Asks for a 16 by 16 icon image. Success alone is the answer, and the icon is destroyed
// at once because only its presence matters.
bool HasIcon(HMODULE hModule, UINT nId)
{
    HANDLE hIcon = LoadImageA(hModule, MAKEINTRESOURCEA(nId), IMAGE_ICON, 16, 16, 0);
    if (hIcon == NULL)
        return false;
    DestroyIcon(static_cast<HICON>(hIcon));
    return true;
}

// MenuText: Reads an item's text into a zeroed 260-byte buffer. uFlag decides whether nItem is a
// position or a command id, and an item that is not found leaves the buffer empty, so the result
// is "".
std::string MenuText(HMENU hMenu, UINT nItem, UINT uFlag)
{
    char szText[260] = {0};
    GetMenuStringA(hMenu, nItem, szText, sizeof(szText), uFlag);
    return szText;
}

// StringResource: Uses the same zeroed-buffer pattern as MenuText, so an id with no text in the
// module's string table comes back as "" rather than as an error.
std::string StringResource(HMODULE hModule, UINT nId)
{
    char szText[260] = {0};
    LoadStringA(hModule, nId, szText, sizeof(szText));
    return szText;
}

TEST(ResourceFixtures, EnglishResourceDll)
{
    CLibraryHandle dll(BinFile("resdll.dll").c_str());
    ASSERT_NE(static_cast<HMODULE>(NULL), dll.Get());
    HMENU hMenu = LoadMenuA(dll.Get(), MAKEINTRESOURCEA(801));
    ASSERT_NE(static_cast<HMENU>(NULL), hMenu);
    // Items are read from the first popup, not from the menu bar, once by position 0 and once by
    // command 901, the two lookups MenuText allows.
    HMENU hPopup = GetSubMenu(hMenu, 0);
    ASSERT_NE(static_cast<HMENU>(NULL), hPopup);
    EXPECT_EQ("Printer", MenuText(hPopup, 0, MF_BYPOSITION));
    EXPECT_EQ("Monitoring Preferences...", MenuText(hPopup, 901, MF_BYCOMMAND));
    DestroyMenu(hMenu);

    // A row whose text is "" passes only if that id yields no text, so these rows check ids
    // without strings beside the ids that have them.
    const struct {
        UINT nId;
        const char* pszText;
    } strings[] = {{101, "resdll English"}, {920, "Nozzle Check"}, {925, "Order Ink"}, {998, "Last Item"},
                   {926, ""}, {997, ""}};
    for (const auto& s : strings)
        EXPECT_EQ(s.pszText, StringResource(dll.Get(), s.nId)) << s.nId;
    for (UINT nId : {700u, 701u, 702u})
        EXPECT_TRUE(HasIcon(dll.Get(), nId)) << nId;
    EXPECT_EQ(16, BitmapSize(dll.Get(), 920).cx);
    EXPECT_EQ(16, BitmapSize(dll.Get(), 921).cy);
    EXPECT_EQ(0, BitmapSize(dll.Get(), 922).cx) << "no bitmap 922 in the resource DLL";
}

// The bitmap DLL has the same icon ids but its own 24-pixel bitmaps under 920 and 922, no bitmap
// 921 and no menu 801.
TEST(ResourceFixtures, BitmapDllHasOtherPictures)
{
    CLibraryHandle dll(BinFile("bmpdll.dll").c_str());
    ASSERT_NE(static_cast<HMODULE>(NULL), dll.Get());
    for (UINT nId : {700u, 701u, 702u})
        EXPECT_TRUE(HasIcon(dll.Get(), nId)) << nId;
    for (UINT nId : {920u, 922u}) {
        SIZE size = BitmapSize(dll.Get(), nId);
        EXPECT_EQ(24, size.cx) << nId;
        EXPECT_EQ(24, size.cy) << nId;
    }
    EXPECT_EQ(0, BitmapSize(dll.Get(), 921).cx);
    // LoadMenuA returns NULL when the module has no menu resource with that id.
    EXPECT_EQ(static_cast<HMENU>(NULL), LoadMenuA(dll.Get(), MAKEINTRESOURCEA(801)));
}

TEST(ResourceFixtures, HebrewResourceDllReadsRightToLeftInCodePage1255)
{
    IN_LOCALE("he_IL.UTF-8");
    // The byte comparisons below hold only under code page 1255, so a different ANSI code page
    // stops the test here.
    ASSERT_EQ(1255u, GetACP());
    CLibraryHandle dll(BinFile("resdll-rtl.dll").c_str());
    ASSERT_NE(static_cast<HMODULE>(NULL), dll.Get());
    HMENU hMenu = LoadMenuA(dll.Get(), MAKEINTRESOURCEA(801));
    ASSERT_NE(static_cast<HMENU>(NULL), hMenu);
    HMENU hPopup = GetSubMenu(hMenu, 0);
    ASSERT_NE(static_cast<HMENU>(NULL), hPopup);
    // Both texts are copied into strings before DestroyMenu, so nothing reads the menu after it is
    // freed.
    const std::string preferences = MenuText(hPopup, 901, MF_BYCOMMAND);
    const std::string printer = MenuText(hPopup, 0, MF_BYPOSITION);
    DestroyMenu(hMenu);

    // Hebrew letters in code page 1255: alef is 0xE0; "monitoring preferences" begins with he (0xE4).
    ASSERT_FALSE(preferences.empty());
    EXPECT_EQ('\xE4', preferences[0]);
    EXPECT_EQ(std::string::npos, preferences.find('?'));
    EXPECT_EQ(std::string("\xEE\xE3\xF4\xF1\xFA"), printer);
    WCHAR szWide[64] = {0};
    // Converting back with CP_ACP ties the check to the code page asserted above. A length of -1
    // includes the terminator, so any positive count means the conversion worked.
    ASSERT_GT(MultiByteToWideChar(CP_ACP, 0, preferences.c_str(), -1, szWide, 64), 0);
    WORD wType = 0;
    // Only the first character is classified. CT_CTYPE2 gives its direction class, so the menu
    // text must begin with a right-to-left letter.
    ASSERT_TRUE(GetStringTypeW(CT_CTYPE2, szWide, 1, &wType));
    EXPECT_EQ(C2_RIGHTTOLEFT, wType);
    EXPECT_EQ(std::string("\xE1\xE3\xE9\xF7\xFA \xF0\xE7\xE9\xF8\xE9\xED"), StringResource(dll.Get(), 920));
    // String 101 is plain ASCII in this DLL too, and it tells the Hebrew DLL apart from the
    // English one.
    EXPECT_EQ("resdll Hebrew", StringResource(dll.Get(), 101));
}

} // namespace
