// Parsing an installation-data file into records and answering value queries.
#include "installdata/instdatatable.h"
#include "installdata/driverfiles.h"
#include "installdata/osversion.h"
#include "installdata/tagindex.h"
#include <string.h>

namespace {

const char kInstallSection[] = "Install";
const char kPathKey[] = "REGPATH";
const char kValueKey[] = "REGENTER";
const char kRootPrefix[] = "HKEY_LOCAL_MACHINE\\";

CStr SystemDirectory()
{
    CStr directory;
    UINT cchBuffer = GetSystemDirectoryA(NULL, 0);  // terminator included
    char* pBuf = cchBuffer > 0 ? directory.GetBuffer(static_cast<int>(cchBuffer)) : NULL;
    if (pBuf == NULL)
        return CStr();
    UINT cch = GetSystemDirectoryA(pBuf, cchBuffer);
    directory.ReleaseBuffer(cch < cchBuffer ? static_cast<int>(cch) : 0);
    return directory;
}

int DigitValue(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return 99;
}

// Leading white space and a sign, then digits of the base up to the first other
// character, saturated to the signed 32-bit range. Unlike strtol in base 16, a second
// "0x" is not taken as a prefix: the digits stop at its "x".
LONG ReadSaturatedNumber(CTextSpan text, int nBase)
{
    const char* p = text.p;
    const char* pEnd = text.p + text.cch;
    while (p < pEnd && IsBlank(*p))
        ++p;
    BOOL fNegative = p < pEnd && *p == '-';
    if (p < pEnd && (*p == '-' || *p == '+'))
        ++p;
    const LONGLONG nLimit = fNegative ? 2147483648LL : 2147483647LL;
    LONGLONG nValue = 0;
    for (; p < pEnd && DigitValue(*p) < nBase; ++p) {
        nValue = nValue * nBase + DigitValue(*p);
        if (nValue > nLimit)
            nValue = nLimit;
    }
    return static_cast<LONG>(fNegative ? -nValue : nValue);
}

LONG ParseNumberSpan(CTextSpan data)
{
    if (data.cch >= 2 && data.p[0] == '0' && (data.p[1] == 'x' || data.p[1] == 'X'))
        return ReadSaturatedNumber(MakeSpan(data.p + 2, data.cch - 2), 16);
    return ReadSaturatedNumber(data, 10);
}

BOOL MatchConditionSpan(CTextSpan word, const COsVersion& version)
{
    BOOL fNt = version.dwPlatformId == VER_PLATFORM_WIN32_NT;
    if (SpanEqualsNoCase(word, "ALL") || SpanEqualsNoCase(word, "BUILD32"))
        return TRUE;
    if (SpanEqualsNoCase(word, "WIN9X"))
        return version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
    if (SpanEqualsNoCase(word, "WINNT"))
        return fNt;
    if (SpanEqualsNoCase(word, "WINNT40"))
        return fNt && version.dwMajor == 4;
    if (SpanEqualsNoCase(word, "WIN2000"))
        return fNt && version.dwMajor >= 5;
    if (SpanEqualsNoCase(word, "WIN2KLATER"))
        return fNt && (version.dwMajor > 5 || (version.dwMajor == 5 && version.dwMinor >= 1));
    return FALSE;
}

// The directory followed directly by the text, in one copy.
CStr JoinText(const CStr& directory, CTextSpan text)
{
    CStr result;
    int cchDirectory = directory.GetLength();
    char* pBuf = result.GetBuffer(cchDirectory + text.cch);
    if (pBuf == NULL)
        return CStr();
    memcpy(pBuf, directory.c_str(), static_cast<size_t>(cchDirectory));
    memcpy(pBuf + cchDirectory, text.p, static_cast<size_t>(text.cch));
    result.ReleaseBuffer(cchDirectory + text.cch);
    return result;
}

// What a value line reads against: the driver's and the system's directories, the
// running system's version and the tags of the key paths, found once for the whole parse.
struct CParseContext {
    CParseContext() : pTags(NULL) {}
    CStr szDriverDirectory;
    CStr szSystemDirectory;
    COsVersion version;
    const CTagIndex* pTags;
};

CStr ExpandTextSpan(CTextSpan data, const CParseContext& context)
{
    if (data.cch == 0 || context.szDriverDirectory.IsEmpty())
        return CStr();
    // Only 7-bit text can read as either word in upper case.
    if (SpanEqualsNoCase(data, "DRIVERDIR"))
        return context.szDriverDirectory;
    if (SpanEqualsNoCase(data, "SYSTEMDIR"))
        return context.szSystemDirectory;

    const char* pszWord = "DRIVERDIR";
    const CStr* pDirectory = &context.szDriverDirectory;
    int nWord = FindInSpan(data, pszWord);
    if (nWord < 0) {
        pszWord = "SYSTEMDIR";
        pDirectory = &context.szSystemDirectory;
        nWord = FindInSpan(data, pszWord);
    }
    if (nWord < 0)
        return SpanText(StripQuoteSpan(data));

    // WORD+"\relative path": the directory with the quoted text appended as written.
    int nRest = nWord + static_cast<int>(strlen(pszWord));
    CTextSpan rest = MakeSpan(data.p + nRest, data.cch - nRest);
    if (rest.cch == 0 || rest.p[0] != '+')
        return CStr();
    CTextSpan appended = TrimSpan(StripQuoteSpan(MakeSpan(rest.p + 1, rest.cch - 1)));
    if (appended.cch == 0 || pDirectory->IsEmpty())
        return CStr();
    return JoinText(*pDirectory, appended);
}

// Without conditions a line holds everywhere; with them, when any one holds. The
// conditions end at the first empty field.
BOOL HoldsHere(CFieldCursor& fields, CStr& scratch, const COsVersion& version)
{
    BOOL fConditions = FALSE;
    for (CTextSpan word = TrimSpan(fields.NextSpan(scratch)); word.cch > 0;
         word = TrimSpan(fields.NextSpan(scratch))) {
        if (MatchConditionSpan(word, version))
            return TRUE;
        fConditions = TRUE;
    }
    return !fConditions;
}

// The record of a "REGENTER" value, or null when the line is dropped. Fields are
// read where they lie; only the texts the record keeps are copied.
InstValueRecord* ReadValueLine(CTextSpan value, const CParseContext& context, CRecordBlocks& blocks)
{
    CFieldCursor fields(value);
    CStr tagScratch, nameScratch, dataScratch, conditionScratch;
    CTextSpan tag = TrimSpan(fields.NextSpan(tagScratch));
    if (tag.cch == 0)
        return NULL;
    CTextSpan valueName = StripQuoteSpan(TrimSpan(fields.NextSpan(nameScratch)));
    if (valueName.cch == 0)
        return NULL;
    CTextSpan data = TrimSpan(fields.NextSpan(dataScratch));
    if (data.cch == 0)
        return NULL;
    DWORD nType = CInstDataFile::GetValueType(data);
    CStr text;
    LONG nNumber = 0;
    if (nType == REG_SZ) {
        text = ExpandTextSpan(data, context);
        if (text.IsEmpty())
            return NULL;
    } else {
        nNumber = ParseNumberSpan(data);
    }
    if (!HoldsHere(fields, conditionScratch, context.version))
        return NULL;
    InstValueRecord* pRecord = new (blocks) InstValueRecord;
    if (pRecord == NULL)
        return NULL;
    pRecord->m_szTag = context.pTags->Find(tag);
    AssignSpan(pRecord->m_szValueName, valueName);
    pRecord->m_nType = nType;
    pRecord->m_szText = text;
    pRecord->m_nNumber = nNumber;
    return pRecord;
}

} // namespace

BOOL CInstDataTable::ParsePaths(CInstDataFile& file)
{
    m_listPaths.RemoveAll();
    if (!file.FindSection(kInstallSection))
        return FALSE;
    CListHold fill(m_listPaths);
    CTextSpan value;
    while (file.FindKey(kPathKey, value)) {
        CFieldCursor fields(value);
        CStr tagScratch, keyScratch;
        CTextSpan tag = TrimSpan(fields.NextSpan(tagScratch));
        if (tag.cch == 0)
            continue;
        CTextSpan key = StripQuoteSpan(TrimSpan(fields.NextSpan(keyScratch)));
        int nPrefix = FindInSpan(key, kRootPrefix);
        if (nPrefix < 0)
            continue;
        int nKeyPath = nPrefix + static_cast<int>(sizeof(kRootPrefix)) - 1;
        CTextSpan keyPath = MakeSpan(key.p + nKeyPath, key.cch - nKeyPath);
        if (keyPath.cch == 0)
            continue;
        InstPathRecord* pRecord = new (m_blocks) InstPathRecord;
        if (pRecord == NULL)
            continue;
        AssignSpan(pRecord->m_szTag, tag);
        AssignSpan(pRecord->m_szKeyPath, keyPath);
        if (fill.AddTail(pRecord) == NULL)
            delete pRecord;
    }
    return !m_listPaths.IsEmpty();
}

BOOL CInstDataTable::ParseValuesForPrinter(const CStr& printerName, CInstDataFile& file)
{
    CStr directory;
    CDriverFileLocator locator;
    locator.GetDriverDirectory(printerName, directory);
    return ParseValues(directory, file);
}

BOOL CInstDataTable::ParseValuesForDriver(const CStr& driverName, CInstDataFile& file)
{
    CStr dataFile;
    CStr directory;
    CDriverFileLocator locator;
    locator.GetDriverFiles(driverName, dataFile, directory);
    return ParseValues(directory, file);
}

BOOL CInstDataTable::ParseValues(const CStr& driverDirectory, CInstDataFile& file)
{
    m_listValues.RemoveAll();
    // Without the driver directory no value line can be read as its setup meant it.
    if (driverDirectory.IsEmpty())
        return FALSE;
    if (file.FindSection(kInstallSection)) {
        CParseContext context;
        context.szDriverDirectory = driverDirectory;
        context.szSystemDirectory = SystemDirectory();
        context.version = GetOsVersion();
        CTagIndex tags(m_listPaths);
        context.pTags = &tags;
        CListHold fill(m_listValues);
        CTextSpan value;
        while (file.FindKey(kValueKey, value)) {
            InstValueRecord* pRecord = ReadValueLine(value, context, m_blocks);
            if (pRecord != NULL)
                AppendValue(fill, pRecord);
        }
    }
    return !m_listValues.IsEmpty();
}

void CInstDataTable::AppendValue(CListHold& fill, InstValueRecord* pRecord)
{
    // A value given again right after itself (same tag and name, letter case counting)
    // replaces the earlier line: that is how a file overrides a value per system.
    InstValueRecord* pLast = static_cast<InstValueRecord*>(fill.GetTail());
    if (pLast != NULL && pLast->m_szTag == pRecord->m_szTag && pLast->m_szValueName == pRecord->m_szValueName) {
        fill.RemoveTail();
        delete pLast;
    }
    if (fill.AddTail(pRecord) == NULL)
        delete pRecord;
}

CStr CInstDataTable::ExpandText(const CStr& data, const CStr& driverDirectory)
{
    CParseContext context;
    context.szDriverDirectory = driverDirectory;
    context.szSystemDirectory = SystemDirectory();
    return ExpandTextSpan(SpanOf(data), context);
}

LONG CInstDataTable::ParseNumber(const CStr& data)
{
    return ParseNumberSpan(SpanOf(data));
}

BOOL CInstDataTable::MatchCondition(const CStr& word)
{
    return MatchConditionSpan(SpanOf(word), GetOsVersion());
}

BOOL CInstDataTable::LoadForPrinter(const CStr& printerName)
{
    return Load(printerName, FALSE);
}

BOOL CInstDataTable::LoadForDriver(const CStr& driverName)
{
    return Load(driverName, TRUE);
}

BOOL CInstDataTable::Load(const CStr& name, BOOL fDriver)
{
    RemoveAllRecords();
    // One question to the spooler gives both the file and the directory its values
    // expand with: the same answer that the value parse would ask for again.
    CStr path;
    CStr directory;
    CDriverFileLocator locator;
    if (fDriver)
        locator.GetInstDataPathForDriver(name, path, directory);
    else
        locator.GetInstDataPathForPrinter(name, path, directory);
    if (!path.IsEmpty()) {
        CInstDataFile file;
        if (file.Load(path) && ParsePaths(file))
            ParseValues(directory, file);
        file.Unload();
    }
    if (!m_listPaths.IsEmpty() && !m_listValues.IsEmpty())
        return TRUE;
    // A table without values keeps no key paths either.
    RemoveAllRecords();
    return FALSE;
}

CStr CInstDataTable::FindValue(const CStr& keyPath, const CStr& valueName)
{
    CStr tag;
    {
        CListHold walk(m_listPaths);
        for (CListItem* pItem = walk.Next(); pItem != NULL && tag.IsEmpty(); pItem = walk.Next()) {
            InstPathRecord* pPath = static_cast<InstPathRecord*>(pItem);
            if (pPath->m_szKeyPath.CompareNoCase(keyPath.c_str()) == 0)
                tag = pPath->m_szTag;
        }
    }
    if (tag.IsEmpty())
        return CStr();
    CListHold walk(m_listValues);
    for (CListItem* pItem = walk.Next(); pItem != NULL; pItem = walk.Next()) {
        InstValueRecord* pValue = static_cast<InstValueRecord*>(pItem);
        if (pValue->m_szTag.CompareNoCase(tag.c_str()) == 0 &&
            pValue->m_szValueName.CompareNoCase(valueName.c_str()) == 0)
            return pValue->m_nType == REG_SZ ? pValue->m_szText : CStr();
    }
    return CStr();
}

void CInstDataTable::RemoveAllRecords()
{
    m_listPaths.RemoveAll();
    m_listValues.RemoveAll();
}
