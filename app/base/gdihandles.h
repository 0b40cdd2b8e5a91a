// Owners of GDI objects and keepers of device-context state: each gives back
// what it holds when it goes, on every path out of the drawing code that made
// it. The objects are kinds of CScopedHandle (handles.h).
#pragma once
#include "app/base/handles.h"
#include <windows.h>

// A GDI object (a brush, a bitmap, a font), deleted when the owner goes.
template <class T>
struct GdiObjectTraits {
    typedef T Handle;
    static Handle Empty() { return NULL; }
    static bool IsValid(Handle h) { return h != NULL; }
    static void Close(Handle h) { DeleteObject(h); }
};
using CBrushHandle = CScopedHandle<GdiObjectTraits<HBRUSH>>;

// A device context that the owner made (memory or information context).
struct OwnedDCTraits {
    typedef HDC Handle;
    static Handle Empty() { return NULL; }
    static bool IsValid(Handle h) { return h != NULL; }
    static void Close(Handle h) { DeleteDC(h); }
};
using COwnedDC = CScopedHandle<OwnedDCTraits>;

// An object selected into a context; the context's earlier object is selected back on destruction.
class CSelectedObject {
public:
    CSelectedObject(HDC hDC, HGDIOBJ hObject) : m_hDC(hDC), m_hOld(SelectObject(hDC, hObject)) {}
    ~CSelectedObject()
    {
        if (m_hOld != NULL && m_hOld != HGDI_ERROR)
            SelectObject(m_hDC, m_hOld);
    }
    CSelectedObject(const CSelectedObject&) = delete;
    CSelectedObject& operator=(const CSelectedObject&) = delete;
    BOOL IsSelected() const { return m_hOld != NULL && m_hOld != HGDI_ERROR; }

private:
    HDC m_hDC;
    HGDIOBJ m_hOld;
};

// Text and background colours set for a while; the earlier ones come back on destruction.
class CTextColours {
public:
    CTextColours(HDC hDC, COLORREF crText, COLORREF crBack)
        : m_hDC(hDC), m_crOldText(SetTextColor(hDC, crText)), m_crOldBack(SetBkColor(hDC, crBack))
    {
    }
    ~CTextColours()
    {
        if (m_crOldBack != CLR_INVALID)
            SetBkColor(m_hDC, m_crOldBack);
        if (m_crOldText != CLR_INVALID)
            SetTextColor(m_hDC, m_crOldText);
    }
    CTextColours(const CTextColours&) = delete;
    CTextColours& operator=(const CTextColours&) = delete;

private:
    HDC m_hDC;
    COLORREF m_crOldText;
    COLORREF m_crOldBack;
};

// The context's text alignment, kept at construction and put back on destruction.
class CKeptTextAlign {
public:
    explicit CKeptTextAlign(HDC hDC) : m_hDC(hDC), m_uOld(GetTextAlign(hDC)) {}
    ~CKeptTextAlign()
    {
        if (m_uOld != GDI_ERROR)
            SetTextAlign(m_hDC, m_uOld);
    }
    CKeptTextAlign(const CKeptTextAlign&) = delete;
    CKeptTextAlign& operator=(const CKeptTextAlign&) = delete;

private:
    HDC m_hDC;
    UINT m_uOld;
};
