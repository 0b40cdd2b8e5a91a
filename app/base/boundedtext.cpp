// Bounded text helpers. They never write past cchDest characters and leave a
// terminator whenever the destination is usable (non-null, size 1 to the maximum).
#include "app/base/boundedtext.h"
#include <stdio.h>
#include <string.h>

namespace {

// A destination is usable only when it is non-null and its size lies from 1 to STRSAFE_MAX_CCH;
// only then do the entry points write a terminator into it.
bool IsUsableDest(const char* pszDest, size_t cchDest)
{
    return pszDest != NULL && cchDest != 0 && cchDest <= STRSAFE_MAX_CCH;
}

// Copies at most cchToCopy characters of pszSrc behind pszDest, which has room for cchRoom.
HRESULT CopyBounded(char* pszDest, size_t cchRoom, const char* pszSrc, size_t cchToCopy)
{
    size_t i = 0;
    while (i < cchToCopy && pszSrc[i] != '\0') {
        // The last slot is kept for the terminator: with cchRoom 4 and source "abcdef", a, b and c
        // are copied, then at i 3 the test holds, index 3 gets the terminator and the call reports
        // a short buffer.
        if (i + 1 >= cchRoom) {
            pszDest[i] = '\0';
            return STRSAFE_E_INSUFFICIENT_BUFFER;
        }
        pszDest[i] = pszSrc[i];
        ++i;
    }
    // Reached at the source's end or after cchToCopy characters; the loop test keeps i below
    // cchRoom here, and a cchToCopy of 0 gives an empty string with S_OK.
    pszDest[i] = '\0';
    return S_OK;
}

// Failing input still leaves an empty string behind, but only in a buffer that can hold one.
HRESULT InvalidWithEmptyDest(char* pszDest, size_t cchDest)
{
    if (IsUsableDest(pszDest, cchDest))
        pszDest[0] = '\0';
    return STRSAFE_E_INVALID_PARAMETER;
}

} // namespace

HRESULT StringCchCopyA(char* pszDest, size_t cchDest, const char* pszSrc)
{
    return StringCchCopyNA(pszDest, cchDest, pszSrc, STRSAFE_MAX_CCH);
}

HRESULT StringCchCopyNA(char* pszDest, size_t cchDest, const char* pszSrc, size_t cchToCopy)
{
    if (!IsUsableDest(pszDest, cchDest) || pszSrc == NULL || cchToCopy > STRSAFE_MAX_CCH)
        return InvalidWithEmptyDest(pszDest, cchDest);
    return CopyBounded(pszDest, cchDest, pszSrc, cchToCopy);
}

HRESULT StringCchCatA(char* pszDest, size_t cchDest, const char* pszSrc)
{
    if (!IsUsableDest(pszDest, cchDest))
        return STRSAFE_E_INVALID_PARAMETER;
    // The old terminator is looked for only within cchDest; without one the buffer is cut at its
    // last character and the call fails before pszSrc is checked.
    const char* pEnd = static_cast<const char*>(memchr(pszDest, '\0', cchDest));
    if (pEnd == NULL) {
        pszDest[cchDest - 1] = '\0';
        return STRSAFE_E_INVALID_PARAMETER;
    }
    if (pszSrc == NULL)
        return STRSAFE_E_INVALID_PARAMETER;
    size_t cchUsed = static_cast<size_t>(pEnd - pszDest);
    // Appends into the room left after the old text: with cchDest 8 and "abc" there, the room is
    // 5, so at most 4 characters are added.
    return CopyBounded(pszDest + cchUsed, cchDest - cchUsed, pszSrc, STRSAFE_MAX_CCH);
}

HRESULT StringCchPrintfA(char* pszDest, size_t cchDest, const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    HRESULT hr = StringCchVPrintfA(pszDest, cchDest, pszFormat, args);
    va_end(args);
    return hr;
}

HRESULT StringCchVPrintfA(char* pszDest, size_t cchDest, const char* pszFormat, va_list args)
{
    if (!IsUsableDest(pszDest, cchDest) || pszFormat == NULL)
        return InvalidWithEmptyDest(pszDest, cchDest);
    // vsnprintf answers the full length the text needs, not counting the terminator, even when it
    // had to cut the text.
    int n = vsnprintf(pszDest, cchDest, pszFormat, args);
    if (n < 0) {
        pszDest[0] = '\0';
        return STRSAFE_E_INVALID_PARAMETER;
    }
    // With cchDest 5 and the text "hello!", n is 6, the buffer holds "hell" and the call reports a
    // short buffer.
    if (static_cast<size_t>(n) >= cchDest) {
        pszDest[cchDest - 1] = '\0';
        return STRSAFE_E_INSUFFICIENT_BUFFER;
    }
    return S_OK;
}

HRESULT StringCchLengthA(const char* psz, size_t cchMax, size_t* pcchLength)
{
    // The length is zeroed first so that every failing return reports 0.
    if (pcchLength != NULL)
        *pcchLength = 0;
    if (psz == NULL || cchMax == 0 || cchMax > STRSAFE_MAX_CCH)
        return STRSAFE_E_INVALID_PARAMETER;
    // The terminator must lie within the first cchMax characters: with cchMax 4, "abc" has length
    // 3, while "abcd" and longer fail.
    const char* pEnd = static_cast<const char*>(memchr(psz, '\0', cchMax));
    if (pEnd == NULL)
        return STRSAFE_E_INVALID_PARAMETER;
    if (pcchLength != NULL)
        *pcchLength = static_cast<size_t>(pEnd - psz);
    return S_OK;
}
