// Looking up the tags of the key-path records by text.
#include "installdata/tagindex.h"
#include "installdata/heap.h"
#include "installdata/instdatatable.h"
#include <string.h>

namespace {

// A list of more than half this many tags gets no table at all, and Find then copies every tag.
const int kMaxTagSlots = 1 << 24;

UINT Hash(CTextSpan text)
{
    UINT nHash = 2166136261u;
    for (int i = 0; i < text.cch; ++i)
        nHash = (nHash ^ static_cast<unsigned char>(text.p[i])) * 16777619u;
    return nHash;
}

} // namespace

CTagIndex::CTagIndex(CGuardedList& paths) : m_ppTags(NULL), m_nMask(0)
{
    // The hold is taken before the count is read, so the table's size and the walk see the same
    // list.
    CListHold walk(paths);
    // Doubles up to at least twice the record count: 3 records give 2, 4, 8 slots. The table is
    // then at most half full, so Slot's probe always reaches an empty slot.
    int nSlots = 2;
    while (nSlots < 2 * paths.GetCount() && nSlots < kMaxTagSlots)
        nSlots *= 2;
    if (nSlots < 2 * paths.GetCount())
        return;
    m_ppTags = static_cast<const CStr**>(HeapAllocZeroed(sizeof(const CStr*) * static_cast<SIZE_T>(nSlots)));
    if (m_ppTags == NULL)
        return;
    m_nMask = static_cast<UINT>(nSlots - 1);
    // Insert keeps the first record's text for a tag that appears twice.
    for (CListItem* pItem = walk.Next(); pItem != NULL; pItem = walk.Next())
        Insert(static_cast<InstPathRecord*>(pItem)->m_szTag);
}

CTagIndex::~CTagIndex()
{
    HeapFreeChecked(m_ppTags);
}

CStr CTagIndex::Find(CTextSpan tag) const
{
    const CStr** ppSlot = Slot(tag);
    return ppSlot != NULL && *ppSlot != NULL ? **ppSlot : SpanText(tag);
}

// The slot that holds the tag, or the empty slot where it would go.
const CStr** CTagIndex::Slot(CTextSpan tag) const
{
    if (m_ppTags == NULL)
        return NULL;
    // Linear probing from the hashed slot; the comparison counts letter case and length.
    for (UINT n = Hash(tag) & m_nMask;; n = (n + 1) & m_nMask) {
        const CStr* pTag = m_ppTags[n];
        if (pTag == NULL || (pTag->GetLength() == tag.cch && memcmp(pTag->c_str(), tag.p, tag.cch) == 0))
            return &m_ppTags[n];
    }
}

void CTagIndex::Insert(const CStr& tag)
{
    // The slot keeps the record's own string, so the records must outlive the index.
    const CStr** ppSlot = Slot(SpanOf(tag));
    if (ppSlot != NULL && *ppSlot == NULL)
        *ppSlot = &tag;
}
