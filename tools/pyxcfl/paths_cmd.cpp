// pyxcfl paths [PRODUCT] and pyxcfl expand TEXT: the install-path cache as the suite's
// programs see it, built from the product registry and the environment overrides.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tool.h"

namespace pyxcfl_tool {
namespace {

struct PathKind {
  const char* name;
  u32 type;
};

// The order here is the order of a product's rows in the output.
constexpr PathKind kKinds[] = {
    {"install", SUPT_PATH_INSTALL}, {"ini", SUPT_PATH_INI},
    {"vardata", SUPT_PATH_VARDATA}, {"log", SUPT_PATH_LOG},
    {"configtool", SUPT_PATH_CONFIGTOOL},
};

constexpr std::size_t kProductCount = sizeof pGKnownProductIDS / sizeof pGKnownProductIDS[0];

// Attaches the registry and the cache; 0, or the exit status after saying why not.
int AttachCache(const Options& options) {
  if (SelectRegistry(options) == nullptr) {
    // The detach is made even though no registry was selected, so a caller that gets a nonzero
    // status has nothing to undo.
    OSSuptDetach();
    return Fail(SUPT_STATUS_NOT_FOUND, "no product registry file");
  }
  if (InstallPathCacheAttach() != TRUE) {
    // A failed attach is also followed by its detach, then the registry is let go, in the same
    // order as DetachCache.
    InstallPathCacheDetach();
    OSSuptDetach();
    return Fail(SUPT_STATUS_NO_MEMORY, "cannot build the install-path cache");
  }
  return 0;
}

// Undoes AttachCache in reverse, the cache before the registry; call it only after AttachCache
// returned 0.
void DetachCache() {
  InstallPathCacheDetach();
  OSSuptDetach();
}

// A product's row of the table by short identifier (any case) or number; null when unknown.
const ProductIDEntry* FindProduct(const std::string& text) {
  u32 id = SUPTMiscProductSIDToID(text.c_str());
  // 0 means the text is no known short identifier, so it is tried as a decimal number.
  if (id == 0) {
    errno = 0;
    char* end = nullptr;
    long long number = std::strtoll(text.c_str(), &end, 10);
    // Empty text needs its own test, because strtoll then leaves end on the terminator just as a
    // full parse does.
    if (text.empty() || errno != 0 || *end != '\0') return nullptr;
    // The cast lets a negative number, as PrintPath shows identifiers with the top bit set, match
    // its unsigned form: -1 becomes 4294967295.
    id = static_cast<u32>(number);
  }
  for (const ProductIDEntry& product : pGKnownProductIDS) {
    // The loop variable must stay a reference: the result points into the table itself, and
    // RunPaths compares that address.
    if (product.productID == id) return &product;
  }
  return nullptr;
}

void PrintPath(const ProductIDEntry& product, const PathKind& kind) {
  char path[256];
  u32 size = sizeof path;
  SUPT_STATUS status = SUPTMiscGetPathByProductIDandType(product.productID, kind.type, path,
                                                         &size);
  // A failed lookup becomes the text of its row, so one missing path does not stop the table.
  std::string shown = status == SUPT_STATUS_SUCCESS ? std::string(path)
                      : status == SUPT_STATUS_INVALID_DATA
                          ? std::string("- (not on disk)")
                          : std::string("- (") + StatusName(status) + ")";
  std::printf("%-12s %-11d %-11s %s\n", product.pSID, static_cast<s32>(product.productID),
              kind.name, shown.c_str());
}

}  // namespace

int RunPaths(const Options& options, const Args& args) {
  if (args.size() > 1) return Usage("paths takes [PRODUCT]");
  const ProductIDEntry* only = nullptr;
  // The product is looked up before anything is attached, so this return needs no detach.
  if (args.size() == 1 && (only = FindProduct(args[0])) == nullptr) {
    return Usage("unknown product '" + args[0] + "'");
  }
  int failed = AttachCache(options);
  if (failed != 0) return failed;
  std::printf("%-12s %-11s %-11s %s\n", "PRODUCT", "ID", "KIND", "PATH");
  for (std::size_t i = 0; i < kProductCount; ++i) {
    if (only != nullptr && only != &pGKnownProductIDS[i]) continue;
    for (const PathKind& kind : kKinds) PrintPath(pGKnownProductIDS[i], kind);
  }
  DetachCache();
  return 0;
}

int RunExpand(const Options& options, const Args& args) {
  if (args.size() != 1) return Usage("expand takes TEXT");
  int failed = AttachCache(options);
  if (failed != 0) return failed;
  u32 size = 0;
  // The call with no buffer asks for the size; any status other than BUFFER_TOO_SMALL skips the
  // second call and is judged below.
  SUPT_STATUS status = SUPTMiscExpandZtInstallPathString(args[0].c_str(), nullptr, &size);
  std::string expanded;
  if (status == SUPT_STATUS_BUFFER_TOO_SMALL) {
    expanded.assign(size, '\0');
    status = SUPTMiscExpandZtInstallPathString(args[0].c_str(), expanded.data(), &size);
  }
  // Detaching waits until both expansion calls are done, and comes before the status check so that
  // a failure detaches too.
  DetachCache();
  if (status != SUPT_STATUS_SUCCESS) return Fail(status, "expanding '" + args[0] + "'");
  // c_str() stops the output at the first zero, so unused bytes of the buffer are not printed.
  std::printf("%s\n", expanded.c_str());
  return 0;
}

}  // namespace pyxcfl_tool
