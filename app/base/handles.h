// Small owners of Win32 handles: each closes what it holds when it goes, on
// every path out of the operation that opened it. They share one shape: made
// empty or from a handle, Get, Receive (for a call that fills in a handle),
// IsValid, and no copies.
#pragma once
#include <windows.h>

// A kernel object or file handle; null and INVALID_HANDLE_VALUE hold nothing.
class CKernelHandle {
public:
    explicit CKernelHandle(HANDLE h = NULL) : m_h(h) {}
    ~CKernelHandle() { Close(); }
    CKernelHandle(const CKernelHandle&) = delete;
    CKernelHandle& operator=(const CKernelHandle&) = delete;
    BOOL IsValid() const { return m_h != NULL && m_h != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return m_h; }
    // Closes what is held and gives the place for a call to store a new handle in.
    HANDLE* Receive()
    {
        Close();
        return &m_h;
    }
    // Hands the handle over to the caller, who closes it from then on.
    HANDLE Detach()
    {
        HANDLE h = m_h;
        m_h = NULL;
        return h;
    }

private:
    void Close()
    {
        if (IsValid())
            CloseHandle(m_h);
        m_h = NULL;
    }
    HANDLE m_h;
};

// An open registry key, from RegOpenKeyExA / RegCreateKeyExA.
class CKeyHandle {
public:
    explicit CKeyHandle(HKEY h = NULL) : m_h(h) {}
    ~CKeyHandle() { Close(); }
    CKeyHandle(const CKeyHandle&) = delete;
    CKeyHandle& operator=(const CKeyHandle&) = delete;
    BOOL IsValid() const { return m_h != NULL; }
    HKEY Get() const { return m_h; }
    HKEY* Receive()
    {
        Close();
        return &m_h;
    }

private:
    void Close()
    {
        if (m_h != NULL)
            RegCloseKey(m_h);
        m_h = NULL;
    }
    HKEY m_h;
};

// A loaded DLL, freed when the owner goes. Made from a path, it loads the DLL
// with the 8-bit loader (an empty or absent path loads nothing).
class CLibraryHandle {
public:
    CLibraryHandle() : m_h(NULL) {}
    explicit CLibraryHandle(HMODULE h) : m_h(h) {}
    explicit CLibraryHandle(const char* pszPath)
        : m_h(pszPath != NULL && pszPath[0] != '\0' ? LoadLibraryA(pszPath) : NULL)
    {
    }
    ~CLibraryHandle() { Close(); }
    CLibraryHandle(const CLibraryHandle&) = delete;
    CLibraryHandle& operator=(const CLibraryHandle&) = delete;
    BOOL IsValid() const { return m_h != NULL; }
    HMODULE Get() const { return m_h; }
    HMODULE* Receive()
    {
        Close();
        return &m_h;
    }

private:
    void Close()
    {
        if (m_h != NULL)
            FreeLibrary(m_h);
        m_h = NULL;
    }
    HMODULE m_h;
};

// A view of a file mapping (MapViewOfFile), unmapped when the owner goes.
class CMapViewHandle {
public:
    explicit CMapViewHandle(void* pView = NULL) : m_p(pView) {}
    ~CMapViewHandle() { Close(); }
    CMapViewHandle(const CMapViewHandle&) = delete;
    CMapViewHandle& operator=(const CMapViewHandle&) = delete;
    BOOL IsValid() const { return m_p != NULL; }
    BYTE* Get() const { return static_cast<BYTE*>(m_p); }
    void** Receive()
    {
        Close();
        return &m_p;
    }

private:
    void Close()
    {
        if (m_p != NULL)
            UnmapViewOfFile(m_p);
        m_p = NULL;
    }
    void* m_p;
};
