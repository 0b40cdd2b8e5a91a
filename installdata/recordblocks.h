// Storage for the records of one installation-data table: records are placed one
// after another in blocks of a few kilobytes instead of taking a heap call each.
// Every record is led by the address of its block, so a record deleted anywhere
// (the lists destroy their elements through their virtual destructors) gives its
// place back; a block goes back to the heap once the table has moved on to a new
// block and the block's last record is gone.
#pragma once
#include <windows.h>
#include <stddef.h>
#include "installdata/ptrchain.h"

class CRecordBlocks {
public:
    CRecordBlocks() : m_pCurrent(NULL) {}
    // The block being filled goes back once its records are gone.
    ~CRecordBlocks();
    CRecordBlocks(const CRecordBlocks&) = delete;
    CRecordBlocks& operator=(const CRecordBlocks&) = delete;

    // Room for a record of cb bytes; null when no block can be had.
    void* Take(size_t cb);
    // Room for one record in a block of its own, for a record made outside a table.
    static void* TakeAlone(size_t cb);
    // Gives a record's room back.
    static void Give(void* pRecord);

private:
    struct CBlock;
    static CBlock* NewBlock(size_t cbRoom);
    static void* Place(CBlock* pBlock, size_t cbSlot);
    static void Retire(CBlock* pBlock);

    CBlock* m_pCurrent;
};

// A list element whose storage comes from CRecordBlocks: `new (blocks) T` places it
// in a table's blocks, a plain `new T` in a block of its own; delete works for both.
class CBlockRecord : public CListItem {
public:
    static void* operator new(size_t cb, CRecordBlocks& blocks) noexcept { return blocks.Take(cb); }
    static void* operator new(size_t cb) noexcept { return CRecordBlocks::TakeAlone(cb); }
    static void operator delete(void* pRecord) { CRecordBlocks::Give(pRecord); }
    static void operator delete(void* pRecord, CRecordBlocks&) { CRecordBlocks::Give(pRecord); }
};
