// One million random inserts, finds and deletes: the red-black tree through its C interface and
// a comparison callback, against std::map<int, void*> doing the same work.
//
// Both sides hold the int key inside the node: the tree's data pointer carries the key's value
// (keys start at 1, so no data pointer is null) just as the map's node carries its int.
#include <benchmark/benchmark.h>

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

s32 CompareKeys(const void* key, void* data) {
  uptr a = reinterpret_cast<uptr>(key);
  uptr b = reinterpret_cast<uptr>(data);
  return a < b ? -1 : (a > b ? 1 : 0);
}

void BM_RandomInsertFindDelete1M_Library(benchmark::State& state) {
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
    if (inserted != kCount || found != kCount || deleted != kCount || root != nullptr) {
      state.SkipWithError("tree lost entries");
    }
    RedBlackTreeDetach(&root);
  }
  state.SetItemsProcessed(state.iterations() * 3 * kCount);
}
BENCHMARK(BM_RandomInsertFindDelete1M_Library)->Unit(benchmark::kMillisecond);

void BM_RandomInsertFindDelete1M_StdMap(benchmark::State& state) {
  const Workload& w = Keys();
  for (auto _ : state) {
    std::map<int, void*> map;
    std::size_t inserted = 0, found = 0, deleted = 0;
    for (int key : w.insertOrder) inserted += map.emplace(key, AsPointer(key)).second;
    for (int key : w.findOrder) found += map.find(key) != map.end();
    for (int key : w.deleteOrder) deleted += map.erase(key);
    if (inserted != kCount || found != kCount || deleted != kCount || !map.empty()) {
      state.SkipWithError("map lost entries");
    }
  }
  state.SetItemsProcessed(state.iterations() * 3 * kCount);
}
BENCHMARK(BM_RandomInsertFindDelete1M_StdMap)->Unit(benchmark::kMillisecond);

}  // namespace
