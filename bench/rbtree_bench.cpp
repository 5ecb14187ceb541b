// One million random distinct int keys, inserted, each found once and deleted: the red-black
// tree through its C interface and one comparison callback, against std::map<int, int> and
// GLib's GTree (g_tree_new with a comparison function) doing the same work, with the same keys
// in the same orders.
//
// Every side keeps the int key inside its node: the tree's data pointer and GTree's key
// pointer carry the key's value (keys start at 1, so no data pointer is null), just as the
// map's node carries its int. The tree and GTree call the same kind of comparison function.
//
// Run: pyxcfl_bench --benchmark_filter=RBTree --benchmark_repetitions=10
//      --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
//      (compare the medians).
#include <benchmark/benchmark.h>
#include <glib.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <numeric>
#include <random>
#include <vector>

#include "pyxcfl/rbtree.h"

namespace {

constexpr int kCount = 1000000;

struct Workload {
  std::vector<int> insertOrder;
  std::vector<int> findOrder;
  std::vector<int> deleteOrder;
};

// The keys 1..kCount in three independent random orders, the same in every run.
const Workload& Keys() {
  static const Workload workload = [] {
    std::vector<int> keys(kCount);
    std::iota(keys.begin(), keys.end(), 1);
    std::mt19937 rng(0x5eed1234u);
    Workload w;
    std::shuffle(keys.begin(), keys.end(), rng);
    w.insertOrder = keys;
    std::shuffle(keys.begin(), keys.end(), rng);
    w.findOrder = keys;
    std::shuffle(keys.begin(), keys.end(), rng);
    w.deleteOrder = keys;
    return w;
  }();
  return workload;
}

void* AsPointer(int key) { return reinterpret_cast<void*>(static_cast<uptr>(key)); }

int ComparePointers(const void* a, const void* b) {
  uptr x = reinterpret_cast<uptr>(a);
  uptr y = reinterpret_cast<uptr>(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

s32 CompareKeys(const void* key, void* data) { return ComparePointers(key, data); }

gint CompareGKeys(gconstpointer a, gconstpointer b) { return ComparePointers(a, b); }

void Check(benchmark::State& state, std::size_t inserted, std::size_t found, std::size_t deleted,
           bool empty) {
  if (inserted != kCount || found != kCount || deleted != kCount || !empty) {
    state.SkipWithError("entries lost");
  }
}

void BM_RBTreeRandomInsertFindDelete1M_Library(benchmark::State& state) {
  const Workload& w = Keys();
  for (auto _ : state) {
    RedBlackTreeNode* root;
    RedBlackTreeAttach(&root);
    std::size_t inserted = 0, found = 0, deleted = 0;
    for (int key : w.insertOrder) {
      inserted += RedBlackTreeDataInsert(&root, AsPointer(key), AsPointer(key), CompareKeys) ==
                  SUPT_STATUS_SUCCESS;
    }
    for (int key : w.findOrder) {
      found += RedBlackTreeDataWalk(root, AsPointer(key), CompareKeys, RBT_WALK_SEARCH) != nullptr;
    }
    for (int key : w.deleteOrder) {
      deleted += RedBlackTreeDataDelete(&root, AsPointer(key), CompareKeys) == SUPT_STATUS_SUCCESS;
    }
    Check(state, inserted, found, deleted, root == nullptr);
    RedBlackTreeDetach(&root);
  }
  state.SetItemsProcessed(state.iterations() * 3 * kCount);
}
BENCHMARK(BM_RBTreeRandomInsertFindDelete1M_Library)->Unit(benchmark::kMillisecond);

void BM_RBTreeRandomInsertFindDelete1M_StdMap(benchmark::State& state) {
  const Workload& w = Keys();
  for (auto _ : state) {
    std::map<int, int> map;
    std::size_t inserted = 0, found = 0, deleted = 0;
    for (int key : w.insertOrder) inserted += map.emplace(key, key).second;
    for (int key : w.findOrder) found += map.find(key) != map.end();
    for (int key : w.deleteOrder) deleted += map.erase(key);
    Check(state, inserted, found, deleted, map.empty());
  }
  state.SetItemsProcessed(state.iterations() * 3 * kCount);
}
BENCHMARK(BM_RBTreeRandomInsertFindDelete1M_StdMap)->Unit(benchmark::kMillisecond);

void BM_RBTreeRandomInsertFindDelete1M_GTree(benchmark::State& state) {
  const Workload& w = Keys();
  for (auto _ : state) {
    GTree* tree = g_tree_new(CompareGKeys);
    std::size_t inserted = 0, found = 0, deleted = 0;
    for (int key : w.insertOrder) {
      g_tree_insert(tree, AsPointer(key), AsPointer(key));
      ++inserted;
    }
    for (int key : w.findOrder) found += g_tree_lookup(tree, AsPointer(key)) != nullptr;
    for (int key : w.deleteOrder) deleted += g_tree_remove(tree, AsPointer(key));
    bool empty = g_tree_nnodes(tree) == 0;
    g_tree_destroy(tree);
    Check(state, inserted, found, deleted, empty);
  }
  state.SetItemsProcessed(state.iterations() * 3 * kCount);
}
BENCHMARK(BM_RBTreeRandomInsertFindDelete1M_GTree)->Unit(benchmark::kMillisecond);

}  // namespace
