/*
 * Carries the chunked row buffer: NewRecord cuts fixed-size record slots out of 256-row chunks,
 * Append takes a free node or a new deque node, copies the record and indexes the key, and Remove
 * unhooks a node from the row order and the key index and parks it, with its record, on the free
 * list. FRows gives the order and FKeys the lookup, and every change keeps both in step. Positions
 * are clamped to the sentinels 0 and Count() + 1 and move with their rows on removal.
 */
#include "dataset/IB_NodeList.h"

#include <algorithm>
#include <cstring>

namespace varnel::db {

void TIB_NodeList::Reset(std::size_t RecordSize)
{
    FRecordSize = RecordSize;
    FChunks.clear();
    FUsedInChunk = kChunkRows;
    FNodes.clear();
    FRows.clear();
    FFree.clear();
    FKeys.clear();
    FCurrent = 0;
    FBuffer = 0;
    FSequence = 0;
}

unsigned char* TIB_NodeList::NewRecord()
{
    // A fresh chunk is allocated only when the current one is full; FUsedInChunk starts at
    // kChunkRows, so the first call allocates.
    if (FUsedInChunk == kChunkRows) {
        // Not zeroed: Append copies a whole record into each slot it hands out.
        FChunks.push_back(
            std::make_unique_for_overwrite<unsigned char[]>(std::max<std::size_t>(FRecordSize, 1) * kChunkRows));
        FUsedInChunk = 0;
    }
    // The size is raised to at least one byte so even zero-size records get distinct slot
    // addresses.
    return FChunks.back().get() + std::max<std::size_t>(FRecordSize, 1) * FUsedInChunk++;
}

TIB_Node& TIB_NodeList::Append(const void* Record, std::string Key)
{
    TIB_Node* node;
    // A reused node keeps its record slot and has its flags cleared.
    if (!FFree.empty()) {
        node = FFree.back();
        FFree.pop_back();
        node->Flags = 0;
    } else {
        FNodes.emplace_back();
        node = &FNodes.back();
        node->Record = NewRecord();
    }
    // With a zero record size, nothing is copied.
    if (FRecordSize)
        std::memcpy(node->Record, Record, FRecordSize);
    node->Key = std::move(Key);
    FKeys.emplace(node->Key, node);
    FRows.push_back(node);
    return *node;
}

TIB_Node* TIB_NodeList::Node(int N) const
{
    if (N < 1 || N > Count())
        return nullptr;
    return FRows[static_cast<std::size_t>(N - 1)];
}

// Keys may repeat, so every match is checked and the one with the lowest row number wins; a match
// that is no longer in the rows gives 0 and is passed over.
TIB_Node* TIB_NodeList::FindKey(const std::string& Key) const
{
    auto range = FKeys.equal_range(Key);
    TIB_Node* best = nullptr;
    int bestRow = 0;
    for (auto it = range.first; it != range.second; ++it) {
        int row = RowNumOf(it->second);
        if (row > 0 && (!best || row < bestRow)) {
            best = it->second;
            bestRow = row;
        }
    }
    return best;
}

int TIB_NodeList::RowNumOf(const TIB_Node* Node) const
{
    auto it = std::find(FRows.begin(), FRows.end(), Node);
    return it == FRows.end() ? 0 : static_cast<int>(it - FRows.begin()) + 1;
}

void TIB_NodeList::SetKey(TIB_Node& Node, std::string Key)
{
    // Only the index entry that points at this node is erased; other nodes with the same key stay
    // indexed.
    auto range = FKeys.equal_range(Node.Key);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == &Node) {
            FKeys.erase(it);
            break;
        }
    }
    Node.Key = std::move(Key);
    FKeys.emplace(Node.Key, &Node);
}

void TIB_NodeList::Remove(int N)
{
    TIB_Node* node = Node(N);
    if (!node)
        return;
    auto range = FKeys.equal_range(node->Key);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == node) {
            FKeys.erase(it);
            break;
        }
    }
    FRows.erase(FRows.begin() + (N - 1));
    node->Key.clear();
    FFree.push_back(node);
    // Positions after the removed row move up with their rows. Example: current 5, remove 3,
    // current becomes 4; removing row 5 itself leaves current at 5, which is now the next row or
    // EOF.
    if (FCurrent > N)
        --FCurrent;
    if (FBuffer > N)
        --FBuffer;
    FCurrent = Clamp(FCurrent);
    FBuffer = Clamp(FBuffer);
}

} // namespace varnel::db
