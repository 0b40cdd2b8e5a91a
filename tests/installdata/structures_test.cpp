// The pieces the parser rests on: heap helpers, the node chain, the owning list and its locks.
#include "installdata/heap.h"
#include "installdata/instdatatable.h"
#include "installdata/ptrchain.h"
#include "installdata/recordblocks.h"
#include "installdata/syncobj.h"
#include <gtest/gtest.h>
#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Counts CountedItem destructions across the whole file, so each test that checks it resets it to
// zero first.
int g_nDestroyed = 0;

// A list element that reports its own deletion through g_nDestroyed and carries a number in m_n,
// so tests can tell both whether a list deleted it and where it stood.
class CountedItem : public CListItem {
public:
    explicit CountedItem(int n) : m_n(n) {}
    ~CountedItem() override { ++g_nDestroyed; }
    int m_n;
};

// GetNext returns the element at pos and moves pos on, so the loop ends once pos runs off the tail
// as NULL; the elements come back as integers so a vector comparison checks their order.
std::vector<INT_PTR> Elements(const CPtrChain& chain)
{
    std::vector<INT_PTR> elements;
    for (CHAINPOS pos = chain.GetHeadPosition(); pos != NULL;)
        elements.push_back(reinterpret_cast<INT_PTR>(chain.GetNext(pos)));
    return elements;
}

// Turns a small integer into a pointer value the chain can store; the chain never dereferences it,
// so no memory is needed behind it.
void* Element(INT_PTR n)
{
    return reinterpret_cast<void*>(n);
}

// Whether another thread acquires the object at once.
bool OtherThreadAcquires(CSyncObj& object)
{
    // The lock is tried from a fresh thread because the calling thread may already hold the
    // object, and joining before returning makes the flag safe to read and leaves the object
    // released again.
    bool fAcquired = false;
    std::thread other([&] {
        fAcquired = object.Lock(0) != FALSE;
        if (fAcquired)
            object.Unlock();
    });
    other.join();
    return fAcquired;
}

// The heap block a record was placed in: its address leads the record, padded to 8 bytes.
void* BlockOf(const void* pRecord)
{
    // Reads the pointer stored just ahead of the record: a record at address 0x1008 reads its
    // block from 0x1000; this relies on every record, made in a table or alone, carrying that
    // header.
    return *reinterpret_cast<void* const*>(static_cast<const char*>(pRecord) - 8);
}

bool IsHeapBlock(void* pBlock)
{
    // Used to tell whether a block is still allocated from the process heap, or has gone back to
    // it.
    return HeapValidate(GetProcessHeap(), 0, pBlock) != FALSE;
}

} // namespace

TEST(HeapHelpers, ZeroedBlocksAndWideCopies)
{
    // A zero-byte request gives no block at all rather than an empty one.
    EXPECT_EQ(nullptr, HeapAllocZeroed(0));
    BYTE* pBlock = static_cast<BYTE*>(HeapAllocZeroed(100));
    ASSERT_NE(nullptr, pBlock);
    // The heap may hand out more than the 100 bytes asked for, so every byte it reports is checked
    // for zero, not only the requested ones.
    SIZE_T cb = HeapSize(GetProcessHeap(), 0, pBlock);
    ASSERT_GE(cb, 100u);
    for (SIZE_T i = 0; i < cb; ++i)
        ASSERT_EQ(0, pBlock[i]) << i;
    HeapFreeChecked(pBlock);
    // Freeing NULL must be accepted and do nothing.
    HeapFreeChecked(NULL);

    EXPECT_EQ(nullptr, AnsiToWideAlloc(NULL));
    // An empty string converts to no allocation, just as NULL does.
    EXPECT_EQ(nullptr, AnsiToWideAlloc(""));
    WCHAR* pszWide = AnsiToWideAlloc("Drucker \xE9");  // e acute in code page 1252
    ASSERT_NE(nullptr, pszWide);
    EXPECT_STREQ(L"Drucker \x00E9", pszWide);
    HeapFreeChecked(pszWide);
}

TEST(PtrChain, KeepsOrderAndRemovesAnywhere)
{
    // The constructor argument is the number of nodes per block, as the block test below confirms.
    CPtrChain chain(10);
    EXPECT_TRUE(chain.IsEmpty());
    std::vector<CHAINPOS> positions;
    for (INT_PTR n = 1; n <= 5; ++n)
        positions.push_back(chain.AddTail(Element(n)));
    EXPECT_EQ(5, chain.GetCount());
    EXPECT_EQ(positions.front(), chain.GetHeadPosition());
    EXPECT_EQ(positions.back(), chain.GetTailPosition());
    EXPECT_EQ(Element(3), chain.GetAt(positions[2]));

    // Middle, head and tail are removed in turn so each kind of unlink runs, leaving 2 and 4.
    chain.RemoveAt(positions[2]);
    chain.RemoveAt(positions[0]);
    chain.RemoveAt(positions[4]);
    EXPECT_EQ(std::vector<INT_PTR>({2, 4}), Elements(chain));
    EXPECT_EQ(positions[1], chain.GetHeadPosition());
    EXPECT_EQ(positions[3], chain.GetTailPosition());
    // A freed node is the next one handed out.
    EXPECT_EQ(positions[4], chain.AddTail(Element(6)));
    EXPECT_EQ(std::vector<INT_PTR>({2, 4, 6}), Elements(chain));

    chain.RemoveAll();
    EXPECT_TRUE(chain.IsEmpty());
    EXPECT_EQ(nullptr, chain.GetHeadPosition());
    EXPECT_EQ(nullptr, chain.GetTailPosition());
}

TEST(PtrChain, PositionsNotInTheListAreRefused)
{
    CPtrChain chain(10);
    CPtrChain other(10);
    CHAINPOS posOwn = chain.AddTail(Element(1));
    CHAINPOS posForeign = other.AddTail(Element(2));
    // A node built on the stack with null links stands for a position this chain never handed out.
    CChainNode stray = {NULL, NULL, Element(3)};

    // For each bad position GetNext must return NULL and leave pos unchanged, GetAt must return
    // NULL, and RemoveAt must do nothing.
    for (CHAINPOS posBad : {posForeign, static_cast<CHAINPOS>(&stray)}) {
        CHAINPOS pos = posBad;
        EXPECT_EQ(nullptr, chain.GetNext(pos));
        EXPECT_EQ(posBad, pos);
        EXPECT_EQ(nullptr, chain.GetAt(posBad));
        chain.RemoveAt(posBad);
    }
    chain.RemoveAt(NULL);
    EXPECT_EQ(1, chain.GetCount());
    EXPECT_EQ(Element(1), chain.GetAt(posOwn));
    // The refused removal must not have touched the chain that does own the node.
    EXPECT_EQ(Element(2), other.GetAt(posForeign));
}

TEST(PtrChain, NodesComeInBlocksThatGoBackWhenTheListEmpties)
{
    CPtrChain chain(10);
    std::vector<CHAINPOS> positions;
    // Eleven adds into blocks of ten force a second block for the last node.
    for (INT_PTR n = 0; n < 11; ++n)
        positions.push_back(chain.AddTail(Element(n)));
    // One block: a link to the next block, then ten nodes handed out in order.
    BYTE* pBlock = reinterpret_cast<BYTE*>(positions[0]) - sizeof(void*);
    // Each block is one link pointer plus ten nodes; with three 8-byte fields per node that is 8 +
    // 240 = 248 bytes.
    EXPECT_EQ(sizeof(void*) + 10 * sizeof(CChainNode), HeapSize(GetProcessHeap(), 0, pBlock));
    // Adjacent positions show a fresh block's nodes are handed out in address order.
    for (int i = 1; i < 10; ++i)
        EXPECT_EQ(positions[0] + i, positions[i]) << i;
    BYTE* pSecond = reinterpret_cast<BYTE*>(positions[10]) - sizeof(void*);
    EXPECT_EQ(sizeof(void*) + 10 * sizeof(CChainNode), HeapSize(GetProcessHeap(), 0, pSecond));

    // Removed so that the node freed last is not the first of its block.
    std::swap(positions[5], positions[10]);
    for (CHAINPOS pos : positions)
        chain.RemoveAt(pos);
    EXPECT_TRUE(chain.IsEmpty());
    EXPECT_EQ(nullptr, chain.GetHeadPosition());
    // With the list empty, both blocks have gone back to the heap.
    EXPECT_FALSE(HeapValidate(GetProcessHeap(), 0, pBlock));
    EXPECT_FALSE(HeapValidate(GetProcessHeap(), 0, pSecond));
    // Adding again takes a fresh block, not a node of the old ones.
    CHAINPOS posFresh = chain.AddTail(Element(1));
    BYTE* pFresh = reinterpret_cast<BYTE*>(posFresh) - sizeof(void*);
    EXPECT_TRUE(HeapValidate(GetProcessHeap(), 0, pFresh));
    EXPECT_EQ(Element(1), chain.GetAt(posFresh));
}

TEST(GuardedList, RemoveAllDestroysTheElementsButTheListDoesNot)
{
    g_nDestroyed = 0;
    // Made outside the list's scope so that it outlives the list.
    CountedItem* pKept = new CountedItem(99);
    {
        CGuardedList list;
        for (int n = 0; n < 25; ++n)
            ASSERT_NE(nullptr, list.AddTail(new CountedItem(n)));
        CHAINPOS pos = list.GetHeadPosition();
        list.GetNext(pos);
        EXPECT_EQ(1, static_cast<CountedItem*>(list.GetAt(pos))->m_n);
        // RemoveAll deletes each element as well as unlinking it, hence 25 destructions.
        list.RemoveAll();
        EXPECT_EQ(25, g_nDestroyed);
        EXPECT_TRUE(list.IsEmpty());
        ASSERT_NE(nullptr, list.AddTail(pKept));
    }
    // The list's own end leaves its elements to their owner.
    EXPECT_EQ(25, g_nDestroyed);
    EXPECT_EQ(99, pKept->m_n);
    delete pKept;
}

TEST(GuardedList, HoldFillsAndWalksInListOrder)
{
    g_nDestroyed = 0;
    CGuardedList list;
    {
        // The hold keeps the list locked for its lifetime, as the threaded test below shows, and
        // offers its own add, tail and walk calls.
        CListHold fill(list);
        EXPECT_EQ(nullptr, fill.GetTail());
        for (int n = 0; n < 23; ++n)
            ASSERT_NE(nullptr, fill.AddTail(new CountedItem(n)));
        // A NULL element is accepted and still gets a position.
        ASSERT_NE(nullptr, fill.AddTail(NULL));
        EXPECT_EQ(nullptr, fill.GetTail());
        // RemoveTail unlinks without deleting, which is why the item taken next is deleted by
        // hand.
        fill.RemoveTail();
        EXPECT_EQ(22, static_cast<CountedItem*>(fill.GetTail())->m_n);
        CountedItem* pLast = static_cast<CountedItem*>(fill.GetTail());
        fill.RemoveTail();
        delete pLast;
        ASSERT_NE(nullptr, fill.AddTail(NULL));
        ASSERT_NE(nullptr, fill.AddTail(new CountedItem(50)));
    }
    // Items 0 to 21, the NULL element and item 50 make 24 nodes.
    EXPECT_EQ(24, list.GetCount());
    std::vector<int> walked;
    {
        CListHold walk(list);
        // Next passes over the NULL element and returns NULL at the end, and keeps returning NULL
        // afterwards.
        for (CListItem* pItem = walk.Next(); pItem != NULL; pItem = walk.Next())
            walked.push_back(static_cast<CountedItem*>(pItem)->m_n);
        EXPECT_EQ(nullptr, walk.Next());
    }
    std::vector<int> expected;
    for (int n = 0; n < 22; ++n)
        expected.push_back(n);
    expected.push_back(50);
    // The null element is passed over.
    EXPECT_EQ(expected, walked);
    // The list's own steps agree with the walk, null element included.
    CHAINPOS pos = list.GetHeadPosition();
    for (int n = 0; n < 22; ++n)
        EXPECT_EQ(n, static_cast<CountedItem*>(list.GetNext(pos))->m_n);
    // The NULL element's node yields NULL from GetNext, yet pos still moves on to item 50.
    EXPECT_EQ(nullptr, list.GetNext(pos));
    EXPECT_EQ(50, static_cast<CountedItem*>(list.GetAt(pos))->m_n);

    list.RemoveAll();
    // One destruction from deleting item 22 by hand, then 23 from RemoveAll: items 0 to 21 and 50,
    // the NULL node deleting nothing.
    EXPECT_EQ(24, g_nDestroyed);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(nullptr, list.GetHeadPosition());
}

TEST(GuardedList, HoldKeepsOtherThreadsOutUntilItEnds)
{
    CGuardedList list;
    std::atomic<bool> fAdded(false);
    std::thread other;
    {
        CListHold fill(list);
        fill.AddTail(new CountedItem(1));
        other = std::thread([&] {
            // A plain AddTail takes the same lock the hold owns, so this thread blocks until the
            // hold ends.
            list.AddTail(new CountedItem(2));
            fAdded = true;
        });
        // However the threads are scheduled, the other one cannot be done while the hold lives.
        Sleep(50);
        EXPECT_FALSE(fAdded);
        fill.AddTail(new CountedItem(3));
    }
    other.join();
    EXPECT_TRUE(fAdded);
    std::vector<int> walked;
    {
        CListHold walk(list);
        for (CListItem* pItem = walk.Next(); pItem != NULL; pItem = walk.Next())
            walked.push_back(static_cast<CountedItem*>(pItem)->m_n);
    }
    // Item 2 lands after item 3, so the other thread's add waited for the whole hold.
    EXPECT_EQ(std::vector<int>({1, 3, 2}), walked);
    list.RemoveAll();
}

TEST(GuardedList, RemoveAllTakesEveryNodeIncludingNullElements)
{
    g_nDestroyed = 0;
    CGuardedList list;
    list.AddTail(new CountedItem(1));
    list.AddTail(NULL);
    list.AddTail(new CountedItem(2));
    list.RemoveAll();
    // Only the two real items are deleted, yet all three nodes are unlinked.
    EXPECT_EQ(2, g_nDestroyed);
    EXPECT_EQ(0, list.GetCount());
    EXPECT_EQ(nullptr, list.GetHeadPosition());
    EXPECT_EQ(nullptr, list.GetTailPosition());
}

TEST(SyncObjects, MutexAndScopedLock)
{
    CMutexObj mutex;
    EXPECT_TRUE(OtherThreadAcquires(mutex));
    {
        // TRUE takes the lock at construction, and the lock's end releases it.
        CSyncLock lock(&mutex, TRUE);
        EXPECT_TRUE(lock.IsLocked());
        EXPECT_FALSE(OtherThreadAcquires(mutex));
        EXPECT_TRUE(lock.Lock(0));  // held already
    }
    EXPECT_TRUE(OtherThreadAcquires(mutex));
    {
        // FALSE constructs without locking; the lock is then taken only by the explicit Lock call.
        CSyncLock lock(&mutex, FALSE);
        EXPECT_FALSE(lock.IsLocked());
        EXPECT_TRUE(OtherThreadAcquires(mutex));
        EXPECT_TRUE(lock.Lock(1000));
        EXPECT_FALSE(OtherThreadAcquires(mutex));
    }
    EXPECT_TRUE(OtherThreadAcquires(mutex));

    // With no object there is nothing to lock: IsLocked stays false and Lock fails.
    CSyncLock none(NULL, TRUE);
    EXPECT_FALSE(none.IsLocked());
    EXPECT_FALSE(none.Lock(0));
    // The counted release has nothing to count: it answers true and reports nothing.
    LONG nPrevious = 7;
    EXPECT_TRUE(mutex.Unlock(1, &nPrevious));
    EXPECT_EQ(7, nPrevious);
    EXPECT_TRUE(OtherThreadAcquires(mutex));
}

TEST(RecordBlocks, RecordsShareBlocksThatGoBackWithTheirLastRecord)
{
    std::vector<InstValueRecord*> records;
    records.reserve(400);
    void* pFirstBlock = NULL;
    {
        CRecordBlocks blocks;
        for (int i = 0; i < 400; ++i) {
            // The placement form allocates the record from the table's blocks instead of one heap
            // block per record.
            InstValueRecord* pRecord = new (blocks) InstValueRecord;
            ASSERT_NE(nullptr, pRecord);
            pRecord->m_szValueName = std::to_string(i).c_str();
            records.push_back(pRecord);
        }
        std::set<void*> used;
        for (InstValueRecord* pRecord : records)
            used.insert(BlockOf(pRecord));
        // 400 records span more than one block but fewer than twenty, so each block holds many
        // records.
        EXPECT_GT(used.size(), 1u);
        EXPECT_LT(used.size(), 20u);
        // A block the table has moved on from goes back with its last record.
        pFirstBlock = BlockOf(records.front());
        std::vector<InstValueRecord*> rest;
        for (InstValueRecord* pRecord : records) {
            // Deleting every record of the first block must hand that block back once its last
            // record goes.
            if (BlockOf(pRecord) == pFirstBlock)
                delete pRecord;
            else
                rest.push_back(pRecord);
        }
        EXPECT_FALSE(IsHeapBlock(pFirstBlock));
        records.swap(rest);
    }
    // The block being filled outlives the table while records remain in it.
    void* pLastBlock = BlockOf(records.back());
    ASSERT_TRUE(IsHeapBlock(pLastBlock));
    for (InstValueRecord* pRecord : records) {
        // The type is never set here, so REG_DWORD comes from the record's own construction.
        EXPECT_EQ(REG_DWORD, pRecord->m_nType);
        EXPECT_FALSE(pRecord->m_szValueName.IsEmpty());
        delete pRecord;
    }
    // Deleting the last remaining record returns the block the table was filling.
    EXPECT_FALSE(IsHeapBlock(pLastBlock));

    // A record made outside a table has a block of its own.
    InstPathRecord* pAlone = new InstPathRecord;
    ASSERT_NE(nullptr, pAlone);
    pAlone->m_szTag = "P1";
    void* pAloneBlock = BlockOf(pAlone);
    EXPECT_TRUE(IsHeapBlock(pAloneBlock));
    delete pAlone;
    EXPECT_FALSE(IsHeapBlock(pAloneBlock));
}
