// Node memory of the red-black tree: one arena per tree, so that a tree's nodes lie close
// together and go back in one piece when the tree empties.
//
// A tree is only a root pointer, so an arena cannot hang off the tree. Instead every node
// carries, in a hidden word just before it, the arena it came from: an insertion takes its
// new node from the arena of the parent it hangs under (the first node of an empty tree
// opens a new arena), and a freed node goes back to its own arena, which releases all of its
// memory when its last node is freed. Nodes made one at a time with the exported building
// block have no arena and are plain malloc'ed slots.
//
// No lock: all nodes of one arena belong to one tree, and callers serialise all calls on a
// tree. A node moved by hand into another tree keeps its arena, which is then shared by both
// trees and needs both serialised together.
#pragma once

#include "pyxcfl/rbtree.h"

namespace pyxcfl {

// A red node under `parent` from the parent's arena, or from a new arena when the parent is
// null, or a loose node when the parent has none. Null when memory is short.
RedBlackTreeNode* NodeAllocInTree(RedBlackTreeNode* parent, void* data);

// A red loose node, malloc'ed on its own. Null when memory is short.
RedBlackTreeNode* NodeAllocLoose(RedBlackTreeNode* parent, void* data);

// Frees a node of either kind; the arena goes with its last node. Null is ignored.
void NodeFree(RedBlackTreeNode* node);

}  // namespace pyxcfl
