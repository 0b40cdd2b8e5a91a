// Measuring and drawing the extra items, pixel by pixel in a memory device
// context: fill and text colours of selected and unselected items, the
// bitmap at the near edge, the text beside it, right-to-left items, and the
// context's colours and alignment given back afterwards.
#include "frame/exmenualloc.h"
#include "frame/mainframe.h"
#include "app/base/boundedtext.h"
#include "tests/support/files.h"
#include "tests/support/logcapture.h"
#include <gtest/gtest.h>
#include <string>

namespace {

// The canvas matches the item rectangle that ItemToDraw gives to OnDrawItem.
const int kWidth = 200;
const int kHeight = 24;
// Magenta as the canvas colour: any pixel still in this colour was never painted by the drawing
// code.
const COLORREF kMarker = RGB(255, 0, 255);

// A 32-bit memory context of kWidth x kHeight filled with the marker colour.
class CCanvas {
public:
    CCanvas()
    {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = kWidth;
        // A negative height makes the DIB top-down, so y = 0 is the top row in At.
        info.bmiHeader.biHeight = -kHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* pBits = NULL;
        m_hDC = CreateCompatibleDC(NULL);
        m_hBitmap = CreateDIBSection(m_hDC, &info, DIB_RGB_COLORS, &pBits, NULL, 0);
        // The old bitmap is kept so the destructor can select it back before deleting the DIB.
        m_hOld = SelectObject(m_hDC, m_hBitmap);
        RECT rc = {0, 0, kWidth, kHeight};
        HBRUSH hBrush = CreateSolidBrush(kMarker);
        FillRect(m_hDC, &rc, hBrush);
        DeleteObject(hBrush);
    }
    ~CCanvas()
    {
        SelectObject(m_hDC, m_hOld);
        DeleteObject(m_hBitmap);
        DeleteDC(m_hDC);
    }
    CCanvas(const CCanvas&) = delete;
    CCanvas& operator=(const CCanvas&) = delete;

    HDC DC() const { return m_hDC; }
    COLORREF At(int x, int y) const { return GetPixel(m_hDC, x, y); }
    // Leftmost and rightmost column of [nFrom, nTo) holding the colour; -1 when none does.
    int FirstColumnOf(COLORREF cr, int nFrom = 0, int nTo = kWidth) const
    {
        for (int x = nFrom; x < nTo; ++x) {
            if (ColumnHas(x, cr))
                return x;
        }
        return -1;
    }
    int LastColumnOf(COLORREF cr, int nFrom = 0, int nTo = kWidth) const
    {
        for (int x = nTo - 1; x >= nFrom; --x) {
            if (ColumnHas(x, cr))
                return x;
        }
        return -1;
    }
    // True only when the drawing left every pixel untouched.
    bool AllMarker() const { return CountOf(kMarker) == kWidth * kHeight; }
    int CountOf(COLORREF cr) const
    {
        int nCount = 0;
        for (int x = 0; x < kWidth; ++x) {
            for (int y = 0; y < kHeight; ++y)
                nCount += At(x, y) == cr;
        }
        return nCount;
    }

private:
    bool ColumnHas(int x, COLORREF cr) const
    {
        for (int y = 0; y < kHeight; ++y) {
            if (At(x, y) == cr)
                return true;
        }
        return false;
    }

    HDC m_hDC;
    HBITMAP m_hBitmap;
    HGDIOBJ m_hOld;
};

// An entire-draw request for a menu item covering the whole canvas, with the given id and state
// bits.
DRAWITEMSTRUCT ItemToDraw(HDC hDC, UINT nID, UINT nState)
{
    DRAWITEMSTRUCT item = {};
    item.CtlType = ODT_MENU;
    item.itemID = nID;
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = nState;
    item.hDC = hDC;
    item.rcItem = {0, 0, kWidth, kHeight};
    return item;
}

// A bitmap from a DLL of the build, and the colour of its first pixel.
HBITMAP LoadFixtureBitmap(const char* pszDll, UINT nID, COLORREF* pcrPixel)
{
    HMODULE hDll = LoadLibraryA(testsupport::BinFile(pszDll).c_str());
    // LoadBitmapA returns a GDI bitmap that stays valid after the DLL is freed just below.
    HBITMAP hBitmap = hDll != NULL ? LoadBitmapA(hDll, MAKEINTRESOURCEA(nID)) : NULL;
    if (hDll != NULL)
        FreeLibrary(hDll);
    HDC hDC = CreateCompatibleDC(NULL);
    HGDIOBJ hOld = SelectObject(hDC, hBitmap);
    *pcrPixel = GetPixel(hDC, 0, 0);
    SelectObject(hDC, hOld);
    DeleteDC(hDC);
    return hBitmap;
}

// The record of item 920 with the text and bitmap (deleted by the frame).
void FillRecord(CMainFrame& frame, const char* pszText, HBITMAP hBitmap)
{
    // Record 0 belongs to id 920, the first extra id; the frame's destructor deletes the bitmap.
    frame.m_pExMenu[0].m_nID = 920;
    frame.m_pExMenu[0].m_hBitmap = hBitmap;
    // StringCchCopyA truncates to MAX_PATH - 1 characters.
    StringCchCopyA(frame.m_pExMenu[0].m_szText, MAX_PATH, pszText);
}

TEST(MenuDraw, ColoursBitmapAndTextPlace)
{
    const struct {
        const char* pszCase;
        const char* pszDll;  // null: no bitmap
        int fRtl;
        bool fSelected;
        int nBitmapLeft;  // first column of the bitmap; -1 none
        // The edge gap is 4: left to right, the bitmap starts at column 4; right to left, it ends
        // 4 columns before the right edge. For example, 200 - 16 - 4 = 180.
        int nBitmapSize;
    } cases[] = {
        {"16 x 16 bitmap", "resdll.dll", 0, false, 4, 16},
        {"16 x 16 bitmap, selected", "resdll.dll", 0, true, 4, 16},
        {"24 x 24 bitmap", "bmpdll.dll", 0, false, 4, 24},
        {"no bitmap", NULL, 0, false, -1, 0},
        {"right to left", "resdll.dll", 1, false, kWidth - 16 - 4, 16},
        {"right to left, 24 x 24, selected", "bmpdll.dll", 1, true, kWidth - 24 - 4, 24},
        {"right to left, no bitmap", NULL, 1, false, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszCase);
        CMainFrame frame;
        COLORREF crBitmap = CLR_INVALID;
        FillRecord(frame, "Nozzle Check", c.pszDll != NULL ? LoadFixtureBitmap(c.pszDll, 920, &crBitmap) : NULL);
        frame.m_fRtl = c.fRtl;
        CCanvas canvas;
        DRAWITEMSTRUCT item = ItemToDraw(canvas.DC(), 920, c.fSelected ? ODS_SELECTED : 0);
        frame.OnDrawItem(0, &item);

        // Colours a selected item is expected to use, against an unselected one.
        const COLORREF crFill = GetSysColor(c.fSelected ? COLOR_HIGHLIGHT : COLOR_MENU);
        const COLORREF crText = GetSysColor(c.fSelected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
        // The fill and text colours must differ, or text pixels could not be told from fill.
        ASSERT_NE(crFill, crText);
        EXPECT_EQ(0, canvas.CountOf(kMarker)) << "the whole item is filled";
        // Checks the far corners from the bitmap: the right corners left to right, the left ones
        // right to left.
        EXPECT_EQ(crFill, canvas.At(c.fRtl ? 0 : kWidth - 1, 0));
        EXPECT_EQ(crFill, canvas.At(c.fRtl ? 0 : kWidth - 1, kHeight - 1));
        // Text offset from the near edge: bitmap width + 4 (20 without a bitmap), then 10 more.
        const int nTextGap = (c.nBitmapSize > 0 ? c.nBitmapSize + 4 : 20) + 10;
        // The bitmap's columns, where the text is not looked for (the bitmap has dark pixels too).
        int nLeft = c.fRtl ? kWidth : 0;
        int nRight = c.fRtl ? kWidth - 1 : -1;
        if (c.nBitmapSize > 0) {
            ASSERT_NE(CLR_INVALID, crBitmap);
            // The bitmap is centred vertically. A 16-pixel one spans rows 4 to 19; a 24-pixel one
            // fills rows 0 to 23, so there are no rows above or below it to check.
            const int nTop = (kHeight - c.nBitmapSize) / 2;
            const int nBottom = nTop + c.nBitmapSize - 1;
            nLeft = c.nBitmapLeft;
            nRight = nLeft + c.nBitmapSize - 1;
            EXPECT_EQ(crBitmap, canvas.At(nLeft, nTop));
            EXPECT_EQ(crFill, canvas.At(nLeft - 1, nTop));
            EXPECT_EQ(crFill, canvas.At(nRight + 1, nBottom));
            if (nTop > 0) {
                EXPECT_EQ(crFill, canvas.At(nLeft, nTop - 1));
                EXPECT_EQ(crFill, canvas.At(nRight, nBottom + 1));
            }
        }
        if (c.fRtl) {
            // With a 16-pixel bitmap, the gap is 30 and the text ends before column 170. Its last
            // column must then fall within 166 to 169.
            const int nTextEnd = kWidth - nTextGap;  // right-aligned: the text ends here
            const int nLast = canvas.LastColumnOf(crText, 0, nLeft);
            EXPECT_LT(nLast, nTextEnd);
            EXPECT_GE(nLast, nTextEnd - 4);
            // No text colour lies between the text's end and the bitmap.
            EXPECT_EQ(-1, canvas.FirstColumnOf(crText, nLast + 1, nLeft));
        } else {
            // Left to right, the first text column after the bitmap must lie within 3 columns of
            // the gap: columns 30 to 33 for a 16-pixel bitmap.
            const int nFirst = canvas.FirstColumnOf(crText, nRight + 1);
            EXPECT_GE(nFirst, nTextGap);
            EXPECT_LE(nFirst, nTextGap + 3);
        }
    }
}

TEST(MenuDraw, TextIsVerticallyCentred)
{
    CMainFrame frame;
    // Capital letters only, so every text pixel lies within the font's cell.
    FillRecord(frame, "HHHH", NULL);
    frame.m_fRtl = 0;
    CCanvas canvas;
    DRAWITEMSTRUCT item = ItemToDraw(canvas.DC(), 920, 0);
    frame.OnDrawItem(0, &item);
    SIZE size = {0, 0};
    // Measured with the font the DC holds after the drawing call.
    GetTextExtentPoint32A(canvas.DC(), "HHHH", 4, &size);
    // A cell 16 high gives top row 4, so text rows must lie within 4 to 19.
    const int nTop = (kHeight - size.cy) / 2;
    const COLORREF crText = GetSysColor(COLOR_MENUTEXT);
    int nFirstRow = -1;
    int nLastRow = -1;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (canvas.At(x, y) == crText) {
                nFirstRow = nFirstRow < 0 ? y : nFirstRow;
                nLastRow = y;
            }
        }
    }
    ASSERT_GE(nFirstRow, 0);
    EXPECT_GE(nFirstRow, nTop);
    EXPECT_LT(nLastRow, nTop + size.cy);
}

TEST(MenuDraw, ContextStateIsGivenBack)
{
    for (int fRtl : {0, 1}) {
        SCOPED_TRACE(fRtl);
        CMainFrame frame;
        COLORREF crBitmap = CLR_INVALID;
        FillRecord(frame, "Head Cleaning", LoadFixtureBitmap("resdll.dll", 920, &crBitmap));
        frame.m_fRtl = fRtl;
        CCanvas canvas;
        // Odd values the drawing code would never set itself, so any that are not restored show in
        // the checks below.
        SetTextColor(canvas.DC(), RGB(1, 2, 3));
        SetBkColor(canvas.DC(), RGB(4, 5, 6));
        SetTextAlign(canvas.DC(), TA_BASELINE | TA_CENTER);
        HGDIOBJ hBitmapBefore = GetCurrentObject(canvas.DC(), OBJ_BITMAP);
        DRAWITEMSTRUCT item = ItemToDraw(canvas.DC(), 920, ODS_SELECTED);
        frame.OnDrawItem(0, &item);
        EXPECT_EQ(RGB(1, 2, 3), GetTextColor(canvas.DC()));
        EXPECT_EQ(RGB(4, 5, 6), GetBkColor(canvas.DC()));
        EXPECT_EQ(static_cast<UINT>(TA_BASELINE | TA_CENTER), GetTextAlign(canvas.DC()));
        EXPECT_EQ(hBitmapBefore, GetCurrentObject(canvas.DC(), OBJ_BITMAP));
        BITMAP info = {};
        // The record's bitmap must still be a valid bitmap after being drawn.
        EXPECT_EQ(static_cast<int>(sizeof(info)), GetObjectA(frame.m_pExMenu[0].m_hBitmap, sizeof(info), &info))
            << "the record's bitmap stays";
    }
}

TEST(MenuDraw, ItemsOutsideTheRecordsAreLeftAlone)
{
    testsupport::CLogCapture log;
    CMainFrame frame;
    FillRecord(frame, "Nozzle Check", NULL);
    // Ids just below and above the extra range (919, 999), the resource's own items, zero and the
    // largest value.
    for (UINT nID : {0u, 900u, 901u, 919u, 999u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(nID);
        CCanvas canvas;
        DRAWITEMSTRUCT item = ItemToDraw(canvas.DC(), nID, 0);
        frame.OnDrawItem(0, &item);
        EXPECT_TRUE(canvas.AllMarker());
        // The width and height are preset to 1234 and 5678, so any change the handler made would
        // show.
        MEASUREITEMSTRUCT measure = {ODT_MENU, 0, nID, 1234, 5678, 0};
        frame.OnMeasureItem(0, &measure);
        EXPECT_EQ(1234u, measure.itemWidth);
        EXPECT_EQ(5678u, measure.itemHeight);
    }
    // Null structures are accepted; nothing is logged for them.
    frame.OnDrawItem(0, NULL);
    frame.OnMeasureItem(0, NULL);
    EXPECT_FALSE(log.HasLine("CMainFrame::OnDrawItem ExMenuDrawn"));

    CCanvas canvas;
    // Record 78 was never filled, yet 998 is still drawn: within the range, the id alone decides.
    DRAWITEMSTRUCT item = ItemToDraw(canvas.DC(), 998, 0);
    frame.OnDrawItem(0, &item);
    EXPECT_FALSE(canvas.AllMarker()) << "the last record is drawn";
    EXPECT_TRUE(log.HasLine("CMainFrame::OnDrawItem ExMenuDrawn"));
}

TEST(MenuDraw, FrameWithoutRecordsDrawsNothing)
{
    // Only this frame is built without records; the real allocator is restored before any
    // assertion.
    g_pfnAllocExMenu = [](int) -> CExMenuItem* { return NULL; };
    CMainFrame frame;
    g_pfnAllocExMenu = AllocExMenu;
    ASSERT_EQ(0, frame.m_nExMenuCount);
    CCanvas canvas;
    DRAWITEMSTRUCT item = ItemToDraw(canvas.DC(), 920, 0);
    frame.OnDrawItem(0, &item);
    EXPECT_TRUE(canvas.AllMarker());
    MEASUREITEMSTRUCT measure = {ODT_MENU, 0, 920, 1234, 5678, 0};
    frame.OnMeasureItem(0, &measure);
    // The measure leaves the preset width unchanged.
    EXPECT_EQ(1234u, measure.itemWidth);
}

TEST(MenuDraw, MeasureGivesTheMenuHeightAndGrowsWithTheText)
{
    CMainFrame frame;
    // Each item is measured right after FillRecord sets its text, because all three share record
    // 0.
    MEASUREITEMSTRUCT shortItem = {ODT_MENU, 0, 920, 0, 0, 0};
    FillRecord(frame, "Ink", NULL);
    frame.OnMeasureItem(0, &shortItem);
    MEASUREITEMSTRUCT longItem = {ODT_MENU, 0, 920, 0, 0, 0};
    FillRecord(frame, "Print Head Alignment and more", NULL);
    frame.OnMeasureItem(0, &longItem);
    MEASUREITEMSTRUCT emptyItem = {ODT_MENU, 0, 920, 0, 0, 0};
    FillRecord(frame, "", NULL);
    frame.OnMeasureItem(0, &emptyItem);

    EXPECT_EQ(static_cast<UINT>(GetSystemMetrics(SM_CYMENU)), shortItem.itemHeight);
    EXPECT_EQ(static_cast<UINT>(GetSystemMetrics(SM_CYMENU)), longItem.itemHeight);
    // An empty text gives the width of a check mark exactly.
    EXPECT_EQ(static_cast<UINT>(GetSystemMetrics(SM_CXMENUCHECK)), emptyItem.itemWidth);
    EXPECT_GT(shortItem.itemWidth, emptyItem.itemWidth);
    // The long text is more than 50 pixels wider than "Ink".
    EXPECT_GT(longItem.itemWidth, shortItem.itemWidth + 50);
}

} // namespace
