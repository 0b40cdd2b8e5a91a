// The tags of an installation-data table's key-path records, looked up by text
// while the value records are parsed, so that a value record shares its tag's text
// with the key-path record of that tag instead of copying it: a value line's tag
// is nearly always one of them.
#pragma once
#include <windows.h>
#include "app/base/str.h"
#include "installdata/ptrchain.h"
#include "installdata/textspan.h"

class CTagIndex {
public:
    // The tags of the InstPathRecords in the list; the records must outlive the index.
    explicit CTagIndex(CGuardedList& paths);
    ~CTagIndex();
    CTagIndex(const CTagIndex&) = delete;
    CTagIndex& operator=(const CTagIndex&) = delete;

    // The tag's text, shared with the key-path record of that tag (letter case
    // counting) where there is one, else a copy.
    CStr Find(CTextSpan tag) const;

private:
    const CStr** Slot(CTextSpan tag) const;
    void Insert(const CStr& tag);

    // Open addressing over a power-of-two table at most half full; null when no table
    // could be had, and then nothing is found.
    const CStr** m_ppTags;
    UINT m_nMask;
};
