// Right-to-left text detection through the system's character-type tables.
#include "statusmap/rtltext.h"
#include "app/base/boundedtext.h"
#include "installdata/heap.h"
#include "installdata/osversion.h"

// A replaceable function pointer rather than a direct call, so the box that RtlMessageBox shows
// can be swapped at run time.
PFN_MessageBoxA g_pfnMessageBoxA = MessageBoxA;

namespace {

// Classifies the text into pTypes (room for cchText + 1 entries); the number
// of characters classified, 0 on failure.
int ClassifyText(const char* pszText, int cchText, WORD* pTypes)
{
    // The system default locale is used, not the user's.
    LCID lcid = GetSystemDefaultLCID();
    if (IsNtPlatform()) {
        WCHAR* pszWide = AnsiToWideAlloc(pszText);
        if (pszWide != NULL) {
            int cchWide = lstrlenW(pszWide);
            // The wide length must fit cchText, because pTypes has room for only cchText + 1
            // entries. If it does not fit, or classification fails, the ANSI call below is used
            // instead. For double-byte text, cchWide can be smaller than the byte count.
            BOOL fDone = cchWide <= cchText && GetStringTypeExW(lcid, CT_CTYPE2, pszWide, cchWide, pTypes);
            HeapFreeChecked(pszWide);
            if (fDone)
                return cchWide;
        }
    }
    return GetStringTypeExA(lcid, CT_CTYPE2, pszText, cchText, pTypes) ? cchText : 0;
}

} // namespace

int CRtlTextCheck::HasRtlText(const char* pszText)
{
    size_t cchText = 0;
    // Null, unmeasurable or empty text counts as not right-to-left, and nothing is allocated.
    if (pszText == NULL || StringCchLengthA(pszText, STRSAFE_MAX_CCH, &cchText) != S_OK || cchText == 0)
        return 0;
    WORD* pTypes = static_cast<WORD*>(HeapAllocZeroed((cchText + 1) * sizeof(WORD)));
    if (pTypes == NULL)
        return 0;
    int cchClassified = ClassifyText(pszText, static_cast<int>(cchText), pTypes);
    int fRtl = 0;
    // Only the classified entries are scanned, so a failed classification (0) gives 0. The loop
    // stops at the first right-to-left character.
    for (int i = 0; i < cchClassified && !fRtl; ++i)
        fRtl = pTypes[i] == C2_RIGHTTOLEFT;
    HeapFreeChecked(pTypes);
    return fRtl;
}

int RtlMessageBox(HWND hOwner, const char* pszText, const char* pszCaption, UINT uStyle)
{
    CRtlTextCheck check;
    // The caption is checked only when the text has no right-to-left character. Either one sets
    // both reading-order flags for the whole box.
    if (check.HasRtlText(pszText) || check.HasRtlText(pszCaption))
        uStyle |= MB_RTLREADING | MB_RIGHT;
    return g_pfnMessageBoxA(hOwner, pszText, pszCaption, uStyle);
}
