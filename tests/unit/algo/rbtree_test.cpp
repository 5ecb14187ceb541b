#include <gtest/gtest.h>
#include <cstddef>
#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PYXCFL_SANITIZER_HEAP 1
// The sanitizer's allocator statistics (GCC ships no header for them); its heap is not
// malloc's, so mallinfo2 sees none of it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "pyxcfl/rbtree.h"

namespace {

// Test data: records with an int key; the tree holds pointers to them.
struct Record {
  int key;
  int payload;
};

s32 CompareInt(const void* key, void* data) {
  int a = *static_cast<const int*>(key);
  int b = static_cast<Record*>(data)->key;
  return a < b ? -1 : (a > b ? 1 : 0);
}

int KeyOf(const RedBlackTreeNode* node) { return static_cast<const Record*>(node->pData)->key; }

// Checks order, colours, the red rule, equal black heights and parent links below node;
// returns the subtree's black height (null children count as one black).
int CheckSubtree(const RedBlackTreeNode* node, const RedBlackTreeNode* parent, long low, long high,
                 std::size_t* count, std::string* fault) {
  if (node == nullptr) return 1;
  ++*count;
  int key = KeyOf(node);
  if (node->pParent != parent) *fault += "parent link of " + std::to_string(key) + "; ";
  if (node->color != RBT_COLOR_RED && node->color != RBT_COLOR_BLACK) *fault += "colour value; ";
  if (key < low || key > high) *fault += "order at " + std::to_string(key) + "; ";
  if (node->color == RBT_COLOR_RED) {
    for (const RedBlackTreeNode* child : {node->pLeft, node->pRight}) {
      if (child != nullptr && child->color == RBT_COLOR_RED) {
        *fault += "red child under red " + std::to_string(key) + "; ";
      }
    }
  }
  int left = CheckSubtree(node->pLeft, node, low, static_cast<long>(key) - 1, count, fault);
  int right = CheckSubtree(node->pRight, node, static_cast<long>(key) + 1, high, count, fault);
  if (left != right) *fault += "black heights differ under " + std::to_string(key) + "; ";
  return left + (node->color == RBT_COLOR_BLACK ? 1 : 0);
}

// Empty when the tree is a valid red-black tree holding exactly `expected` keys.
std::string CheckTree(const RedBlackTreeNode* root, const std::set<int>& expected) {
  std::string fault;
  if (root != nullptr && root->color != RBT_COLOR_BLACK) fault += "red root; ";
  std::size_t count = 0;
  CheckSubtree(root, nullptr, LONG_MIN, LONG_MAX, &count, &fault);
  if (count != expected.size()) {
    fault += "size " + std::to_string(count) + " != " + std::to_string(expected.size()) + "; ";
  }
  return fault;
}

// Walk callbacks collect the keys they see into the vector given as context.
struct Trace {
  std::vector<int> seen;
  int stopAt = INT_MIN;  // the key at which the callback returns 0
  int sign = 1;          // what it returns elsewhere
};

s32 TraceWalk(const void* context, void* data) {
  auto* trace = static_cast<Trace*>(const_cast<void*>(context));
  int key = static_cast<Record*>(data)->key;
  trace->seen.push_back(key);
  return key == trace->stopAt ? 0 : trace->sign;
}

// Steers towards trace->stopAt like a comparison does, recording the keys it sees.
s32 TraceSteer(const void* context, void* data) {
  auto* trace = static_cast<Trace*>(const_cast<void*>(context));
  int key = static_cast<Record*>(data)->key;
  trace->seen.push_back(key);
  return trace->stopAt < key ? -1 : (trace->stopAt > key ? 1 : 0);
}

void TraceNotify(const void* context, void* data) {
  static_cast<Trace*>(const_cast<void*>(context))->seen.push_back(static_cast<Record*>(data)->key);
}

// A tree over records owned by the fixture; deleted (nodes only) at the end of each test.
class RedBlackTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < kMaxKey; ++i) records_[i] = Record{i, 0};
  }
  void TearDown() override { RedBlackTreeDelete(&root_, nullptr, nullptr); }

  Record* Rec(int key) { return &records_[key]; }

  s32 Insert(int key) { return RedBlackTreeDataInsert(&root_, Rec(key), &Rec(key)->key, CompareInt); }
  void InsertAll(std::initializer_list<int> keys) {
    for (int key : keys) ASSERT_EQ(Insert(key), SUPT_STATUS_SUCCESS) << key;
  }
  s32 Delete(int key) { return RedBlackTreeDataDelete(&root_, &key, CompareInt); }
  RedBlackTreeNode* Find(int key) { return SMRedBlackTreeNodeFind(root_, &key, CompareInt); }

  std::vector<int> Walk(u32 type, Trace* trace, void** result = nullptr) {
    void* found = RedBlackTreeDataWalk(root_, trace, TraceWalk, type);
    if (result != nullptr) *result = found;
    return trace->seen;
  }

  static constexpr int kMaxKey = 1000;
  Record records_[kMaxKey];
  RedBlackTreeNode* root_ = nullptr;
};

TEST_F(RedBlackTreeTest, RandomInsertsAndDeletesKeepTheInvariants) {
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<int> pickKey(0, 399);
  std::set<int> reference;
  for (int step = 0; step < 12000; ++step) {
    int key = pickKey(rng);
    bool present = reference.count(key) != 0;
    // Lean towards growth early on and towards shrinking later, so the tree runs full and empty.
    bool insert = (step / 3000) % 2 == 0 ? (rng() % 4 != 0) : (rng() % 4 == 0);
    if (insert) {
      ASSERT_EQ(Insert(key), present ? SUPT_STATUS_CREATE_FAILED : SUPT_STATUS_SUCCESS) << step;
      reference.insert(key);
    } else {
      ASSERT_EQ(Delete(key), present ? SUPT_STATUS_SUCCESS : SUPT_STATUS_NOT_FOUND) << step;
      reference.erase(key);
    }
    ASSERT_EQ(CheckTree(root_, reference), "") << "after step " << step << " key " << key;
    ASSERT_EQ(RedBlackTreeIsEmpty(root_), reference.empty() ? 1u : 0u);
    if (step % 500 == 0) {
      Trace ascending, descending;
      std::vector<int> expected(reference.begin(), reference.end());
      EXPECT_EQ(Walk(RBT_WALK_IN_ORDER, &ascending), expected);
      std::reverse(expected.begin(), expected.end());
      EXPECT_EQ(Walk(RBT_WALK_REVERSE_ORDER, &descending), expected);
      for (int probe = 0; probe < 400; ++probe) {
        void* found = RedBlackTreeDataWalk(root_, &probe, CompareInt, RBT_WALK_SEARCH);
        ASSERT_EQ(found, reference.count(probe) ? Rec(probe) : nullptr) << probe;
      }
    }
  }
}

TEST_F(RedBlackTreeTest, EmptyTreeAndFirstInsert) {
  root_ = reinterpret_cast<RedBlackTreeNode*>(uintptr_t{0x1000});  // stale value to be cleared
  RedBlackTreeAttach(&root_);
  EXPECT_EQ(root_, nullptr);
  EXPECT_EQ(RedBlackTreeIsEmpty(root_), 1u);

  ASSERT_EQ(Insert(7), SUPT_STATUS_SUCCESS);
  ASSERT_NE(root_, nullptr);
  EXPECT_EQ(root_->pData, Rec(7));
  EXPECT_EQ(root_->color, RBT_COLOR_BLACK);
  EXPECT_EQ(root_->pParent, nullptr);
  EXPECT_EQ(root_->pLeft, nullptr);
  EXPECT_EQ(root_->pRight, nullptr);
  EXPECT_EQ(RedBlackTreeIsEmpty(root_), 0u);

  RedBlackTreeDelete(&root_, nullptr, nullptr);
  EXPECT_EQ(RedBlackTreeIsEmpty(root_), 1u);
  RedBlackTreeDetach(&root_);
  EXPECT_EQ(root_, nullptr);
  RedBlackTreeAttach(nullptr);
  RedBlackTreeDetach(nullptr);
}

TEST_F(RedBlackTreeTest, DetachFreesNothing) {
  InsertAll({1, 2});
  RedBlackTreeNode* kept = root_;
  RedBlackTreeDetach(&root_);
  EXPECT_EQ(root_, nullptr);
  root_ = kept;  // still intact; TearDown deletes it
  EXPECT_EQ(CheckTree(root_, {1, 2}), "");
}

// The log-size table's way of updating: the insertion comparison copies the new value into the
// record already in the tree when it meets an equal key.
struct Updater {
  int key;
  int payload;
};
int g_updaterCalls;
s32 CompareAndUpdate(const void* key, void* data) {
  ++g_updaterCalls;
  const auto* update = static_cast<const Updater*>(key);
  auto* record = static_cast<Record*>(data);
  if (update->key == record->key) {
    record->payload = update->payload;
    return 0;
  }
  return update->key < record->key ? -1 : 1;
}

void Shape(const RedBlackTreeNode* node, std::vector<const void*>* out) {
  out->push_back(node);
  if (node == nullptr) return;
  out->push_back(node->pData);
  out->push_back(reinterpret_cast<const void*>(uintptr_t{node->color}));
  Shape(node->pLeft, out);
  Shape(node->pRight, out);
}

TEST_F(RedBlackTreeTest, EqualKeyGives258AfterTheComparisonRan) {
  InsertAll({50, 20, 80, 10, 30, 70, 90, 60});
  std::vector<const void*> before, after;
  Shape(root_, &before);

  RedBlackTreeNode* target = Find(60);
  int depth = 0;
  for (const RedBlackTreeNode* n = target; n != nullptr; n = n->pParent) ++depth;

  Updater update{60, 4242};
  Record fresh{60, 0};
  g_updaterCalls = 0;
  EXPECT_EQ(RedBlackTreeDataInsert(&root_, &fresh, &update, CompareAndUpdate),
            SUPT_STATUS_CREATE_FAILED);
  EXPECT_EQ(g_updaterCalls, depth);  // one call per node down the path, none after the match
  EXPECT_EQ(Rec(60)->payload, 4242);
  Shape(root_, &after);
  EXPECT_EQ(before, after);
  EXPECT_EQ(CheckTree(root_, {10, 20, 30, 50, 60, 70, 80, 90}), "");
}

TEST_F(RedBlackTreeTest, DeleteCases) {
  InsertAll({5});
  EXPECT_EQ(Delete(5), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(root_, nullptr);
  EXPECT_EQ(Delete(5), SUPT_STATUS_NOT_FOUND);

  InsertAll({40, 20, 60, 10, 30, 50, 70, 35});
  EXPECT_EQ(Delete(99), SUPT_STATUS_NOT_FOUND);
  EXPECT_EQ(CheckTree(root_, {10, 20, 30, 35, 40, 50, 60, 70}), "");

  // 20 has two children: its node stays and takes the data of its successor 30.
  RedBlackTreeNode* holder = Find(20);
  ASSERT_NE(holder->pLeft, nullptr);
  ASSERT_NE(holder->pRight, nullptr);
  EXPECT_EQ(Delete(20), SUPT_STATUS_SUCCESS);
  EXPECT_EQ(holder->pData, Rec(30));
  EXPECT_EQ(Find(30), holder);
  EXPECT_EQ(Find(20), nullptr);
  EXPECT_EQ(CheckTree(root_, {10, 30, 35, 40, 50, 60, 70}), "");

  for (int key : {40, 10, 70, 35, 30, 60, 50}) {
    ASSERT_EQ(Delete(key), SUPT_STATUS_SUCCESS) << key;
  }
  EXPECT_EQ(root_, nullptr);
}

TEST_F(RedBlackTreeTest, WholeTreeDeleteIsPostOrderRightBeforeLeft) {
  InsertAll({2, 1, 3});
  Trace trace;
  RedBlackTreeDelete(&root_, &trace, TraceNotify);
  EXPECT_EQ(trace.seen, (std::vector<int>{3, 1, 2}));
  EXPECT_EQ(root_, nullptr);
  EXPECT_EQ(RedBlackTreeIsEmpty(root_), 1u);

  // A perfect tree of seven: 4 over 2 and 6 over the odd keys.
  InsertAll({4, 2, 6, 1, 3, 5, 7});
  ASSERT_EQ(KeyOf(root_), 4);
  ASSERT_EQ(KeyOf(root_->pLeft), 2);
  ASSERT_EQ(KeyOf(root_->pRight->pRight), 7);
  trace.seen.clear();
  RedBlackTreeDelete(&root_, &trace, TraceNotify);
  EXPECT_EQ(trace.seen, (std::vector<int>{7, 5, 6, 3, 1, 2, 4}));
  EXPECT_EQ(root_, nullptr);

  // A subtree slot: only that subtree goes, and its slot is cleared.
  InsertAll({4, 2, 6, 1, 3, 5, 7});
  trace.seen.clear();
  RedBlackTreeDelete(&root_->pLeft, &trace, TraceNotify);
  EXPECT_EQ(trace.seen, (std::vector<int>{3, 1, 2}));
  EXPECT_EQ(root_->pLeft, nullptr);

  RedBlackTreeDelete(nullptr, &trace, TraceNotify);
  RedBlackTreeNode* empty = nullptr;
  trace.seen.clear();
  RedBlackTreeDelete(&empty, &trace, TraceNotify);
  EXPECT_TRUE(trace.seen.empty());
}

TEST_F(RedBlackTreeTest, WalkOrdersAndFirstMatchStops) {
  InsertAll({3, 1, 2});
  struct Case {
    u32 type;
    int stopAt;
    int sign;
    std::vector<int> seen;
    int found;  // -1: null
  };
  const Case cases[] = {
      {RBT_WALK_IN_ORDER, INT_MIN, 1, {1, 2, 3}, -1},
      {RBT_WALK_REVERSE_ORDER, INT_MIN, 1, {3, 2, 1}, -1},
      {RBT_WALK_IN_ORDER, 1, 1, {1}, 1},
      {RBT_WALK_IN_ORDER, 2, -1, {1, 2}, 2},
      {RBT_WALK_REVERSE_ORDER, 2, 1, {3, 2}, 2},
      {RBT_WALK_NODE_ONLY, INT_MIN, 1, {2}, -1},
      {RBT_WALK_NODE_ONLY, 2, 1, {2}, 2},
      {RBT_WALK_GUIDED, INT_MIN, 1, {2, 3, 1}, -1},
      {RBT_WALK_GUIDED, INT_MIN, -1, {2, 1, 3}, -1},
      {RBT_WALK_GUIDED, 3, 1, {2, 3}, 3},
      {RBT_WALK_SEARCH, INT_MIN, -1, {2, 1}, -1},
      {RBT_WALK_SEARCH, INT_MIN, 1, {2, 3}, -1},
  };
  for (const Case& c : cases) {
    Trace trace;
    trace.stopAt = c.stopAt;
    trace.sign = c.sign;
    void* found = nullptr;
    EXPECT_EQ(Walk(c.type, &trace, &found), c.seen) << "type " << c.type << " stop " << c.stopAt;
    EXPECT_EQ(found, c.found < 0 ? nullptr : Rec(c.found)) << "type " << c.type;
  }
}

TEST_F(RedBlackTreeTest, GuidedAndSearchWalksFollowTheSign) {
  InsertAll({4, 2, 6, 1, 3, 5, 7});
  struct Case {
    u32 type;
    int target;
    std::vector<int> seen;
  };
  const Case cases[] = {
      // A guided walk follows the search path first and then turns back to the other sides.
      {RBT_WALK_GUIDED, 3, {4, 2, 3}},
      {RBT_WALK_SEARCH, 3, {4, 2, 3}},
      {RBT_WALK_SEARCH, 0, {4, 2, 1}},
      {RBT_WALK_SEARCH, 8, {4, 6, 7}},
      {RBT_WALK_GUIDED, 8, {4, 6, 7, 5, 2, 3, 1}},
      {RBT_WALK_GUIDED, 0, {4, 2, 1, 3, 6, 5, 7}},
  };
  for (const Case& c : cases) {
    Trace trace;
    trace.stopAt = c.target;
    void* found = RedBlackTreeDataWalk(root_, &trace, TraceSteer, c.type);
    EXPECT_EQ(trace.seen, c.seen) << "type " << c.type << " target " << c.target;
    bool present = c.target >= 1 && c.target <= 7;
    EXPECT_EQ(found, present ? Rec(c.target) : nullptr);
  }
}

TEST_F(RedBlackTreeTest, WalkRefusesBadArgumentsWithoutCalling) {
  InsertAll({3, 1, 2});
  Trace trace;
  trace.stopAt = 2;
  EXPECT_EQ(RedBlackTreeDataWalk(root_, &trace, TraceWalk, 5), nullptr);
  EXPECT_EQ(RedBlackTreeDataWalk(root_, &trace, TraceWalk, 0xFFFFFFFFu), nullptr);
  EXPECT_EQ(RedBlackTreeDataWalk(root_, nullptr, TraceWalk, RBT_WALK_IN_ORDER), nullptr);
  EXPECT_EQ(RedBlackTreeDataWalk(root_, &trace, nullptr, RBT_WALK_IN_ORDER), nullptr);
  EXPECT_EQ(RedBlackTreeDataWalk(nullptr, &trace, TraceWalk, RBT_WALK_IN_ORDER), nullptr);
  EXPECT_TRUE(trace.seen.empty());
}

TEST_F(RedBlackTreeTest, ReplaceSwapsDataInPlace) {
  InsertAll({10, 5, 15});
  RedBlackTreeNode* node = Find(5);
  Record stand_in{5, 77};
  int key = 5;
  EXPECT_EQ(RedBlackTreeDataReplace(&root_, &stand_in, &key, CompareInt), Rec(5));
  EXPECT_EQ(node->pData, &stand_in);
  EXPECT_EQ(Find(5), node);

  int absent = 6;
  EXPECT_EQ(RedBlackTreeDataReplace(&root_, Rec(6), &absent, CompareInt), nullptr);
  EXPECT_EQ(CheckTree(root_, {5, 10, 15}), "");

  EXPECT_EQ(RedBlackTreeDataReplace(nullptr, Rec(5), &key, CompareInt), nullptr);
  EXPECT_EQ(RedBlackTreeDataReplace(&root_, nullptr, &key, CompareInt), nullptr);
  EXPECT_EQ(RedBlackTreeDataReplace(&root_, Rec(5), nullptr, CompareInt), nullptr);
  EXPECT_EQ(RedBlackTreeDataReplace(&root_, Rec(5), &key, nullptr), nullptr);
  EXPECT_EQ(node->pData, &stand_in);
  RedBlackTreeNode* empty = nullptr;
  EXPECT_EQ(RedBlackTreeDataReplace(&empty, Rec(5), &key, CompareInt), nullptr);
}

TEST_F(RedBlackTreeTest, NullArgumentsGetTheirStatus) {
  InsertAll({2, 1, 3});
  int key = 4;
  EXPECT_EQ(RedBlackTreeDataInsert(nullptr, Rec(4), &key, CompareInt), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(RedBlackTreeDataInsert(&root_, nullptr, &key, CompareInt), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(RedBlackTreeDataInsert(&root_, Rec(4), nullptr, CompareInt),
            SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(RedBlackTreeDataInsert(&root_, Rec(4), &key, nullptr), SUPT_STATUS_INVALID_ARGUMENT);
  key = 2;
  EXPECT_EQ(RedBlackTreeDataDelete(nullptr, &key, CompareInt), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(RedBlackTreeDataDelete(&root_, nullptr, CompareInt), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(RedBlackTreeDataDelete(&root_, &key, nullptr), SUPT_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(CheckTree(root_, {1, 2, 3}), "");

  RedBlackTreeNode* empty = nullptr;
  EXPECT_EQ(RedBlackTreeDataDelete(&empty, &key, CompareInt), SUPT_STATUS_NOT_FOUND);
  EXPECT_EQ(SMRedBlackTreeNodeFind(root_, &key, nullptr), nullptr);
  EXPECT_EQ(SMRedBlackTreeNodeFind(nullptr, &key, CompareInt), nullptr);
  SMRedBlackTreeNodeFree(nullptr);
  RedBlackTreeRotateLeft(nullptr, root_);
  RedBlackTreeRotateLeft(&root_, nullptr);
  RedBlackTreeRotateRight(nullptr, root_);
  RedBlackTreeRotateRight(&root_, nullptr);
  RedBlackTreeInsertFixup(nullptr, root_);
  RedBlackTreeInsertFixup(&root_, nullptr);
  RedBlackTreeDeleteFixup(nullptr, root_, nullptr);
  EXPECT_EQ(CheckTree(root_, {1, 2, 3}), "");
}

TEST_F(RedBlackTreeTest, BuildingBlocks) {
  RedBlackTreeNode* node = SMRedBlackTreeNodeAlloc(nullptr, Rec(8));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->pLeft, nullptr);
  EXPECT_EQ(node->pRight, nullptr);
  EXPECT_EQ(node->pParent, nullptr);
  EXPECT_EQ(node->pData, Rec(8));
  EXPECT_EQ(node->color, RBT_COLOR_RED);

  // Linked in by hand as a red root: the insertion fix-up colours it black.
  root_ = node;
  RedBlackTreeInsertFixup(&root_, node);
  EXPECT_EQ(node->color, RBT_COLOR_BLACK);

  // Two red leaves in a row under the root: the fix-up rotates the middle one up.
  node->pRight = SMRedBlackTreeNodeAlloc(node, Rec(9));
  node->pRight->pRight = SMRedBlackTreeNodeAlloc(node->pRight, Rec(10));
  RedBlackTreeInsertFixup(&root_, node->pRight->pRight);
  EXPECT_EQ(KeyOf(root_), 9);
  EXPECT_EQ(CheckTree(root_, {8, 9, 10}), "");

  // A rotation without the child it needs is ignored; right then left restores the shape.
  RedBlackTreeNode* leaf = root_->pLeft;
  RedBlackTreeRotateLeft(&root_, leaf);
  RedBlackTreeRotateRight(&root_, leaf);
  EXPECT_EQ(root_->pLeft, leaf);
  RedBlackTreeNode* top = root_;
  RedBlackTreeRotateRight(&root_, top);
  EXPECT_EQ(KeyOf(root_), 8);
  EXPECT_EQ(root_->pParent, nullptr);
  EXPECT_EQ(root_->pRight, top);
  EXPECT_EQ(top->pParent, root_);
  RedBlackTreeRotateLeft(&root_, root_);
  EXPECT_EQ(root_, top);
  EXPECT_EQ(CheckTree(root_, {8, 9, 10}), "");

  // Splicing out a black leaf by hand and running the deletion fix-up rebalances.
  RedBlackTreeNode* black = root_->pLeft;
  black->color = RBT_COLOR_BLACK;
  root_->pRight->color = RBT_COLOR_BLACK;  // a valid tree: black root with two black leaves
  ASSERT_EQ(CheckTree(root_, {8, 9, 10}), "");
  root_->pLeft = nullptr;
  SMRedBlackTreeNodeFree(black);
  RedBlackTreeDeleteFixup(&root_, nullptr, root_);
  EXPECT_EQ(CheckTree(root_, {9, 10}), "");
}

}  // namespace

namespace {

// Steers a guided walk (type 4) towards the key given as context, as a comparison does.
s32 SteerTo(const void* context, void* data) { return CompareInt(context, data); }

// Stops an unguided walk (types 0, 1, 2) at the key given as context; anything else goes on.
s32 StopAt(const void* context, void* data) {
  return *static_cast<const int*>(context) == static_cast<Record*>(data)->key ? 0 : 1;
}

// Every lookup the tree offers must give the model's data for the key.
void ExpectFindsAsTheModel(RedBlackTreeNode* root, const std::map<int, Record*>& model, int key) {
  auto it = model.find(key);
  Record* expected = it == model.end() ? nullptr : it->second;
  EXPECT_EQ(RedBlackTreeDataWalk(root, &key, CompareInt, RBT_WALK_SEARCH), expected) << key;
  EXPECT_EQ(RedBlackTreeDataWalk(root, &key, SteerTo, RBT_WALK_GUIDED), expected) << key;
  EXPECT_EQ(RedBlackTreeDataWalk(root, &key, StopAt, RBT_WALK_IN_ORDER), expected) << key;
  EXPECT_EQ(RedBlackTreeDataWalk(root, &key, StopAt, RBT_WALK_REVERSE_ORDER), expected) << key;
  RedBlackTreeNode* node = SMRedBlackTreeNodeFind(root, &key, CompareInt);
  EXPECT_EQ(node == nullptr ? nullptr : node->pData, expected) << key;
  bool atRoot = root != nullptr && KeyOf(root) == key;
  EXPECT_EQ(RedBlackTreeDataWalk(root, &key, StopAt, RBT_WALK_NODE_ONLY),
            atRoot ? root->pData : nullptr)
      << key;
}

void CollectData(const RedBlackTreeNode* node, std::vector<void*>* out) {
  if (node == nullptr) return;
  CollectData(node->pLeft, out);
  out->push_back(node->pData);
  CollectData(node->pRight, out);
}

TEST(RedBlackTreeModel, AgreesWithStdMapUnderEveryOperation) {
  constexpr int kKeys = 300;
  std::vector<Record> first(kKeys), second(kKeys);  // two records per key, for replacements
  for (int i = 0; i < kKeys; ++i) first[i] = second[i] = Record{i, 0};
  std::map<int, Record*> model;
  RedBlackTreeNode* root = nullptr;
  std::mt19937 rng(0x7eed5u);
  std::uniform_int_distribution<int> pickKey(0, kKeys - 1);

  for (int step = 0; step < 20000; ++step) {
    int key = pickKey(rng);
    bool present = model.count(key) != 0;
    bool growing = (step / 2500) % 2 == 0;  // runs the tree full and empty again, several times
    unsigned op = rng() % 20;
    if (op < (growing ? 10u : 4u)) {
      Record* record = rng() % 2 ? &first[key] : &second[key];
      s32 status = RedBlackTreeDataInsert(&root, record, &record->key, CompareInt);
      ASSERT_EQ(status, present ? SUPT_STATUS_CREATE_FAILED : SUPT_STATUS_SUCCESS) << step;
      model.emplace(key, record);
    } else if (op < 16) {
      ASSERT_EQ(RedBlackTreeDataDelete(&root, &key, CompareInt),
                present ? SUPT_STATUS_SUCCESS : SUPT_STATUS_NOT_FOUND)
          << step;
      model.erase(key);
    } else if (op < 18) {
      Record* fresh = present && model[key] == &first[key] ? &second[key] : &first[key];
      void* old = RedBlackTreeDataReplace(&root, fresh, &key, CompareInt);
      ASSERT_EQ(old, present ? model[key] : nullptr) << step;
      if (present) model[key] = fresh;
    } else {
      ExpectFindsAsTheModel(root, model, key);
      continue;
    }
    std::set<int> keys;
    std::vector<void*> expected;
    for (const auto& [k, record] : model) {
      keys.insert(k);
      expected.push_back(record);
    }
    ASSERT_EQ(CheckTree(root, keys), "") << "after step " << step;
    std::vector<void*> held;
    CollectData(root, &held);
    ASSERT_EQ(held, expected) << "after step " << step;
    ASSERT_EQ(RedBlackTreeIsEmpty(root), model.empty() ? 1u : 0u);
  }
  for (int key = 0; key < kKeys; ++key) ExpectFindsAsTheModel(root, model, key);
  RedBlackTreeDelete(&root, nullptr, nullptr);
  EXPECT_EQ(root, nullptr);
}

// Bytes the heap has handed out and not taken back, blocks of their own (mmap) included.
std::size_t HeapInUse() {
#if defined(PYXCFL_SANITIZER_HEAP)
  return __sanitizer_get_current_allocated_bytes();
#else
  struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

void* AsData(int key) { return reinterpret_cast<void*>(static_cast<uintptr_t>(key)); }

s32 CompareAsData(const void* key, void* data) {
  auto a = reinterpret_cast<uintptr_t>(key), b = reinterpret_cast<uintptr_t>(data);
  return a < b ? -1 : (a > b ? 1 : 0);
}

// Deleting a large tree must give back all of its node memory, whichever way it empties.
TEST(RedBlackTreeMemory, ReleasedWhenTheTreeEmptiesAndWhenItIsDeleted) {
  constexpr int kCount = 200000;  // enough for blocks of every size, the largest included
  std::vector<int> keys(kCount);
  std::iota(keys.begin(), keys.end(), 1);
  std::mt19937 rng(99);
  std::shuffle(keys.begin(), keys.end(), rng);
  std::vector<int> deleteOrder = keys;
  std::shuffle(deleteOrder.begin(), deleteOrder.end(), rng);

  const std::size_t before = HeapInUse();
  for (bool oneByOne : {true, false}) {
    RedBlackTreeNode* root = nullptr;
    for (int key : keys) {
      ASSERT_EQ(RedBlackTreeDataInsert(&root, AsData(key), AsData(key), CompareAsData),
                SUPT_STATUS_SUCCESS);
    }
    ASSERT_GE(HeapInUse(), before + kCount * sizeof(RedBlackTreeNode));
    if (oneByOne) {
      for (int key : deleteOrder) {
        ASSERT_EQ(RedBlackTreeDataDelete(&root, AsData(key), CompareAsData), SUPT_STATUS_SUCCESS);
      }
    } else {
      RedBlackTreeDelete(&root, nullptr, nullptr);
    }
    ASSERT_EQ(root, nullptr);
    EXPECT_LE(HeapInUse(), before + 4096) << (oneByOne ? "deleted one by one" : "deleted whole");
  }
}

// Nodes made by hand and nodes made by insertions share one tree; each kind is freed its way.
TEST(RedBlackTreeMemory, HandMadeAndInsertedNodesMix) {
  const std::size_t before = HeapInUse();
  RedBlackTreeNode* root = SMRedBlackTreeNodeAlloc(nullptr, AsData(50));
  ASSERT_NE(root, nullptr);
  RedBlackTreeInsertFixup(&root, root);
  for (int key = 1; key < 100; key += 2) {
    ASSERT_EQ(RedBlackTreeDataInsert(&root, AsData(key), AsData(key), CompareAsData),
              SUPT_STATUS_SUCCESS);
  }
  // A hand-made leaf under a node that an insertion made.
  RedBlackTreeNode* parent = SMRedBlackTreeNodeFind(root, AsData(99), CompareAsData);
  ASSERT_NE(parent, nullptr);
  ASSERT_EQ(parent->pRight, nullptr);
  parent->pRight = SMRedBlackTreeNodeAlloc(parent, AsData(100));
  ASSERT_NE(parent->pRight, nullptr);
  RedBlackTreeInsertFixup(&root, parent->pRight);
  for (int key = 2; key < 100; key += 2) {
    if (key == 50) continue;  // the hand-made root
    ASSERT_EQ(RedBlackTreeDataInsert(&root, AsData(key), AsData(key), CompareAsData),
              SUPT_STATUS_SUCCESS);
  }
  for (int key = 1; key <= 100; ++key) {
    ASSERT_NE(SMRedBlackTreeNodeFind(root, AsData(key), CompareAsData), nullptr) << key;
  }
  for (int key = 100; key > 60; --key) {
    ASSERT_EQ(RedBlackTreeDataDelete(&root, AsData(key), CompareAsData), SUPT_STATUS_SUCCESS);
  }
  RedBlackTreeDelete(&root, nullptr, nullptr);
  EXPECT_EQ(root, nullptr);
  EXPECT_LE(HeapInUse(), before + 4096);
}

}  // namespace
