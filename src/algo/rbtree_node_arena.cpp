// Arenas of tree nodes: a small first block inside the arena itself, then malloc'ed blocks
// that double in size up to 2 MiB, then 2 MiB blocks aligned to 2 MiB. Trees of a million
// nodes are walked at random; those big blocks ask the kernel for huge pages, which spares
// the walk most of its TLB misses (the advice is only advice: without transparent huge pages
// the blocks stay ordinary memory).
#include "algo/rbtree_node_arena.h"

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>

namespace pyxcfl {
namespace {

struct Arena;

// A node and, in front of it, the arena it belongs to (null for a loose node).
struct Slot {
  Arena* arena;
  RedBlackTreeNode node;
};

// A slot's node is the address handed out: the slot is found from it.
Slot* SlotOf(RedBlackTreeNode* node) {
  return reinterpret_cast<Slot*>(reinterpret_cast<char*>(node) - offsetof(Slot, node));
}

struct Block {
  Block* next;
};

constexpr std::size_t kInlineSlots = 8;
constexpr std::size_t kFirstBlockSlots = 64;
constexpr std::size_t kHugeBlockBytes = std::size_t{2} << 20;

struct Arena {
  Slot* freeList;  // freed slots, linked through node.pLeft
  Slot* bump;      // the unused rest of the newest block
  Slot* bumpEnd;
  Block* blocks;  // every block but the inline one
  std::size_t live;
  std::size_t nextBlockSlots;
  Slot inlineSlots[kInlineSlots];
};

// Slots start after the block's header, aligned as a slot must be.
constexpr std::size_t kBlockHeader = (sizeof(Block) + alignof(Slot) - 1) / alignof(Slot) * alignof(Slot);

Arena* ArenaCreate() {
  Arena* arena = static_cast<Arena*>(std::malloc(sizeof(Arena)));
  if (arena == nullptr) return nullptr;
  arena->freeList = nullptr;
  arena->bump = arena->inlineSlots;
  arena->bumpEnd = arena->inlineSlots + kInlineSlots;
  arena->blocks = nullptr;
  arena->live = 0;
  arena->nextBlockSlots = kFirstBlockSlots;
  return arena;
}

void ArenaDestroy(Arena* arena) {
  for (Block* block = arena->blocks; block != nullptr;) {
    Block* next = block->next;
    std::free(block);
    block = next;
  }
  std::free(arena);
}

void* AllocHugeBlock() {
  void* memory = nullptr;
  if (posix_memalign(&memory, kHugeBlockBytes, kHugeBlockBytes) != 0) return nullptr;
  madvise(memory, kHugeBlockBytes, MADV_HUGEPAGE);  // failure only costs speed
  return memory;
}

// Adds a block and makes it the bump region; false when memory is short.
bool ArenaGrow(Arena* arena) {
  std::size_t bytes = kBlockHeader + arena->nextBlockSlots * sizeof(Slot);
  bool huge = bytes >= kHugeBlockBytes;
  if (huge) bytes = kHugeBlockBytes;
  void* memory = huge ? AllocHugeBlock() : std::malloc(bytes);
  if (memory == nullptr) return false;
  Block* block = static_cast<Block*>(memory);
  block->next = arena->blocks;
  arena->blocks = block;
  arena->bump = reinterpret_cast<Slot*>(static_cast<char*>(memory) + kBlockHeader);
  arena->bumpEnd = arena->bump + (bytes - kBlockHeader) / sizeof(Slot);
  if (!huge) arena->nextBlockSlots *= 2;
  return true;
}

Slot* ArenaTake(Arena* arena) {
  Slot* slot = arena->freeList;
  if (slot != nullptr) {
    arena->freeList = reinterpret_cast<Slot*>(slot->node.pLeft);
  } else {
    if (arena->bump == arena->bumpEnd && !ArenaGrow(arena)) return nullptr;
    slot = arena->bump++;
  }
  ++arena->live;
  slot->arena = arena;
  return slot;
}

void ArenaGive(Arena* arena, Slot* slot) {
  if (--arena->live == 0) {
    ArenaDestroy(arena);
    return;
  }
  slot->node.pLeft = reinterpret_cast<RedBlackTreeNode*>(arena->freeList);
  arena->freeList = slot;
}

RedBlackTreeNode* Init(Slot* slot, RedBlackTreeNode* parent, void* data) {
  RedBlackTreeNode* node = &slot->node;
  node->pLeft = nullptr;
  node->pRight = nullptr;
  node->pParent = parent;
  node->pData = data;
  node->color = RBT_COLOR_RED;
  return node;
}

}  // namespace

RedBlackTreeNode* NodeAllocLoose(RedBlackTreeNode* parent, void* data) {
  Slot* slot = static_cast<Slot*>(std::malloc(sizeof(Slot)));
  if (slot == nullptr) return nullptr;
  slot->arena = nullptr;
  return Init(slot, parent, data);
}

RedBlackTreeNode* NodeAllocInTree(RedBlackTreeNode* parent, void* data) {
  Arena* arena;
  if (parent == nullptr) {
    arena = ArenaCreate();
    if (arena == nullptr) return nullptr;
  } else {
    arena = SlotOf(parent)->arena;
    if (arena == nullptr) return NodeAllocLoose(parent, data);
  }
  Slot* slot = ArenaTake(arena);
  if (slot == nullptr) return nullptr;  // a new arena always has its inline slots
  return Init(slot, parent, data);
}

void NodeFree(RedBlackTreeNode* node) {
  if (node == nullptr) return;
  Slot* slot = SlotOf(node);
  if (slot->arena == nullptr) {
    std::free(slot);
  } else {
    ArenaGive(slot->arena, slot);
  }
}

}  // namespace pyxcfl
