// Reading an installation-data file.
#include "installdata/instdatafile.h"
#include "app/base/handles.h"
#include "installdata/heap.h"
#include <string.h>

namespace {

// The cch bytes at p with each pair of adjacent double quotes made one, left to right.
CStr CollapseQuotePairs(const char* p, int cch)
{
    CStr text;
    if (cch <= 0)
        return text;
    // The output is never longer than the input, so cch bytes are enough: a""b (4 bytes) comes out
    // as a"b (3 bytes).
    char* pOut = text.GetBuffer(cch);
    if (pOut == NULL)
        return text;
    int nOut = 0;
    for (int i = 0; i < cch; ++i) {
        pOut[nOut++] = p[i];
        // The second quote of a pair is skipped. So """" becomes "", and three quotes """ also
        // become "", because the third quote is kept on its own.
        if (p[i] == '"' && i + 1 < cch && p[i + 1] == '"')
            ++i;
    }
    text.ReleaseBuffer(nOut);
    return text;
}

BOOL HasQuotePair(const char* p, int cch)
{
    // Each memchr resumes just past the last quote found and searches only the bytes left in the
    // span, so a quote in the final byte has no partner.
    for (const char* pQuote = static_cast<const char*>(memchr(p, '"', static_cast<size_t>(cch))); pQuote != NULL;
         pQuote = static_cast<const char*>(memchr(pQuote + 1, '"', static_cast<size_t>(p + cch - pQuote - 1)))) {
        if (pQuote + 1 < p + cch && pQuote[1] == '"')
            return TRUE;
    }
    return FALSE;
}

// Whether the data, in upper case, holds a directory macro word. Data with bytes
// beyond 7-bit ASCII is upper-cased by the C library, which knows the code page's
// double-byte characters; 7-bit text folds the same either way.
BOOL ContainsMacroWord(CTextSpan text)
{
    if (!SpanHasHighBytes(text))
        return FindInSpanNoCase(text, "DRIVERDIR") >= 0 || FindInSpanNoCase(text, "SYSTEMDIR") >= 0;
    CStr upper = SpanText(text);
    upper.MakeUpper();
    return upper.Find("DRIVERDIR") >= 0 || upper.Find("SYSTEMDIR") >= 0;
}

// A key line cut at its first equals sign, both parts trimmed; false unless both
// are non-empty.
BOOL SplitSpan(CTextSpan line, CTextSpan& key, CTextSpan& value)
{
    // Only the first equals sign splits, so "a = b=c" gives the key "a" and the value "b=c".
    const char* pEquals = static_cast<const char*>(memchr(line.p, '=', static_cast<size_t>(line.cch)));
    if (pEquals == NULL)
        return FALSE;
    int cchKey = static_cast<int>(pEquals - line.p);
    key = TrimSpan(MakeSpan(line.p, cchKey));
    value = TrimSpan(MakeSpan(pEquals + 1, line.cch - cchKey - 1));
    return key.cch > 0 && value.cch > 0;
}

} // namespace

void CTextBuffer::Attach(char* pContent, DWORD cb)
{
    // Any content held before is freed first. The buffer then owns pContent and reads from its
    // start.
    Release();
    m_pContent = pContent;
    m_cbContent = cb;
    m_nPos = 0;
}

BOOL CTextBuffer::SkipLine()
{
    char ch = '\0';
    while (ReadChar(ch)) {
        if (ch == '\n')
            return TRUE;
        // Stepping back leaves the position on the zero byte, so the next TakeLine stops there at
        // once and reports the end.
        if (ch == '\0') {
            --m_nPos;
            return FALSE;
        }
    }
    return TRUE;
}

BOOL CTextBuffer::TakeLine(CTextSpan& line, BOOL& fCommentEnd)
{
    line = MakeSpan(NULL, 0);
    fCommentEnd = FALSE;
    if (!HasContent() || m_nPos >= m_cbContent)
        return FALSE;
    const char* pStart = m_pContent + m_nPos;
    const char* pEnd = m_pContent + m_cbContent;
    const char* p = pStart;
    while (p < pEnd && *p != '\n' && *p != ';' && *p != '\0')
        ++p;
    line = MakeSpan(pStart, static_cast<int>(p - pStart));
    if (p == pEnd || *p == '\0') {
        // The file is plain text: what follows a zero byte is not read.
        SkipToEnd();
        return line.cch > 0;
    }
    m_nPos = static_cast<DWORD>(p + 1 - m_pContent);
    if (*p == '\n') {
        // The line feed stays part of the line: "ab\n" gives a span of 3 bytes.
        ++line.cch;
        return TRUE;
    }
    // At a semicolon the rest of the line is a comment. SkipLine passes over it and returns false
    // only when a zero byte stops it inside the comment.
    fCommentEnd = SkipLine();
    // A line that held only a comment still returns true once the comment has ended, so callers go
    // on to the next line. For ";note\nkey=1" the first call gives an empty span with fCommentEnd
    // set.
    return line.cch > 0 || fCommentEnd;
}

void CTextBuffer::Release()
{
    HeapFreeChecked(m_pContent);
    m_pContent = NULL;
    m_cbContent = 0;
    m_nPos = 0;
}

const char* CFieldCursor::FieldEnd(BOOL& fUnclosed) const
{
    fUnclosed = FALSE;
    size_t cbRest = static_cast<size_t>(m_pEnd - m_pRest);
    // An unquoted field ends at the next comma; null means it is the last field.
    if (cbRest == 0 || *m_pRest != '"')
        return static_cast<const char*>(memchr(m_pRest, ',', cbRest));
    // A quoted field may hold commas. For "a,b",c the closing quote is at 4 and the field ends at
    // the comma at 5.
    const char* pClose = static_cast<const char*>(memchr(m_pRest + 1, '"', cbRest - 1));
    if (pClose == NULL) {
        fUnclosed = TRUE;
        return NULL;
    }
    return static_cast<const char*>(memchr(pClose + 1, ',', static_cast<size_t>(m_pEnd - pClose - 1)));
}

CTextSpan CFieldCursor::NextSpan(CStr& scratch)
{
    if (m_pRest == NULL)
        return MakeSpan("", 0);
    BOOL fUnclosed = FALSE;
    const char* pEnd = FieldEnd(fUnclosed);
    const char* pField = m_pRest;
    // The cursor moves on before the unclosed case returns. FieldEnd gave null then, so an
    // unclosed quote also ends the walk.
    m_pRest = pEnd != NULL ? pEnd + 1 : NULL;
    if (fUnclosed)
        return MakeSpan(pField, 0);
    int cch = static_cast<int>((pEnd != NULL ? pEnd : m_pEnd) - pField);
    if (!HasQuotePair(pField, cch))
        return MakeSpan(pField, cch);
    scratch = CollapseQuotePairs(pField, cch);
    return SpanOf(scratch);
}

CStr CFieldCursor::Next()
{
    CStr scratch;
    return SpanText(NextSpan(scratch));
}

BOOL CFieldCursor::Skip()
{
    Next();
    return m_pRest != NULL;
}

BOOL CInstDataFile::Load(const CStr& path)
{
    Unload();
    if (path.IsEmpty())
        return FALSE;
    CKernelHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL));
    if (!file.IsValid())
        return FALSE;
    DWORD dwHigh = 0;
    DWORD cb = GetFileSize(file.Get(), &dwHigh);
    // The byte count and the added zero byte must fit 32 bits.
    if (cb == 0 || cb == INVALID_FILE_SIZE || dwHigh != 0)
        return FALSE;
    // One byte more than the file, zeroed, gives the content its ending zero byte.
    char* pContent = static_cast<char*>(HeapAllocZeroed(static_cast<SIZE_T>(cb) + 1));
    if (pContent == NULL)
        return FALSE;
    // ReadFile may return fewer bytes than asked for, so the read repeats. A read of zero bytes
    // before cb is reached fails the load and frees the buffer.
    for (DWORD cbDone = 0; cbDone < cb;) {
        DWORD cbRead = 0;
        if (!ReadFile(file.Get(), pContent + cbDone, cb - cbDone, &cbRead, NULL) || cbRead == 0) {
            HeapFreeChecked(pContent);
            return FALSE;
        }
        cbDone += cbRead;
    }
    m_buffer.Attach(pContent, cb);
    return TRUE;
}

BOOL CInstDataFile::ReadLine(CStr& line)
{
    line.Empty();
    CTextSpan span;
    BOOL fCommentEnd = FALSE;
    if (!m_buffer.TakeLine(span, fCommentEnd))
        return FALSE;
    line = SpanText(span);
    // A comment leaves the line its line feed.
    if (fCommentEnd)
        line += '\n';
    return !line.IsEmpty();
}

BOOL CInstDataFile::NextLine(CTextSpan& line)
{
    BOOL fCommentEnd = FALSE;
    // Blank lines, and lines that held only a comment, trim to nothing and are passed over.
    while (m_buffer.TakeLine(line, fCommentEnd)) {
        line = TrimSpan(line);
        if (line.cch > 0)
            return TRUE;
    }
    line = MakeSpan(NULL, 0);
    return FALSE;
}

BOOL CInstDataFile::ReadNonEmptyLine(CStr& line)
{
    CTextSpan span;
    BOOL fRead = NextLine(span);
    line = fRead ? SpanText(span) : CStr();
    return fRead;
}

BOOL CInstDataFile::FindSection(const CStr& sectionName)
{
    // The position goes back to the start even when the name is empty, so the search always begins
    // at the top of the file.
    m_buffer.Rewind();
    if (sectionName.IsEmpty())
        return FALSE;
    CStr header;
    header.Format("[%s]", sectionName.c_str());
    CTextSpan line;
    while (NextLine(line)) {
        // The whole trimmed line must match, so "[ Install ]" does not. On a match the position
        // rests just after the header, which is where FindKey goes on from.
        if (SpanEqualsNoCase(line, header.c_str()))
            return TRUE;
    }
    return FALSE;
}

BOOL CInstDataFile::FindKey(const CStr& key, CStr& value)
{
    CTextSpan span;
    BOOL fFound = FindKey(key, span);
    value = fFound ? SpanText(span) : CStr();
    return fFound;
}

BOOL CInstDataFile::FindKey(const CStr& key, CTextSpan& value)
{
    value = MakeSpan(NULL, 0);
    if (key.IsEmpty())
        return FALSE;
    CTextSpan line;
    while (NextLine(line)) {
        // NextLine never yields an empty line, so both ends can be read. The next header ends the
        // section, and by then the position has already passed that header.
        if (line.p[0] == '[' && line.p[line.cch - 1] == ']')
            return FALSE;
        CTextSpan lineKey, lineValue;
        // Each call goes on from where the last one stopped, so repeated calls yield the section's
        // matching lines in file order. Lines without an equals sign, or with an empty key or
        // value, are passed over.
        if (SplitSpan(line, lineKey, lineValue) && lineKey.cch == key.GetLength() &&
            SpanEqualsNoCase(lineKey, key.c_str())) {
            value = lineValue;
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CInstDataFile::SplitKeyValue(const CStr& line, CStr& key, CStr& value)
{
    CTextSpan keySpan, valueSpan;
    BOOL fSplit = SplitSpan(SpanOf(line), keySpan, valueSpan);
    // Copied before either output is written: an output may be the line itself.
    CStr keyText = fSplit ? SpanText(keySpan) : CStr();
    CStr valueText = fSplit ? SpanText(valueSpan) : CStr();
    key = keyText;
    value = valueText;
    return fSplit;
}

CStr CInstDataFile::GetField(const CStr& value, int nIndex)
{
    if (value.IsEmpty() || nIndex < 0)
        return CStr();
    CFieldCursor cursor(value);
    for (int i = 0; i < nIndex; ++i) {
        // For "a,b", index 1 skips "a" (true) and reads "b". Index 2 fails on the second skip
        // because "b" ends the value.
        if (!cursor.Skip())
            return CStr();
    }
    return cursor.Next();
}

CStr CInstDataFile::StripQuotes(const CStr& text)
{
    return SpanText(StripQuoteSpan(SpanOf(text)));
}

DWORD CInstDataFile::GetValueType(const CStr& data)
{
    return GetValueType(SpanOf(data));
}

DWORD CInstDataFile::GetValueType(CTextSpan data)
{
    CTextSpan text = TrimSpan(data);
    // A macro word decides before quotes are checked, so DRIVERDIR+"\x" is text. Unquoted data
    // such as 12 or 0x10 gives REG_DWORD.
    if (ContainsMacroWord(text))
        return REG_SZ;
    return IsQuotedSpan(text) ? REG_SZ : REG_DWORD;
}
