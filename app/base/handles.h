// Owners of Win32 handles: one template, CScopedHandle, that closes what it
// holds when it goes or receives another handle, on every path out of the
// operation that opened it, and a traits type per handle kind that says what
// the kind holds, which value holds nothing and how it is given back. The
// kinds the program uses have names of their own below; GDI objects are in
// gdihandles.h and the spooler's printer handle beside the spooler code.
#pragma once
#include <windows.h>

template <class Traits>
class CScopedHandle {
public:
    typedef typename Traits::Handle Handle;

    explicit CScopedHandle(Handle h = Traits::Empty()) : m_h(h) {}
    ~CScopedHandle() { Close(); }
    CScopedHandle(const CScopedHandle&) = delete;
    CScopedHandle& operator=(const CScopedHandle&) = delete;

    BOOL IsValid() const { return Traits::IsValid(m_h) ? TRUE : FALSE; }
    Handle Get() const { return m_h; }
    // Closes what is held and gives the place for a call to store a new handle in.
    Handle* Receive()
    {
        Close();
        return &m_h;
    }
    // Hands the handle over to the caller, who closes it from then on.
    Handle Detach()
    {
        Handle h = m_h;
        m_h = Traits::Empty();
        return h;
    }
    // Closes the handle when there is one; again, it does nothing.
    void Close()
    {
        if (Traits::IsValid(m_h))
            Traits::Close(m_h);
        m_h = Traits::Empty();
    }

private:
    Handle m_h;
};

// A kernel object or file handle; null and INVALID_HANDLE_VALUE hold nothing.
struct KernelHandleTraits {
    typedef HANDLE Handle;
    static Handle Empty() { return NULL; }
    static bool IsValid(Handle h) { return h != NULL && h != INVALID_HANDLE_VALUE; }
    static void Close(Handle h) { CloseHandle(h); }
};
using CKernelHandle = CScopedHandle<KernelHandleTraits>;

// A search of FindFirstFileA, which answers INVALID_HANDLE_VALUE for none.
struct FindHandleTraits {
    typedef HANDLE Handle;
    static Handle Empty() { return INVALID_HANDLE_VALUE; }
    static bool IsValid(Handle h) { return h != NULL && h != INVALID_HANDLE_VALUE; }
    static void Close(Handle h) { FindClose(h); }
};
using CFindHandle = CScopedHandle<FindHandleTraits>;

// An open registry key, from RegOpenKeyExA / RegCreateKeyExA.
struct KeyHandleTraits {
    typedef HKEY Handle;
    static Handle Empty() { return NULL; }
    static bool IsValid(Handle h) { return h != NULL; }
    static void Close(Handle h) { RegCloseKey(h); }
};
using CKeyHandle = CScopedHandle<KeyHandleTraits>;

// A loaded DLL.
struct LibraryHandleTraits {
    typedef HMODULE Handle;
    static Handle Empty() { return NULL; }
    static bool IsValid(Handle h) { return h != NULL; }
    static void Close(Handle h) { FreeLibrary(h); }
};

// A loaded DLL that can also be made from a path: it loads the DLL with the
// 8-bit loader (an empty or absent path loads nothing).
class CLibraryHandle : public CScopedHandle<LibraryHandleTraits> {
public:
    CLibraryHandle() {}
    explicit CLibraryHandle(HMODULE h) : CScopedHandle(h) {}
    explicit CLibraryHandle(const char* pszPath)
        : CScopedHandle(pszPath != NULL && pszPath[0] != '\0' ? LoadLibraryA(pszPath) : NULL)
    {
    }
};

// A view of a file mapping (MapViewOfFile).
struct MapViewTraits {
    typedef void* Handle;
    static Handle Empty() { return NULL; }
    static bool IsValid(Handle p) { return p != NULL; }
    static void Close(Handle p) { UnmapViewOfFile(p); }
};

// A view of a file mapping, read and written as bytes.
class CMapViewHandle : public CScopedHandle<MapViewTraits> {
public:
    explicit CMapViewHandle(void* pView = NULL) : CScopedHandle(pView) {}
    BYTE* Get() const { return static_cast<BYTE*>(CScopedHandle::Get()); }
};
