// Runs of bytes inside a text that outlives them: the installation-data reader
// trims, compares and searches lines and fields where they lie in the file's
// content and copies out only the texts it keeps.
#pragma once
#include <windows.h>
#include "app/base/str.h"

struct CTextSpan {
    const char* p;
    int cch;  // not terminated: the bytes p[0] to p[cch - 1]
};

inline CTextSpan MakeSpan(const char* p, int cch)
{
    CTextSpan span = {p, cch};
    return span;
}

inline CTextSpan SpanOf(const CStr& text)
{
    return MakeSpan(text.c_str(), text.GetLength());
}

// White space as the file's syntax counts it: blank, tab, line feed, vertical tab,
// form feed and carriage return.
inline BOOL IsBlank(char ch)
{
    return ch == ' ' || (ch >= '\t' && ch <= '\r');
}

// The span without white space at either end.
CTextSpan TrimSpan(CTextSpan span);
// Whether the span begins and ends with a double quote (two of them at least).
BOOL IsQuotedSpan(CTextSpan span);
// The text between a leading and a trailing double quote; empty without both.
CTextSpan StripQuoteSpan(CTextSpan span);
// Whether the span equals the text, letter case ignored.
BOOL SpanEqualsNoCase(CTextSpan span, const char* pszText);
// The offset of the first occurrence of the word (letter case counting), or -1.
int FindInSpan(CTextSpan span, const char* pszWord);
// The offset of the first occurrence of the word with letter case ignored, or -1.
int FindInSpanNoCase(CTextSpan span, const char* pszWord);
// Whether a byte of the span lies outside 7-bit ASCII.
BOOL SpanHasHighBytes(CTextSpan span);
// A copy of the span's bytes; empty when the copy cannot be had.
CStr SpanText(CTextSpan span);
// The same copy made in the string itself.
void AssignSpan(CStr& text, CTextSpan span);
