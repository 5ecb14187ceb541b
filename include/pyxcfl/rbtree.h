/*
 * Red-black tree over caller-owned data pointers.
 *
 * The caller holds a tree as one root pointer (null when empty). The tree never looks inside
 * the data: every search, insertion, deletion and walk is steered by a callback passed with the
 * call. The tree takes no lock; callers serialise all calls on one tree themselves.
 *
 * Order: all data in a node's left subtree compare below it, all data in its right subtree
 * compare at or above it, by the comparison the tree was built with. Absent children are null
 * and count as black; there is no sentinel node.
 *
 * Compiles as C99 and as C++.
 */
#ifndef PYXCFL_RBTREE_H
#define PYXCFL_RBTREE_H

#include "pyxcfl/types.h"

PYXCFL_BEGIN_DECLS

/* Values of RedBlackTreeNode.color. */
#define RBT_COLOR_BLACK 0u
#define RBT_COLOR_RED 1u

/* A tree node: made only by SMRedBlackTreeNodeAlloc, freed only by SMRedBlackTreeNodeFree. */
typedef struct RedBlackTreeNode {
  struct RedBlackTreeNode *pLeft;   /* left child, null if none */
  struct RedBlackTreeNode *pRight;  /* right child, null if none */
  struct RedBlackTreeNode *pParent; /* parent, null at the root */
  void *pData;                      /* never null in a tree built by RedBlackTreeDataInsert */
  u32 color;                        /* RBT_COLOR_RED or RBT_COLOR_BLACK */
} RedBlackTreeNode;

/* Negative: pKey sorts before pData (go left); positive: after it (go right); 0: equal.
 * An insertion comparison may update pData when it returns 0. */
typedef s32 (*RedBlackTreeCompareFn)(const void *pKey, void *pData);

/* 0: this node is the one sought; anything else: go on. Walk types RBT_WALK_SEARCH and
 * RBT_WALK_GUIDED also steer by the sign, as a RedBlackTreeCompareFn does. */
typedef s32 (*RedBlackTreeWalkFn)(const void *pContext, void *pData);

/* Called once per node while a whole tree is deleted; typically frees pData. */
typedef void (*RedBlackTreeNotifyFn)(const void *pContext, void *pData);

/* Walk types of RedBlackTreeDataWalk. */
#define RBT_WALK_NODE_ONLY 0u     /* only the node given */
#define RBT_WALK_IN_ORDER 1u      /* left subtree, node, right subtree (ascending) */
#define RBT_WALK_REVERSE_ORDER 2u /* right subtree, node, left subtree (descending) */
#define RBT_WALK_SEARCH 3u        /* binary search by the callback's sign */
#define RBT_WALK_GUIDED 4u        /* every node, the side the sign points to first */

/* Makes the tree empty (*ppRoot = null) without freeing anything. A null ppRoot is ignored. */
PYXCFL_API void RedBlackTreeAttach(RedBlackTreeNode **ppRoot);

/* Drops the root (*ppRoot = null). Frees nothing: delete the nodes with RedBlackTreeDelete
 * first. A null ppRoot is ignored. */
PYXCFL_API void RedBlackTreeDetach(RedBlackTreeNode **ppRoot);

/* 1 when pRoot is null, else 0. */
PYXCFL_API u32 RedBlackTreeIsEmpty(RedBlackTreeNode *pRoot);

/*
 * Inserts pData, descending by pfnCompare(pKey, data) from the root.
 * Returns SUPT_STATUS_SUCCESS; SUPT_STATUS_INVALID_ARGUMENT (271) when ppRoot, pData, pKey or
 * pfnCompare is null; SUPT_STATUS_CREATE_FAILED (258) as soon as a comparison returns 0 (nothing
 * is inserted; the comparison may have updated the existing data); SUPT_STATUS_NO_MEMORY (272)
 * with the tree unchanged.
 * Requires *ppRoot to be a valid tree built with the same ordering.
 */
PYXCFL_API s32 RedBlackTreeDataInsert(RedBlackTreeNode **ppRoot, void *pData, const void *pKey,
                                      RedBlackTreeCompareFn pfnCompare);

/*
 * Removes the entry equal to pKey. The tree never frees or returns the removed data: a caller
 * that owns it fetches it first (RBT_WALK_SEARCH) and frees it after.
 * Returns SUPT_STATUS_SUCCESS; SUPT_STATUS_INVALID_ARGUMENT (271) when ppRoot, pKey or
 * pfnCompare is null; SUPT_STATUS_NOT_FOUND (256) when no entry compares equal.
 * Requires *ppRoot to be a valid tree built with the same ordering.
 */
PYXCFL_API s32 RedBlackTreeDataDelete(RedBlackTreeNode **ppRoot, const void *pKey,
                                      RedBlackTreeCompareFn pfnCompare);

/*
 * Stores pNewData in the node equal to pKey and returns the data it held. pNewData must
 * compare equal to the old data; nothing is re-sorted. Returns null and changes nothing when
 * any argument is null or no node compares equal.
 * Requires *ppRoot to be a valid tree built with the same ordering.
 */
PYXCFL_API void *RedBlackTreeDataReplace(RedBlackTreeNode **ppRoot, void *pNewData,
                                         const void *pKey, RedBlackTreeCompareFn pfnCompare);

/*
 * Walks the tree from pRoot in the order walkType (RBT_WALK_*) names, calling
 * pfnWalk(pContext, data); the first node whose callback returns 0 ends the walk and its data
 * is the result. Null when nothing matched, and without calling the callback when pRoot,
 * pContext or pfnWalk is null or walkType is above RBT_WALK_GUIDED.
 * Requires pRoot to be a valid tree (the walk recurses as deep as the tree is high).
 */
PYXCFL_API void *RedBlackTreeDataWalk(RedBlackTreeNode *pRoot, const void *pContext,
                                      RedBlackTreeWalkFn pfnWalk, u32 walkType);

/*
 * Deletes every node of the tree in *ppRoot in post-order, right subtree before left, calling
 * pfnNotify(pContext, data) for each node after its children when pfnNotify is not null;
 * *ppRoot is null afterwards. A null ppRoot or an empty tree does nothing.
 * Requires *ppRoot to be a valid tree (the deletion recurses as deep as the tree is high).
 */
PYXCFL_API void RedBlackTreeDelete(RedBlackTreeNode **ppRoot, const void *pContext,
                                   RedBlackTreeNotifyFn pfnNotify);

/* Building blocks. */

/* A red node with null children, the parent pParent and the data pData; null when memory is
 * short. Either argument may be null. */
PYXCFL_API RedBlackTreeNode *SMRedBlackTreeNodeAlloc(RedBlackTreeNode *pParent, void *pData);

/* Frees a node made by SMRedBlackTreeNodeAlloc (not its data); null is ignored. */
PYXCFL_API void SMRedBlackTreeNodeFree(RedBlackTreeNode *pNode);

/* The first node on the search path from pRoot whose pfnCompare(pKey, data) returns 0, or null.
 * pKey is handed to the callback as it is. Null when pRoot or pfnCompare is null.
 * Requires pRoot to be a valid tree. */
PYXCFL_API RedBlackTreeNode *SMRedBlackTreeNodeFind(RedBlackTreeNode *pRoot, const void *pKey,
                                                    RedBlackTreeCompareFn pfnCompare);

/* Rotates pNode's right child up into pNode's place (updating *ppRoot when pNode is the root).
 * Ignored when ppRoot or pNode is null or pNode has no right child. Requires pNode to be a node
 * of the tree in *ppRoot, with consistent parent links. */
PYXCFL_API void RedBlackTreeRotateLeft(RedBlackTreeNode **ppRoot, RedBlackTreeNode *pNode);

/* Rotates pNode's left child up into pNode's place; the mirror of RedBlackTreeRotateLeft.
 * Ignored when ppRoot or pNode is null or pNode has no left child. Same requirements. */
PYXCFL_API void RedBlackTreeRotateRight(RedBlackTreeNode **ppRoot, RedBlackTreeNode *pNode);

/* Restores the red-black invariants after the red node pNode was linked in as a leaf, and
 * colours the root black. Ignored when ppRoot or pNode is null. Requires pNode to be in the tree
 * in *ppRoot and the tree to be valid apart from pNode's colour. */
PYXCFL_API void RedBlackTreeInsertFixup(RedBlackTreeNode **ppRoot, RedBlackTreeNode *pNode);

/* Restores the red-black invariants after a black node was spliced out: pChild is the node that
 * took its place (possibly null) and pChildParent that place's parent (null at the root).
 * Ignored when ppRoot is null. Requires the tree to be valid apart from the one missing black
 * on pChild's path. */
PYXCFL_API void RedBlackTreeDeleteFixup(RedBlackTreeNode **ppRoot, RedBlackTreeNode *pChild,
                                        RedBlackTreeNode *pChildParent);

PYXCFL_END_DECLS

#endif /* PYXCFL_RBTREE_H */
