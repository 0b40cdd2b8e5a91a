// Handle owners: each closes what it holds when it goes or receives another
// handle, and hands a handle over only when told to.
#include "app/base/gdihandles.h"
#include "app/base/handles.h"
#include "tests/support/files.h"
#include <gtest/gtest.h>

namespace {

// Reports whether the kernel still knows the handle: GetHandleInformation fails once the handle
// has been closed. The flags are read only because the call requires somewhere to put them.
bool IsOpenHandle(HANDLE h)
{
    DWORD dwFlags = 0;
    return GetHandleInformation(h, &dwFlags) != FALSE;
}

// RegQueryInfoKeyA with every output left NULL succeeds only for an open key, so it is used as a
// probe for whether the owner has closed the key.
bool IsOpenKey(HKEY hKey)
{
    return RegQueryInfoKeyA(hKey, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL) == ERROR_SUCCESS;
}

// Once a view is unmapped, its range is no longer in the MEM_COMMIT state, so a false result means
// the view's owner unmapped it.
bool IsMapped(const void* pView)
{
    MEMORY_BASIC_INFORMATION info = {};
    return VirtualQuery(pView, &info, sizeof(info)) == sizeof(info) && info.State == MEM_COMMIT;
}

} // namespace

// INVALID_HANDLE_VALUE counts as no handle. Receive closes the held handle before its slot is
// refilled. Detach gives up ownership, so the owner's destructor leaves that handle alone.
TEST(HandleOwners, KernelHandleClosesOnReceiveAndDestructionButNotAfterDetach)
{
    HANDLE hFirst = NULL;
    HANDLE hSecond = NULL;
    HANDLE hDetached = NULL;
    {
        CKernelHandle empty;
        EXPECT_FALSE(empty.IsValid());
        EXPECT_FALSE(CKernelHandle(INVALID_HANDLE_VALUE).IsValid());

        CKernelHandle event(CreateEventA(NULL, TRUE, FALSE, NULL));
        ASSERT_TRUE(event.IsValid());
        // The first event is kept so the test can show that Receive closed it.
        hFirst = event.Get();
        *event.Receive() = CreateEventA(NULL, TRUE, FALSE, NULL);
        hSecond = event.Get();
        EXPECT_FALSE(IsOpenHandle(hFirst));
        EXPECT_TRUE(IsOpenHandle(hSecond));

        CKernelHandle handed(CreateEventA(NULL, TRUE, FALSE, NULL));
        // The owner is empty after Detach, so the closing brace below does not close hDetached.
        hDetached = handed.Detach();
        EXPECT_FALSE(handed.IsValid());
    }
    EXPECT_FALSE(IsOpenHandle(hSecond));
    EXPECT_TRUE(IsOpenHandle(hDetached));
    // No owner holds the detached handle any more, so the test closes it itself.
    CloseHandle(hDetached);
}

TEST(HandleOwners, KeyHandleClosesOnReceiveAndDestruction)
{
    HKEY hFirst = NULL;
    HKEY hSecond = NULL;
    {
        CKeyHandle key;
        EXPECT_FALSE(key.IsValid());
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, key.Receive()));
        hFirst = key.Get();
        ASSERT_TRUE(IsOpenKey(hFirst));
        // Receive alone, before anything is written through it, already closes the held key and
        // empties the owner.
        HKEY* phKey = key.Receive();
        EXPECT_FALSE(IsOpenKey(hFirst));
        EXPECT_FALSE(key.IsValid());
        // Writing through the pointer saved from Receive is what hands the new key to the owner.
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, phKey));
        hSecond = key.Get();
        EXPECT_TRUE(IsOpenKey(hSecond));
    }
    EXPECT_FALSE(IsOpenKey(hSecond));
}

TEST(HandleOwners, LibraryHandleFreesTheLibrary)
{
    const std::string path = testsupport::BinFile("strres.dll");
    {
        CLibraryHandle byPath(path.c_str());
        ASSERT_TRUE(byPath.IsValid());
        // GetModuleHandleA finds the module only while it is loaded, so equality shows the owner's
        // load is the live one.
        EXPECT_EQ(byPath.Get(), GetModuleHandleA(path.c_str()));
        // Both an empty path and a null path leave the owner empty.
        EXPECT_FALSE(CLibraryHandle("").IsValid());
        EXPECT_FALSE(CLibraryHandle(static_cast<const char*>(NULL)).IsValid());
    }
    // Null here shows that the owner's load was the only one and that the destructor freed it.
    EXPECT_EQ(nullptr, GetModuleHandleA(path.c_str()));
    {
        CLibraryHandle received;
        *received.Receive() = LoadLibraryA(path.c_str());
        EXPECT_TRUE(received.IsValid());
    }
    EXPECT_EQ(nullptr, GetModuleHandleA(path.c_str()));
}

TEST(HandleOwners, MapViewIsUnmappedWhenItsOwnerGoes)
{
    // The mapping is backed by the paging file and lives outside the inner scope, so only the
    // view's owner ends there.
    CKernelHandle map(CreateFileMappingA(INVALID_HANDLE_VALUE, NULL, PAGE_READWRITE, 0, 4096, NULL));
    ASSERT_TRUE(map.IsValid());
    void* pView = NULL;
    {
        CMapViewHandle view(MapViewOfFile(map.Get(), FILE_MAP_ALL_ACCESS, 0, 0, 4096));
        ASSERT_TRUE(view.IsValid());
        pView = view.Get();
        // Writing a byte makes sure the page is committed before IsMapped checks it.
        view.Get()[0] = 1;
        EXPECT_TRUE(IsMapped(pView));
    }
    EXPECT_FALSE(IsMapped(pView));
}

TEST(HandleOwners, FindHandleTakesInvalidAsEmptyAndEndsTheSearch)
{
    EXPECT_FALSE(CFindHandle().IsValid());
    testsupport::CTempDir dir;
    const std::string file = dir.File("found.txt");
    ASSERT_TRUE(testsupport::WriteTextFile(file, "x"));
    WIN32_FIND_DATAA data;
    HANDLE hSearch = INVALID_HANDLE_VALUE;
    {
        // The pattern is an exact file name, so the search matches that single file.
        CFindHandle search(FindFirstFileA(file.c_str(), &data));
        ASSERT_TRUE(search.IsValid());
        hSearch = search.Get();
        // With one match, the next call reports ERROR_NO_MORE_FILES, which shows the handle is a
        // live search.
        EXPECT_FALSE(FindNextFileA(hSearch, &data));
        EXPECT_EQ(static_cast<DWORD>(ERROR_NO_MORE_FILES), GetLastError());
        // FindFirstFileA returns INVALID_HANDLE_VALUE for a missing file, and the owner treats
        // that value as empty.
        EXPECT_FALSE(CFindHandle(FindFirstFileA(dir.File("missing.txt").c_str(), &data)).IsValid());
    }
    EXPECT_FALSE(FindNextFileA(hSearch, &data));
    // ERROR_INVALID_HANDLE, rather than ERROR_NO_MORE_FILES, shows the owner ended the search when
    // it went.
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
}

TEST(HandleOwners, GdiOwnersDeleteTheirObjects)
{
    HBRUSH hBrush = NULL;
    HDC hDC = NULL;
    {
        CBrushHandle brush(CreateSolidBrush(RGB(1, 2, 3)));
        COwnedDC dc(CreateCompatibleDC(NULL));
        ASSERT_TRUE(brush.IsValid() && dc.IsValid());
        hBrush = brush.Get();
        hDC = dc.Get();
        // GetObjectType returns 0 for a handle that no longer names a GDI object, which is what
        // the checks after the scope rely on.
        EXPECT_EQ(static_cast<DWORD>(OBJ_BRUSH), GetObjectType(hBrush));
        EXPECT_EQ(static_cast<DWORD>(OBJ_MEMDC), GetObjectType(hDC));
    }
    EXPECT_EQ(0u, GetObjectType(hBrush));
    EXPECT_EQ(0u, GetObjectType(hDC));
}
