/**
 * @file
 * Red-black tree over caller-owned data pointers.
 *
 * The caller holds a tree as one root pointer (null when empty). The tree never looks inside
 * the data: every search, insertion, deletion and walk is steered by a callback passed with the
 * call, so one tree may be searched with different callbacks.
 *
 * Order: all data in a node's left subtree compare below it, all data in its right subtree
 * compare at or above it, by the comparison the tree was built with. Absent children are null
 * and count as black; there is no sentinel node. Search, insertion and deletion take time
 * proportional to the tree's height, which stays logarithmic in the number of nodes.
 *
 * Typical use: RedBlackTreeAttach, any number of inserts, walks, replaces and deletes, then
 * RedBlackTreeDelete with a notify callback that frees the data, then RedBlackTreeDetach.
 *
 * Threads: the tree takes no lock; callers serialise all calls on one tree themselves.
 */
#ifndef PYXCFL_RBTREE_H
#define PYXCFL_RBTREE_H

#include "pyxcfl/types.h"

PYXCFL_BEGIN_DECLS

/** Value of RedBlackTreeNode.color for a black node. */
#define RBT_COLOR_BLACK 0u
/** Value of RedBlackTreeNode.color for a red node. */
#define RBT_COLOR_RED 1u

/** A tree node: made only by SMRedBlackTreeNodeAlloc, freed only by SMRedBlackTreeNodeFree. */
typedef struct RedBlackTreeNode {
  struct RedBlackTreeNode *pLeft;   /**< left child, null if none */
  struct RedBlackTreeNode *pRight;  /**< right child, null if none */
  struct RedBlackTreeNode *pParent; /**< parent, null at the root */
  void *pData;                      /**< the caller's data; never null in a tree built by
                                         RedBlackTreeDataInsert */
  u32 color;                        /**< RBT_COLOR_RED or RBT_COLOR_BLACK */
} RedBlackTreeNode;

/**
 * Comparison of a key with a node's data. Negative: pKey sorts before pData (go left);
 * positive: after it (go right); 0: equal. An insertion comparison may update pData when it
 * returns 0 (to insert or update in one call).
 */
typedef s32 (*RedBlackTreeCompareFn)(const void *pKey, void *pData);

/**
 * Walk callback. 0: this node is the one sought (the walk ends and returns its data); anything
 * else: go on. Walk types RBT_WALK_SEARCH and RBT_WALK_GUIDED also steer by the sign, as a
 * RedBlackTreeCompareFn does.
 */
typedef s32 (*RedBlackTreeWalkFn)(const void *pContext, void *pData);

/** Called once per node while a whole tree is deleted; typically frees pData. */
typedef void (*RedBlackTreeNotifyFn)(const void *pContext, void *pData);

#define RBT_WALK_NODE_ONLY 0u     /**< walk type: only the node given */
#define RBT_WALK_IN_ORDER 1u      /**< walk type: left subtree, node, right subtree (ascending) */
#define RBT_WALK_REVERSE_ORDER 2u /**< walk type: right subtree, node, left subtree (descending) */
#define RBT_WALK_SEARCH 3u        /**< walk type: binary search by the callback's sign */
#define RBT_WALK_GUIDED 4u        /**< walk type: every node, the side the sign points to first */

/**
 * Makes the tree empty without freeing anything.
 * @param ppRoot the tree's root pointer, set to null; a null ppRoot is ignored.
 */
PYXCFL_API void RedBlackTreeAttach(RedBlackTreeNode **ppRoot);

/**
 * Drops the root. Frees nothing: delete the nodes with RedBlackTreeDelete first.
 * @param ppRoot the tree's root pointer, set to null; a null ppRoot is ignored.
 */
PYXCFL_API void RedBlackTreeDetach(RedBlackTreeNode **ppRoot);

/**
 * Tells whether a tree is empty.
 * @param pRoot the tree's root.
 * @return 1 when pRoot is null, else 0.
 */
PYXCFL_API u32 RedBlackTreeIsEmpty(RedBlackTreeNode *pRoot);

/**
 * Inserts data, descending by pfnCompare(pKey, data) from the root, and rebalances. A tree
 * holds at most one entry per key: a caller that inserts or updates uses a comparison that
 * updates the existing data when it returns 0, and treats SUPT_STATUS_CREATE_FAILED as success.
 * @param ppRoot the tree's root pointer: a valid tree built with the same ordering.
 * @param pData the data to insert; the caller keeps owning it.
 * @param pKey the key handed to the comparison.
 * @param pfnCompare the comparison.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_INVALID_ARGUMENT (271) when ppRoot, pData, pKey
 *   or pfnCompare is null; SUPT_STATUS_CREATE_FAILED (258) as soon as a comparison returns 0
 *   (nothing is inserted; the comparison may have updated the existing data);
 *   SUPT_STATUS_NO_MEMORY (272) with the tree unchanged.
 */
PYXCFL_API s32 RedBlackTreeDataInsert(RedBlackTreeNode **ppRoot, void *pData, const void *pKey,
                                      RedBlackTreeCompareFn pfnCompare);

/**
 * Removes the entry equal to a key and rebalances. The tree never frees or returns the removed
 * data: a caller that owns it fetches it first (RBT_WALK_SEARCH) and frees it after.
 * @param ppRoot the tree's root pointer: a valid tree built with the same ordering.
 * @param pKey the key handed to the comparison.
 * @param pfnCompare the comparison.
 * @return SUPT_STATUS_SUCCESS (0); SUPT_STATUS_INVALID_ARGUMENT (271) when ppRoot, pKey or
 *   pfnCompare is null; SUPT_STATUS_NOT_FOUND (256) when no entry compares equal.
 */
PYXCFL_API s32 RedBlackTreeDataDelete(RedBlackTreeNode **ppRoot, const void *pKey,
                                      RedBlackTreeCompareFn pfnCompare);

/**
 * Stores new data in the node equal to a key. The new data must compare equal to the old;
 * nothing is re-sorted.
 * @param ppRoot the tree's root pointer: a valid tree built with the same ordering.
 * @param pNewData the data to store.
 * @param pKey the key handed to the comparison.
 * @param pfnCompare the comparison.
 * @return the data the node held, which the caller now owns again; null, with nothing changed,
 *   when any argument is null or no node compares equal.
 */
PYXCFL_API void *RedBlackTreeDataReplace(RedBlackTreeNode **ppRoot, void *pNewData,
                                         const void *pKey, RedBlackTreeCompareFn pfnCompare);

/**
 * Walks the tree in the order walkType names, calling pfnWalk(pContext, data); the first node
 * whose callback returns 0 ends the walk. The walk recurses as deep as the tree is high.
 * @param pRoot the root of a valid tree (or subtree).
 * @param pContext handed to the callback.
 * @param pfnWalk the callback.
 * @param walkType RBT_WALK_NODE_ONLY, RBT_WALK_IN_ORDER, RBT_WALK_REVERSE_ORDER,
 *   RBT_WALK_SEARCH or RBT_WALK_GUIDED.
 * @return the data of the node found; null when nothing matched, and, without calling the
 *   callback, when pRoot, pContext or pfnWalk is null or walkType is above RBT_WALK_GUIDED.
 */
PYXCFL_API void *RedBlackTreeDataWalk(RedBlackTreeNode *pRoot, const void *pContext,
                                      RedBlackTreeWalkFn pfnWalk, u32 walkType);

/**
 * Deletes every node of the tree in post-order, right subtree before left, calling
 * pfnNotify(pContext, data) for each node after its children. The deletion recurses as deep
 * as the tree is high. A null ppRoot or an empty tree does nothing.
 * @param ppRoot the tree's root pointer (a valid tree); null afterwards.
 * @param pContext handed to the callback.
 * @param pfnNotify the callback, or null to free the nodes only.
 */
PYXCFL_API void RedBlackTreeDelete(RedBlackTreeNode **ppRoot, const void *pContext,
                                   RedBlackTreeNotifyFn pfnNotify);

/* Building blocks. */

/**
 * Makes a red node with null children.
 * @param pParent the node's parent, or null.
 * @param pData the node's data, or null.
 * @return the node, freed with SMRedBlackTreeNodeFree; null when memory is short.
 */
PYXCFL_API RedBlackTreeNode *SMRedBlackTreeNodeAlloc(RedBlackTreeNode *pParent, void *pData);

/**
 * Frees a node made by SMRedBlackTreeNodeAlloc (not its data).
 * @param pNode the node; null is ignored.
 */
PYXCFL_API void SMRedBlackTreeNodeFree(RedBlackTreeNode *pNode);

/**
 * Finds the first node on the search path whose pfnCompare(pKey, data) returns 0.
 * @param pRoot the root of a valid tree.
 * @param pKey handed to the comparison as it is.
 * @param pfnCompare the comparison.
 * @return the node, or null when none matches or pRoot or pfnCompare is null.
 */
PYXCFL_API RedBlackTreeNode *SMRedBlackTreeNodeFind(RedBlackTreeNode *pRoot, const void *pKey,
                                                    RedBlackTreeCompareFn pfnCompare);

/**
 * Rotates a node's right child up into the node's place (updating *ppRoot when the node is the
 * root). Ignored when ppRoot or pNode is null or pNode has no right child.
 * @param ppRoot the tree's root pointer.
 * @param pNode a node of that tree, with consistent parent links.
 */
PYXCFL_API void RedBlackTreeRotateLeft(RedBlackTreeNode **ppRoot, RedBlackTreeNode *pNode);

/**
 * Rotates a node's left child up into the node's place; the mirror of RedBlackTreeRotateLeft.
 * Ignored when ppRoot or pNode is null or pNode has no left child.
 * @param ppRoot the tree's root pointer.
 * @param pNode a node of that tree, with consistent parent links.
 */
PYXCFL_API void RedBlackTreeRotateRight(RedBlackTreeNode **ppRoot, RedBlackTreeNode *pNode);

/**
 * Restores the red-black invariants after a red node was linked in as a leaf, and colours the
 * root black. Ignored when ppRoot or pNode is null.
 * @param ppRoot the tree's root pointer; the tree is valid apart from pNode's colour.
 * @param pNode the node linked in.
 */
PYXCFL_API void RedBlackTreeInsertFixup(RedBlackTreeNode **ppRoot, RedBlackTreeNode *pNode);

/**
 * Restores the red-black invariants after a black node was spliced out. Ignored when ppRoot
 * is null.
 * @param ppRoot the tree's root pointer; the tree is valid apart from the one missing black on
 *   pChild's path.
 * @param pChild the node that took the spliced-out node's place, possibly null.
 * @param pChildParent that place's parent, null at the root.
 */
PYXCFL_API void RedBlackTreeDeleteFixup(RedBlackTreeNode **ppRoot, RedBlackTreeNode *pChild,
                                        RedBlackTreeNode *pChildParent);

PYXCFL_END_DECLS

#endif /* PYXCFL_RBTREE_H */
