// Trimming, comparing and searching runs of bytes in place.
#include "installdata/textspan.h"
#include <string.h>

namespace {

// Letter case folded the way the C library's case-blind comparison does it in the
// program's locale: 7-bit letters only.
char FoldCase(char ch)
{
    // Only 'a' to 'z' change; bytes of 0x80 and above stay as they are.
    return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
}

BOOL MatchesAt(const char* p, const char* pszWord, int cchWord, BOOL fIgnoreCase)
{
    for (int i = 0; i < cchWord; ++i) {
        if (fIgnoreCase ? FoldCase(p[i]) != FoldCase(pszWord[i]) : p[i] != pszWord[i])
            return FALSE;
    }
    return TRUE;
}

int FindWord(CTextSpan span, const char* pszWord, BOOL fIgnoreCase)
{
    int cchWord = static_cast<int>(strlen(pszWord));
    // The bound keeps each comparison inside the span: "ABC" in "xxABC" (5 bytes) tries offsets 0
    // to 2 and matches at 2.
    for (int i = 0; i + cchWord <= span.cch; ++i) {
        // The first byte is compared case-blind as a quick filter; MatchesAt then applies the
        // requested case rule to the whole word.
        if (FoldCase(span.p[i]) == FoldCase(pszWord[0]) && MatchesAt(span.p + i, pszWord, cchWord, fIgnoreCase))
            return i;
    }
    return -1;
}

} // namespace

CTextSpan TrimSpan(CTextSpan span)
{
    // "  a b\r\n" trims to "a b".
    while (span.cch > 0 && IsBlank(span.p[0])) {
        ++span.p;
        --span.cch;
    }
    while (span.cch > 0 && IsBlank(span.p[span.cch - 1]))
        --span.cch;
    return span;
}

BOOL IsQuotedSpan(CTextSpan span)
{
    // Two bytes at least, so a lone quote is not taken as both the opening and the closing quote.
    return span.cch >= 2 && span.p[0] == '"' && span.p[span.cch - 1] == '"';
}

CTextSpan StripQuoteSpan(CTextSpan span)
{
    // An unquoted span gives an empty span at its start, not the span itself.
    if (!IsQuotedSpan(span))
        return MakeSpan(span.p, 0);
    return MakeSpan(span.p + 1, span.cch - 2);
}

BOOL SpanEqualsNoCase(CTextSpan span, const char* pszText)
{
    // The length is compared first, so MatchesAt never reads past the span or the text.
    return static_cast<int>(strlen(pszText)) == span.cch && MatchesAt(span.p, pszText, span.cch, TRUE);
}

int FindInSpan(CTextSpan span, const char* pszWord)
{
    return FindWord(span, pszWord, FALSE);
}

int FindInSpanNoCase(CTextSpan span, const char* pszWord)
{
    return FindWord(span, pszWord, TRUE);
}

BOOL SpanHasHighBytes(CTextSpan span)
{
    for (int i = 0; i < span.cch; ++i) {
        if (static_cast<unsigned char>(span.p[i]) >= 0x80)
            return TRUE;
    }
    return FALSE;
}

CStr SpanText(CTextSpan span)
{
    CStr text;
    AssignSpan(text, span);
    return text;
}

void AssignSpan(CStr& text, CTextSpan span)
{
    text.Empty();
    if (span.cch <= 0)
        return;
    char* pBuf = text.GetBuffer(span.cch);
    // When no buffer can be had, the string stays empty.
    if (pBuf == NULL)
        return;
    memcpy(pBuf, span.p, static_cast<size_t>(span.cch));
    // The length is passed because the span's bytes are not terminated.
    text.ReleaseBuffer(span.cch);
}
