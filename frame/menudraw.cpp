// Measuring and drawing the owner-drawn extra items of the context menu: a
// bitmap at the near edge (the right one when the texts read right to left)
// and the item's text beside it, in the system's menu colours.
#include "frame/mainframe.h"
#include "app/base/debuglog.h"
#include "app/base/gdihandles.h"

namespace {

// Gap between the near edge and the bitmap, between the bitmap and the text's
// offset, and what the text keeps further from that offset.
const int kBitmapMargin = 4;
const int kTextOffsetNoBitmap = 20;
const int kTextGap = 10;

// The bitmap copied whole into the item, vertically centred; its width, or 0 when nothing was drawn.
int DrawItemBitmap(const DRAWITEMSTRUCT& item, HBITMAP hBitmap, int fRtl)
{
    BITMAP info = {};
    if (GetObjectA(hBitmap, sizeof(info), &info) != sizeof(info))
        return 0;
    COwnedDC memoryDC(CreateCompatibleDC(item.hDC));
    if (memoryDC.Get() == NULL)
        return 0;
    CSelectedObject selected(memoryDC.Get(), hBitmap);
    if (!selected.IsSelected())
        return 0;
    const RECT& rc = item.rcItem;
    const int x = fRtl == 1 ? rc.right - info.bmWidth - kBitmapMargin : rc.left + kBitmapMargin;
    const int y = rc.top + (rc.bottom - rc.top - info.bmHeight) / 2;
    BitBlt(item.hDC, x, y, info.bmWidth, info.bmHeight, memoryDC.Get(), 0, 0, SRCCOPY);
    return info.bmWidth;
}

// The record of an extra item; null for any other item and for a frame without records.
const CExMenuItem* RecordOf(const CMainFrame& frame, UINT nItemID)
{
    const int nIndex = static_cast<int>(nItemID) - IDM_EXMENU_FIRST;
    if (frame.m_pExMenu == NULL || nIndex < 0 || nIndex >= frame.m_nExMenuCount)
        return NULL;
    return &frame.m_pExMenu[nIndex];
}

} // namespace

void CMainFrame::OnMeasureItem(WPARAM, MEASUREITEMSTRUCT* pItem)
{
    const CExMenuItem* pRecord = pItem != NULL ? RecordOf(*this, pItem->itemID) : NULL;
    if (pRecord == NULL)
        return;
    COwnedDC infoDC(CreateICA("DISPLAY", NULL, NULL, NULL));
    if (infoDC.Get() == NULL)
        return;
    const char* pszText = pRecord->m_szText;
    SIZE size = {0, 0};
    GetTextExtentPoint32A(infoDC.Get(), pszText, lstrlenA(pszText), &size);
    pItem->itemWidth = GetSystemMetrics(SM_CXMENUCHECK) + size.cx;
    pItem->itemHeight = GetSystemMetrics(SM_CYMENU);
}

void CMainFrame::OnDrawItem(WPARAM, DRAWITEMSTRUCT* pItem)
{
    const CExMenuItem* pRecord = pItem != NULL ? RecordOf(*this, pItem->itemID) : NULL;
    if (pRecord == NULL)
        return;
    LogText("CMainFrame::OnDrawItem ExMenuDrawn");
    const CExMenuItem& record = *pRecord;
    const HDC hDC = pItem->hDC;
    const RECT& rc = pItem->rcItem;
    const BOOL fSelected = (pItem->itemState & ODS_SELECTED) != 0;
    const COLORREF crBack = GetSysColor(fSelected ? COLOR_HIGHLIGHT : COLOR_MENU);
    {
        CBrushHandle brush(CreateSolidBrush(crBack));
        FillRect(hDC, &rc, brush.Get());
    }

    int nTextOffset = kTextOffsetNoBitmap;
    if (record.m_hBitmap != NULL) {
        const int nWidth = DrawItemBitmap(*pItem, record.m_hBitmap, m_fRtl);
        if (nWidth > 0)
            nTextOffset = nWidth + kBitmapMargin;
    }

    CTextColours colours(hDC, GetSysColor(fSelected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT), crBack);
    const int cchText = lstrlenA(record.m_szText);
    SIZE size = {0, 0};
    GetTextExtentPoint32A(hDC, record.m_szText, cchText, &size);
    const int y = rc.top + (rc.bottom - rc.top - size.cy) / 2;
    if (m_fRtl != 1) {
        TextOutA(hDC, rc.left + nTextOffset + kTextGap, y, record.m_szText, cchText);
        return;
    }
    CKeptTextAlign keptAlign(hDC);
    if (SetTextAlign(hDC, TA_RIGHT | TA_RTLREADING) == GDI_ERROR)
        LogText("GDI Error");
    TextOutA(hDC, rc.right - nTextOffset - kTextGap, y, record.m_szText, cchText);
}
