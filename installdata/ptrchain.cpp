// The block-allocated pointer chain and the guarded, owning list built on it.
#include "installdata/ptrchain.h"
#include "installdata/heap.h"
#include "installdata/syncobj.h"
#include <new>

namespace {
// Nodes per block for the chain of every guarded list.
const int kListBlockSize = 10;
}

// A block size below one becomes one, so each block holds at least one node.
CPtrChain::CPtrChain(int nBlockSize)
    : m_pHead(NULL), m_pTail(NULL), m_nCount(0), m_pFreeNodes(NULL), m_pBlocks(NULL),
      m_nBlockSize(nBlockSize > 0 ? nBlockSize : 1)
{
}

CPtrChain::~CPtrChain()
{
    RemoveAll();
}

void CPtrChain::RemoveAll()
{
    // Every node lives inside a block, so freeing the blocks frees all nodes, free or in use.
    // Elements are not deleted here.
    while (m_pBlocks != NULL) {
        CChainBlock* pNext = m_pBlocks->pNext;
        HeapFreeChecked(m_pBlocks);
        m_pBlocks = pNext;
    }
    m_pHead = m_pTail = m_pFreeNodes = NULL;
    m_nCount = 0;
}

CChainNode* CPtrChain::NewNode()
{
    if (m_pFreeNodes == NULL) {
        // One zeroed allocation holds the block header followed by m_nBlockSize nodes.
        SIZE_T cb = sizeof(CChainBlock) + static_cast<SIZE_T>(m_nBlockSize) * sizeof(CChainNode);
        CChainBlock* pBlock = static_cast<CChainBlock*>(HeapAllocZeroed(cb));
        if (pBlock == NULL)
            return NULL;
        pBlock->pNext = m_pBlocks;
        m_pBlocks = pBlock;
        // Chained from the last node back, so the block's first node is handed out first.
        CChainNode* pNodes = reinterpret_cast<CChainNode*>(pBlock + 1);
        for (int i = m_nBlockSize - 1; i >= 0; --i) {
            pNodes[i].pNext = m_pFreeNodes;
            m_pFreeNodes = &pNodes[i];
        }
    }
    // Nodes come from the free chain, which RemoveAt also refills.
    CChainNode* pNode = m_pFreeNodes;
    m_pFreeNodes = pNode->pNext;
    return pNode;
}

CHAINPOS CPtrChain::AddTail(void* pElement)
{
    CChainNode* pNode = NewNode();
    if (pNode == NULL)
        return NULL;
    pNode->pPrev = m_pTail;
    pNode->pNext = NULL;
    pNode->pElement = pElement;
    if (m_pTail != NULL)
        m_pTail->pNext = pNode;
    else
        m_pHead = pNode;
    m_pTail = pNode;
    ++m_nCount;
    return pNode;
}

CChainNode* CPtrChain::FindNode(CHAINPOS pos) const
{
    // The ends are known without a walk.
    if (pos != NULL && (pos == m_pHead || pos == m_pTail))
        return pos;
    CChainNode* pNode = m_pHead;
    // The walk is bounded by the count. A position not in this chain gives null, so GetNext, GetAt
    // and RemoveAt then do nothing with it.
    for (int i = 0; i < m_nCount && pNode != NULL; ++i, pNode = pNode->pNext) {
        if (pNode == pos)
            return pNode;
    }
    return NULL;
}

void* CPtrChain::GetNext(CHAINPOS& pos) const
{
    CChainNode* pNode = FindNode(pos);
    if (pNode == NULL)
        return NULL;
    // After the tail, pos becomes null, which ends a walk.
    pos = pNode->pNext;
    return pNode->pElement;
}

void* CPtrChain::GetAt(CHAINPOS pos) const
{
    CChainNode* pNode = FindNode(pos);
    return pNode != NULL ? pNode->pElement : NULL;
}

void CPtrChain::RemoveAt(CHAINPOS pos)
{
    // Unlinking a node that is not ours would corrupt both lists.
    CChainNode* pNode = FindNode(pos);
    if (pNode == NULL)
        return;
    if (pNode->pPrev != NULL)
        pNode->pPrev->pNext = pNode->pNext;
    else
        m_pHead = pNode->pNext;
    if (pNode->pNext != NULL)
        pNode->pNext->pPrev = pNode->pPrev;
    else
        m_pTail = pNode->pPrev;
    // The unlinked node goes back to the free chain for reuse.
    pNode->pPrev = NULL;
    pNode->pElement = NULL;
    pNode->pNext = m_pFreeNodes;
    m_pFreeNodes = pNode;
    // Removing the last node frees all blocks, so an emptied chain holds no memory.
    if (--m_nCount == 0)
        RemoveAll();
}

CGuardedList::CGuardedList() : m_chain(kListBlockSize), m_pMutex(new (std::nothrow) CMutexObj)
{
}

CGuardedList::~CGuardedList()
{
    delete m_pMutex;
}

CHAINPOS CGuardedList::AddTail(CListItem* pItem)
{
    // The lock is held only for this single call.
    CSyncLock lock(m_pMutex, TRUE);
    return m_chain.AddTail(pItem);
}

CListItem* CGuardedList::GetNext(CHAINPOS& pos)
{
    CSyncLock lock(m_pMutex, TRUE);
    return static_cast<CListItem*>(m_chain.GetNext(pos));
}

CListItem* CGuardedList::GetAt(CHAINPOS pos)
{
    CSyncLock lock(m_pMutex, TRUE);
    return static_cast<CListItem*>(m_chain.GetAt(pos));
}

void CGuardedList::RemoveAll()
{
    // Emptying an empty list is a step of every table rebuild: it costs no lock.
    if (m_chain.IsEmpty())
        return;
    CSyncLock lock(m_pMutex, TRUE);
    while (!m_chain.IsEmpty()) {
        CHAINPOS pos = m_chain.GetHeadPosition();
        // The item is read before RemoveAt, which clears the node's element. The list owns its
        // items and deletes each one.
        CListItem* pItem = static_cast<CListItem*>(pos->pElement);
        m_chain.RemoveAt(pos);
        delete pItem;
    }
}

// The lock is taken here and held for the hold's whole life, so a walk or a run of fill steps
// happens under one lock.
CListHold::CListHold(CGuardedList& list)
    : m_list(list), m_lock(list.m_pMutex, TRUE), m_fWalking(FALSE), m_pos(NULL)
{
}

CListItem* CListHold::Next()
{
    // The first Next starts at the head; later calls go on from the saved position.
    if (!m_fWalking) {
        m_fWalking = TRUE;
        m_pos = m_list.m_chain.GetHeadPosition();
    }
    while (m_pos != NULL) {
        void* pElement = m_pos->pElement;
        m_pos = m_pos->pNext;
        // Nodes with a null element are passed over.
        if (pElement != NULL)
            return static_cast<CListItem*>(pElement);
    }
    return NULL;
}

CListItem* CListHold::GetTail() const
{
    CHAINPOS pos = m_list.m_chain.GetTailPosition();
    // An empty list gives null.
    return pos != NULL ? static_cast<CListItem*>(pos->pElement) : NULL;
}

void CListHold::RemoveTail()
{
    CHAINPOS pos = m_list.m_chain.GetTailPosition();
    // The walk never steps onto a node that went back to the free chain.
    if (m_pos == pos)
        m_pos = NULL;
    // On an empty list pos is null and RemoveAt does nothing.
    m_list.m_chain.RemoveAt(pos);
}
