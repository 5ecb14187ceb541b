// Red-black tree over caller-owned data pointers, with null children in place of a sentinel.
//
// The rebalancing is the textbook scheme (insertion fix-up over the uncle's colour, deletion by
// splicing out the node or its in-order successor, fix-up over the sibling's colour). Callers
// depend on its exact behaviour: the descent stops at the first comparison that returns 0 (an
// insertion comparison may update the existing data right then), deleting a node with two
// children moves the successor's data pointer into it and frees the successor's node, and a
// whole-tree delete notifies in post-order, right before left.
//
// The exported entry points check their arguments and then run the unchecked helpers below, so
// the library's own paths pay for no check twice and every step stays inlinable.
#include <cstddef>
#include <cstdlib>

#include "algo/rbtree_node_arena.h"
#include "pyxcfl/rbtree.h"

#if defined(__i386__)
// On i386 the four pointers fill bytes 0 to 15 and the colour bytes 16 to 19. The exported calls
// hand nodes to callers, so a moved field would break programs built against this layout.
static_assert(sizeof(RedBlackTreeNode) == 20);
static_assert(offsetof(RedBlackTreeNode, pLeft) == 0);
static_assert(offsetof(RedBlackTreeNode, pRight) == 4);
static_assert(offsetof(RedBlackTreeNode, pParent) == 8);
static_assert(offsetof(RedBlackTreeNode, pData) == 12);
static_assert(offsetof(RedBlackTreeNode, color) == 16);
#endif
static_assert(sizeof(RedBlackTreeNode::color) == 4);

namespace pyxcfl {
namespace {

using Node = RedBlackTreeNode;

inline bool IsRed(const Node* node) { return node != nullptr && node->color == RBT_COLOR_RED; }
// A missing child counts as black, which lets the fix-ups test nephews and uncles that may be
// null.
inline bool IsBlack(const Node* node) { return !IsRed(node); }

// A negative order goes left and a positive one right, with the key as the first argument of the
// comparison. A null node returns null without calling it.
inline Node* Find(Node* node, const void* key, RedBlackTreeCompareFn compare) {
  while (node != nullptr) {
    // A descent through a large tree waits on memory, not on the comparison: both children
    // are on their way while the caller's comparison runs.
    __builtin_prefetch(node->pLeft);
    // Prefetching a null child is harmless, since a prefetch does not fault.
    __builtin_prefetch(node->pRight);
    s32 order = compare(key, node->pData);
    if (order == 0) return node;
    node = order < 0 ? node->pLeft : node->pRight;
  }
  return nullptr;
}

// Hangs `replacement` where `node` hung under `parent` (or at the root when parent is null).
inline void Relink(Node** root, Node* parent, const Node* node, Node* replacement) {
  // Sets only the downward link; the callers set the replacement's parent themselves. `node` must
  // still hang under `parent`, because the comparison below finds its side.
  if (parent == nullptr) {
    *root = replacement;
  } else if (parent->pLeft == node) {
    parent->pLeft = replacement;
  } else {
    parent->pRight = replacement;
  }
}

// Needs a right child. With 10 over right child 20, whose left child is 15, 20 comes out on top,
// 10 becomes its left child and 15 the right child of 10. The order 10, 15, 20 is kept, and no
// colour changes.
inline void RotateLeft(Node** root, Node* node) {
  Node* up = node->pRight;
  node->pRight = up->pLeft;
  if (up->pLeft != nullptr) up->pLeft->pParent = node;
  up->pParent = node->pParent;
  // Has to run before node->pParent is overwritten below, as the old parent is where `up` must
  // hang.
  Relink(root, node->pParent, node, up);
  up->pLeft = node;
  node->pParent = up;
}

inline void RotateRight(Node** root, Node* node) {
  Node* up = node->pLeft;
  node->pLeft = up->pRight;
  if (up->pRight != nullptr) up->pRight->pParent = node;
  up->pParent = node->pParent;
  Relink(root, node->pParent, node, up);
  up->pRight = node;
  node->pParent = up;
}

// Expects `node` to be linked already and red. The one rule that can be broken is then a red node
// under a red parent; each recolouring moves that clash two levels up, and a rotation ends it.
inline void InsertFixup(Node** root, Node* node) {
  // A red parent without a grandparent is a red root; colouring the root black below settles it.
  Node* parent;
  Node* grand;
  while ((parent = node->pParent) != nullptr && IsRed(parent) &&
         (grand = parent->pParent) != nullptr) {
    if (parent == grand->pLeft) {
      Node* uncle = grand->pRight;
      // Red uncle: blackening parent and uncle while reddening the grandparent keeps the black
      // count of each path. Adding 40 to black 20 with red children 10 and 30 turns 10 and 30
      // black and 20 red; the loop then stops at the root, which is blackened at the end.
      if (IsRed(uncle)) {
        parent->color = RBT_COLOR_BLACK;
        uncle->color = RBT_COLOR_BLACK;
        grand->color = RBT_COLOR_RED;
        node = grand;
        continue;
      }
      // An inner grandchild is first turned into an outer one. With 30 over 10 over 20, rotating
      // at 10 gives 30 over 20 over 10; `node` is now 10, so `parent` must be read again as 20
      // before the recolouring. `grand` is still 30.
      if (node == parent->pRight) {
        node = parent;
        RotateLeft(root, node);
        parent = node->pParent;
      }
      // The black parent rises into the grandparent's place, so paths keep their black count and
      // the loop ends at its next test.
      parent->color = RBT_COLOR_BLACK;
      grand->color = RBT_COLOR_RED;
      RotateRight(root, grand);
    } else {
      Node* uncle = grand->pLeft;
      if (IsRed(uncle)) {
        parent->color = RBT_COLOR_BLACK;
        uncle->color = RBT_COLOR_BLACK;
        grand->color = RBT_COLOR_RED;
        node = grand;
        continue;
      }
      if (node == parent->pLeft) {
        node = parent;
        RotateRight(root, node);
        parent = node->pParent;
      }
      parent->color = RBT_COLOR_BLACK;
      grand->color = RBT_COLOR_RED;
      RotateLeft(root, grand);
    }
  }
  // Blackening the root adds one black to all paths alike, so they stay equal. The root can be
  // null only when the exported fix-up is called on an empty tree.
  if (*root != nullptr) (*root)->color = RBT_COLOR_BLACK;
}

// `child` carries one black too few; `parent` is passed on its own because child may be null.
inline void DeleteFixup(Node** root, Node* child, Node* parent) {
  // A red child ends the loop, because blackening it below supplies the missing black. At the root
  // the shortage affects all paths equally and simply disappears.
  while (child != *root && IsBlack(child) && parent != nullptr) {
    if (child == parent->pLeft) {
      // The other side holds at least one more black than the child's side, so in a valid tree the
      // sibling is not null. For the same reason a null child cannot be mistaken for the other
      // side in the test above.
      Node* sibling = parent->pRight;
      // A red sibling has black children. Rotating it above the parent gives the child one of them
      // as its new, black sibling, so the cases below can apply; `sibling` must be read again for
      // that.
      if (IsRed(sibling)) {
        sibling->color = RBT_COLOR_BLACK;
        parent->color = RBT_COLOR_RED;
        RotateLeft(root, parent);
        sibling = parent->pRight;
      }
      // With no red nephew, reddening the sibling makes both sides equally short, so the shortage
      // moves up to the parent. If the parent is red, as after the rotation above, the loop ends
      // and it is blackened.
      if (IsBlack(sibling->pLeft) && IsBlack(sibling->pRight)) {
        sibling->color = RBT_COLOR_RED;
        child = parent;
        parent = child->pParent;
      } else {
        // Only the near nephew is red here, so it is not null. Rotating it up makes the old
        // sibling the red far nephew that the final step needs.
        if (IsBlack(sibling->pRight)) {
          sibling->pLeft->color = RBT_COLOR_BLACK;
          sibling->color = RBT_COLOR_RED;
          RotateRight(root, sibling);
          sibling = parent->pRight;
        }
        // The sibling takes over the parent's colour, so nothing changes for the nodes above. With
        // black 20 and its red right child 30 beside a short left side under 10, 20 ends on top
        // and 10 and 30 both turn black, which restores the count.
        sibling->color = parent->color;
        parent->color = RBT_COLOR_BLACK;
        sibling->pRight->color = RBT_COLOR_BLACK;
        RotateLeft(root, parent);
        // The shortage is gone; naming the root as child is what ends the loop.
        child = *root;
      }
    } else {
      // Mirror image of the branch above, with the far nephew on the left; a change to one side
      // has to be made in both.
      Node* sibling = parent->pLeft;
      if (IsRed(sibling)) {
        sibling->color = RBT_COLOR_BLACK;
        parent->color = RBT_COLOR_RED;
        RotateRight(root, parent);
        sibling = parent->pLeft;
      }
      if (IsBlack(sibling->pRight) && IsBlack(sibling->pLeft)) {
        sibling->color = RBT_COLOR_RED;
        child = parent;
        parent = child->pParent;
      } else {
        if (IsBlack(sibling->pLeft)) {
          sibling->pRight->color = RBT_COLOR_BLACK;
          sibling->color = RBT_COLOR_RED;
          RotateLeft(root, sibling);
          sibling = parent->pLeft;
        }
        sibling->color = parent->color;
        parent->color = RBT_COLOR_BLACK;
        sibling->pLeft->color = RBT_COLOR_BLACK;
        RotateRight(root, parent);
        child = *root;
      }
    }
  }
  if (child != nullptr) child->color = RBT_COLOR_BLACK;
}

// `link` points at the pointer to be filled, the root or a child field, so an empty tree needs no
// case of its own.
s32 Insert(Node** root, void* data, const void* key, RedBlackTreeCompareFn compare) {
  Node* parent = nullptr;
  Node** link = root;
  while (*link != nullptr) {
    parent = *link;
    // As in Find: the next node is on its way while the comparison runs.
    __builtin_prefetch(parent->pLeft);
    __builtin_prefetch(parent->pRight);
    s32 order = compare(key, parent->pData);
    // Returns before a node is allocated, so `data` is not stored and stays with the caller.
    if (order == 0) return SUPT_STATUS_CREATE_FAILED;
    link = order < 0 ? &parent->pLeft : &parent->pRight;
  }
  // Allocated only after the descent, because the parent decides the arena. On failure nothing has
  // been linked and the tree is unchanged.
  Node* node = NodeAllocInTree(parent, data);
  if (node == nullptr) return SUPT_STATUS_NO_MEMORY;
  *link = node;
  InsertFixup(root, node);
  return SUPT_STATUS_SUCCESS;
}

s32 Delete(Node** root, const void* key, RedBlackTreeCompareFn compare) {
  Node* found = Find(*root, key, compare);
  if (found == nullptr) return SUPT_STATUS_NOT_FOUND;

  // The node taken out must have at most one child. For a found node with two, that is the
  // leftmost node of its right subtree, which has no left child.
  Node* spliced = found;
  if (found->pLeft != nullptr && found->pRight != nullptr) {
    spliced = found->pRight;
    while (spliced->pLeft != nullptr) spliced = spliced->pLeft;
  }
  Node* child = spliced->pLeft != nullptr ? spliced->pLeft : spliced->pRight;
  Node* parent = spliced->pParent;
  if (child != nullptr) child->pParent = parent;
  Relink(root, parent, spliced, child);
  // Deleting 20 from 20 with children 10 and 30 puts 30's data into the top node and frees the
  // node that held 30. Node pointers kept by callers may thus show other data or be gone. The
  // deleted data pointer is neither freed nor returned.
  if (spliced != found) found->pData = spliced->pData;
  // Taking out a red node changes no black count; only a black one leaves its side short.
  if (spliced->color == RBT_COLOR_BLACK) DeleteFixup(root, child, parent);
  NodeFree(spliced);
  return SUPT_STATUS_SUCCESS;
}

// The callback ends a walk by returning 0, and that node's data pointer is the result. Null means
// no match, so a match on null data does not stop the ordered walks.
struct Walker {
  const void* context;
  RedBlackTreeWalkFn walk;

  void* Visit(Node* node) const { return walk(context, node->pData) == 0 ? node->pData : nullptr; }

  // The right child is read after the visit, so the callback must not free the node it is given.
  void* InOrder(Node* node) const {
    if (node == nullptr) return nullptr;
    if (void* found = InOrder(node->pLeft)) return found;
    if (void* found = Visit(node)) return found;
    return InOrder(node->pRight);
  }

  void* ReverseOrder(Node* node) const {
    if (node == nullptr) return nullptr;
    if (void* found = ReverseOrder(node->pRight)) return found;
    if (void* found = Visit(node)) return found;
    return ReverseOrder(node->pLeft);
  }

  // The sign only chooses which side is tried first. If the callback returns -1 at 20, the whole
  // left subtree is walked before the right one, so a match is found even where the sign misleads,
  // at the cost of visiting up to all nodes.
  void* Guided(Node* node) const {
    if (node == nullptr) return nullptr;
    s32 order = walk(context, node->pData);
    if (order == 0) return node->pData;
    Node* first = order < 0 ? node->pLeft : node->pRight;
    Node* second = order < 0 ? node->pRight : node->pLeft;
    if (void* found = Guided(first)) return found;
    return Guided(second);
  }
};

void DeleteAll(Node** slot, const void* context, RedBlackTreeNotifyFn notify) {
  Node* node = *slot;
  if (node == nullptr) return;
  // The slots passed down lie inside this node, so it can be freed only after both calls have
  // returned.
  DeleteAll(&node->pRight, context, notify);
  DeleteAll(&node->pLeft, context, notify);
  if (notify != nullptr) notify(context, node->pData);
  NodeFree(node);
  *slot = nullptr;
}

}  // namespace
}  // namespace pyxcfl

extern "C" {

PYXCFL_API void RedBlackTreeAttach(RedBlackTreeNode** ppRoot) {
  if (ppRoot != nullptr) *ppRoot = nullptr;
}

// Only forgets the root and frees no node; a tree that still has nodes is emptied with
// RedBlackTreeDelete first.
PYXCFL_API void RedBlackTreeDetach(RedBlackTreeNode** ppRoot) {
  if (ppRoot != nullptr) *ppRoot = nullptr;
}

PYXCFL_API u32 RedBlackTreeIsEmpty(RedBlackTreeNode* pRoot) { return pRoot == nullptr ? 1 : 0; }

PYXCFL_API s32 RedBlackTreeDataInsert(RedBlackTreeNode** ppRoot, void* pData, const void* pKey,
                                      RedBlackTreeCompareFn pfnCompare) {
  // Null data is refused because replace and the walks return data pointers in which null means
  // nothing was found.
  if (ppRoot == nullptr || pData == nullptr || pKey == nullptr || pfnCompare == nullptr) {
    return SUPT_STATUS_INVALID_ARGUMENT;
  }
  return pyxcfl::Insert(ppRoot, pData, pKey, pfnCompare);
}

PYXCFL_API s32 RedBlackTreeDataDelete(RedBlackTreeNode** ppRoot, const void* pKey,
                                      RedBlackTreeCompareFn pfnCompare) {
  if (ppRoot == nullptr || pKey == nullptr || pfnCompare == nullptr) {
    return SUPT_STATUS_INVALID_ARGUMENT;
  }
  return pyxcfl::Delete(ppRoot, pKey, pfnCompare);
}

// Swaps the data in place without moving the node, so the new data must sort where the old did.
// The old pointer goes back to the caller; null covers both bad arguments and a missing key.
PYXCFL_API void* RedBlackTreeDataReplace(RedBlackTreeNode** ppRoot, void* pNewData,
                                         const void* pKey, RedBlackTreeCompareFn pfnCompare) {
  if (ppRoot == nullptr || pNewData == nullptr || pKey == nullptr || pfnCompare == nullptr) {
    return nullptr;
  }
  RedBlackTreeNode* node = pyxcfl::Find(*ppRoot, pKey, pfnCompare);
  if (node == nullptr) return nullptr;
  void* old = node->pData;
  node->pData = pNewData;
  return old;
}

PYXCFL_API void* RedBlackTreeDataWalk(RedBlackTreeNode* pRoot, const void* pContext,
                                      RedBlackTreeWalkFn pfnWalk, u32 walkType) {
  if (pRoot == nullptr || pContext == nullptr || pfnWalk == nullptr) return nullptr;
  const pyxcfl::Walker walker{pContext, pfnWalk};
  switch (walkType) {
    case RBT_WALK_NODE_ONLY:
      return walker.Visit(pRoot);
    case RBT_WALK_IN_ORDER:
      return walker.InOrder(pRoot);
    case RBT_WALK_REVERSE_ORDER:
      return walker.ReverseOrder(pRoot);
    // Uses the context as key and follows a single path, so here, unlike in the guided walk, the
    // callback's sign must agree with the tree's order.
    case RBT_WALK_SEARCH: {
      RedBlackTreeNode* node = pyxcfl::Find(pRoot, pContext, pfnWalk);
      return node == nullptr ? nullptr : node->pData;
    }
    case RBT_WALK_GUIDED:
      return walker.Guided(pRoot);
    default:
      return nullptr;
  }
}

// Without a callback the nodes go but the data they point to is left alone. The root ends up null,
// ready for new insertions.
PYXCFL_API void RedBlackTreeDelete(RedBlackTreeNode** ppRoot, const void* pContext,
                                   RedBlackTreeNotifyFn pfnNotify) {
  if (ppRoot != nullptr) pyxcfl::DeleteAll(ppRoot, pContext, pfnNotify);
}

PYXCFL_API RedBlackTreeNode* SMRedBlackTreeNodeAlloc(RedBlackTreeNode* pParent, void* pData) {
  return pyxcfl::NodeAllocLoose(pParent, pData);
}

PYXCFL_API void SMRedBlackTreeNodeFree(RedBlackTreeNode* pNode) { pyxcfl::NodeFree(pNode); }

PYXCFL_API RedBlackTreeNode* SMRedBlackTreeNodeFind(RedBlackTreeNode* pRoot, const void* pKey,
                                                    RedBlackTreeCompareFn pfnCompare) {
  if (pfnCompare == nullptr) return nullptr;
  return pyxcfl::Find(pRoot, pKey, pfnCompare);
}

PYXCFL_API void RedBlackTreeRotateLeft(RedBlackTreeNode** ppRoot, RedBlackTreeNode* pNode) {
  // Without the child that would rise there is nothing to rotate, and the unchecked helper would
  // dereference null.
  if (ppRoot == nullptr || pNode == nullptr || pNode->pRight == nullptr) return;
  pyxcfl::RotateLeft(ppRoot, pNode);
}

PYXCFL_API void RedBlackTreeRotateRight(RedBlackTreeNode** ppRoot, RedBlackTreeNode* pNode) {
  if (ppRoot == nullptr || pNode == nullptr || pNode->pLeft == nullptr) return;
  pyxcfl::RotateRight(ppRoot, pNode);
}

PYXCFL_API void RedBlackTreeInsertFixup(RedBlackTreeNode** ppRoot, RedBlackTreeNode* pNode) {
  if (ppRoot == nullptr || pNode == nullptr) return;
  pyxcfl::InsertFixup(ppRoot, pNode);
}

// A null child is valid, as a removed black leaf leaves none, so only the root pointer is checked.
// Call it only after unlinking a black node, since it assumes that the child's side is one black
// short.
PYXCFL_API void RedBlackTreeDeleteFixup(RedBlackTreeNode** ppRoot, RedBlackTreeNode* pChild,
                                        RedBlackTreeNode* pChildParent) {
  if (ppRoot == nullptr) return;
  pyxcfl::DeleteFixup(ppRoot, pChild, pChildParent);
}

}  // extern "C"
