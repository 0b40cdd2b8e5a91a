// Record storage in blocks.
#include "installdata/recordblocks.h"
#include "installdata/heap.h"

namespace {
// Room for about a hundred value records of a 32-bit build.
const size_t kBlockBytes = 4096;
const size_t kAlign = 8;

size_t RoundUp(size_t cb)
{
    return (cb + kAlign - 1) & ~(kAlign - 1);
}
} // namespace

struct CRecordBlocks::CBlock {
    size_t cbSize;   // bytes of room after the header
    size_t cbUsed;
    LONG nLive;      // records placed here and not yet deleted
    BOOL fRetired;   // no further record will be placed here
    // Rounded up so that the room after the header keeps the alignment.
    char* Room() { return reinterpret_cast<char*>(this) + RoundUp(sizeof(CBlock)); }
};

namespace {

// The block address that leads each record, rounded up to the alignment.
const size_t kLeadBytes = RoundUp(sizeof(void*));

} // namespace

CRecordBlocks::~CRecordBlocks()
{
    if (m_pCurrent != NULL)
        Retire(m_pCurrent);
}

void CRecordBlocks::Retire(CBlock* pBlock)
{
    pBlock->fRetired = TRUE;
    if (pBlock->nLive == 0)
        HeapFreeChecked(pBlock);
}

CRecordBlocks::CBlock* CRecordBlocks::NewBlock(size_t cbRoom)
{
    CBlock* pBlock = static_cast<CBlock*>(HeapAllocZeroed(RoundUp(sizeof(CBlock)) + cbRoom));
    if (pBlock != NULL)
        pBlock->cbSize = cbRoom;
    return pBlock;
}

void* CRecordBlocks::Place(CBlock* pBlock, size_t cbSlot)
{
    char* pSlot = pBlock->Room() + pBlock->cbUsed;
    pBlock->cbUsed += cbSlot;
    ++pBlock->nLive;
    *reinterpret_cast<CBlock**>(pSlot) = pBlock;
    return pSlot + kLeadBytes;
}

void* CRecordBlocks::Take(size_t cb)
{
    size_t cbSlot = kLeadBytes + RoundUp(cb);
    if (m_pCurrent == NULL || m_pCurrent->cbSize - m_pCurrent->cbUsed < cbSlot) {
        CBlock* pBlock = NewBlock(cbSlot > kBlockBytes ? cbSlot : kBlockBytes);
        if (pBlock == NULL)
            return NULL;
        if (m_pCurrent != NULL)
            Retire(m_pCurrent);
        m_pCurrent = pBlock;
    }
    return Place(m_pCurrent, cbSlot);
}

void* CRecordBlocks::TakeAlone(size_t cb)
{
    size_t cbSlot = kLeadBytes + RoundUp(cb);
    CBlock* pBlock = NewBlock(cbSlot);
    if (pBlock == NULL)
        return NULL;
    void* pRecord = Place(pBlock, cbSlot);
    // Retired at once: the block goes back with its one record.
    pBlock->fRetired = TRUE;
    return pRecord;
}

void CRecordBlocks::Give(void* pRecord)
{
    if (pRecord == NULL)
        return;
    CBlock* pBlock = *reinterpret_cast<CBlock**>(static_cast<char*>(pRecord) - kLeadBytes);
    if (--pBlock->nLive == 0 && pBlock->fRetired)
        HeapFreeChecked(pBlock);
}
