// Definitions of the C runtime's calls that the library makes, in the test executable, so that
// they come before the C runtime's (and the sanitizer runtime's) in symbol lookup. Each passes
// on to the next definition (dlsym RTLD_NEXT); a call counts only when it returns into the
// library's code, which keeps GoogleTest, the C runtime's own calls and the test's set-up out of
// reach of any failure.
#include "faults/interposer.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The C runtime's refill function, which its inline character reads call when the stream's buffer
// is empty; declared here because it is defined below.
extern "C" int __uflow(FILE*);

namespace pyxcfl_faults {
namespace {

// --- Where the library's code lies.

std::uintptr_t gLibraryLow = 0;
// The range is half-open, low included and high excluded; a high end of 0 means the library has
// not been found.
std::uintptr_t gLibraryHigh = 0;

// Returning 0 lets dl_iterate_phdr go on to the next object, and 1 stops it at the first match.
int FindLibrary(dl_phdr_info* info, size_t, void*) {
  if (info->dlpi_name == nullptr || std::strstr(info->dlpi_name, "libpyxcfl.so") == nullptr) {
    return 0;
  }
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    // Return addresses lie in executable segments, so the library's data and read-only segments
    // are left out.
    if (segment.p_type != PT_LOAD || (segment.p_flags & PF_X) == 0) continue;
    // Segment addresses are relative to where the object was loaded. With a base of
    // 0x7f0000000000, an offset of 0x1000 and a size of 0x5000, the range is 0x7f0000001000 up to
    // 0x7f0000006000.
    std::uintptr_t low = info->dlpi_addr + segment.p_vaddr;
    std::uintptr_t high = low + segment.p_memsz;
    if (gLibraryLow == 0 || low < gLibraryLow) gLibraryLow = low;
    if (high > gLibraryHigh) gLibraryHigh = high;
  }
  return 1;
}

// The executable's constructors run once every library it needs is loaded.
__attribute__((constructor)) void LocateLibrary() { dl_iterate_phdr(FindLibrary, nullptr); }

// While the range is unset both bounds are 0, no address is below the upper one, and every call
// passes as foreign.
inline bool FromLibrary(void* returnAddress) {
  auto address = reinterpret_cast<std::uintptr_t>(returnAddress);
  return address >= gLibraryLow && address < gLibraryHigh;
}

// --- The armed failure.

std::atomic<bool> gArmed{false};
std::atomic<int> gKind{0};
std::atomic<unsigned> gFailAt{0};
// The number of matching calls since Arm, the first being 1. Resume leaves it alone, so numbering
// runs on across the armed stretches of one run.
std::atomic<unsigned> gCount{0};
std::atomic<bool> gFired{false};
std::atomic<int> gMode{0};

// True when this call of the library's is to fail. extends tells, for a write, whether it
// needs new blocks of the disk, which a disk that filled up refuses from then on.
bool ShouldFail(Kind kind, void* returnAddress, bool extends = true) {
  // The acquire load pairs with the release store in Arm: a thread that sees the fault armed also
  // sees the kind, number and mode set before it.
  if (!gArmed.load(std::memory_order_acquire) || gKind.load() != static_cast<int>(kind)) {
    return false;
  }
  if (!FromLibrary(returnAddress)) return false;
  // Counted only past the filters above, so that call n of a failing run is the same call as n of
  // the counting run.
  const unsigned n = ++gCount;
  // Outside kOnce the failure lasts. With gFailAt 3, calls 1 and 2 pass and 3 fails; call 4 passes
  // under kOnce but fails in the other modes, unless it is a write that needs no new blocks.
  if (gFired.load() && gMode.load() != static_cast<int>(Mode::kOnce)) {
    return kind != Kind::kWrite || extends;
  }
  // The chosen call fails whatever extends says; only the calls after it are let through for
  // overwriting.
  if (gFailAt.load() == 0 || n != gFailAt.load()) return false;
  gFired = true;
  return true;
}

// The first failed write of the short-write fault hands over half its bytes.
bool FirstShortWrite() {
  // Meant to be asked right after ShouldFail returned true. The counter equals gFailAt only at the
  // call that fired, so later failures in this mode write nothing.
  return gMode.load() == static_cast<int>(Mode::kShortWrite) && gCount == gFailAt;
}

// --- Resolving the next definitions. dlsym may allocate; allocations made while the
// allocation functions themselves are being resolved come from a small arena of their own.

template <typename F>
F Next(const char* name) {
  // RTLD_NEXT skips this executable; an ordinary lookup would find the wrapper itself and recurse
  // without end.
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using MallocFn = void* (*)(size_t);
using CallocFn = void* (*)(size_t, size_t);
using ReallocFn = void* (*)(void*, size_t);
using FreeFn = void (*)(void*);
MallocFn gMalloc = nullptr;
CallocFn gCalloc = nullptr;
ReallocFn gRealloc = nullptr;
FreeFn gFree = nullptr;
// Per thread, because the allocations to divert are those dlsym makes in the thread that is
// resolving.
thread_local bool tResolving = false;

alignas(16) unsigned char gArena[64 * 1024];
std::atomic<size_t> gArenaUsed{0};

bool InArena(const void* p) {
  auto* bytes = static_cast<const unsigned char*>(p);
  return bytes >= gArena && bytes < gArena + sizeof gArena;
}

void* ArenaAlloc(size_t size) {
  // Adds a 16-byte header and rounds up to 16, which keeps every block aligned: a size of 20 takes
  // 48 bytes, a size of 16 takes 32.
  size_t need = (size + 31) & ~size_t{15};
  // The atomic addition reserves the space, so two threads never get the same bytes. Nothing is
  // ever given back.
  size_t at = gArenaUsed.fetch_add(need);
  if (at + need > sizeof gArena) return nullptr;
  // The size sits 16 bytes before the block, where realloc reads it to know how much to copy.
  std::memcpy(gArena + at, &size, sizeof size);
  return gArena + at + 16;
}

bool ResolveAllocation() {
  // gFree is assigned last below, so once it is set the other three are too. Keep that order.
  if (gFree != nullptr) return true;
  // Reached when dlsym allocates during the lookups below; false sends the caller to the arena
  // instead of into a second lookup.
  if (tResolving) return false;
  tResolving = true;
  gMalloc = Next<MallocFn>("malloc");
  gCalloc = Next<CallocFn>("calloc");
  gRealloc = Next<ReallocFn>("realloc");
  gFree = Next<FreeFn>("free");
  tResolving = false;
  return true;
}

// --- Blocks the library allocated and nobody freed yet: an open-addressing table of
// pointers under a spin lock, sized far beyond what one test keeps alive. The pointers are kept
// disguised, so that LeakSanitizer does not take the table for a reference to the blocks.

constexpr size_t kSlots = size_t{1} << 17;
// An empty slot ends a search, while a tombstone does not. Static storage starts as zeros, so the
// table is ready before any constructor runs, when the first allocations may already arrive.
constexpr std::uintptr_t kEmpty = 0;
constexpr std::uintptr_t kTombstone = 1;
constexpr std::uintptr_t kDisguise = static_cast<std::uintptr_t>(0xA5A5A5A5A5A5A5A5ull);
std::uintptr_t gSlots[kSlots];
size_t gLive = 0;
// Held inside malloc and free, so nothing under it may allocate or free: a nested free would enter
// Untrack and spin forever.
std::atomic_flag gTableLock = ATOMIC_FLAG_INIT;

struct TableHold {
  TableHold() {
    while (gTableLock.test_and_set(std::memory_order_acquire)) {
    }
  }
  ~TableHold() { gTableLock.clear(std::memory_order_release); }
};

std::uintptr_t Disguised(const void* p) { return reinterpret_cast<std::uintptr_t>(p) ^ kDisguise; }

size_t SlotOf(const void* p) {
  auto value = reinterpret_cast<std::uintptr_t>(p);
  // The shift drops the low bits, which are zero in blocks aligned to 16, and the multiplication
  // spreads neighbours: 0x10 goes to slot 96689 and 0x20 to slot 62306.
  return (value >> 4) * 2654435761u % kSlots;
}

void Track(void* p) {
  if (p == nullptr) return;
  TableHold hold;
  for (size_t i = SlotOf(p), probes = 0; probes < kSlots; i = (i + 1) % kSlots, ++probes) {
    // A tombstone may be reused at once, without searching further, because a live block is
    // entered only once. If all slots are taken, the block goes uncounted.
    if (gSlots[i] == kEmpty || gSlots[i] == kTombstone) {
      gSlots[i] = Disguised(p);
      ++gLive;
      return;
    }
  }
}

void Untrack(void* p) {
  if (p == nullptr) return;
  TableHold hold;
  for (size_t i = SlotOf(p), probes = 0; probes < kSlots; i = (i + 1) % kSlots, ++probes) {
    // The pointer was never tracked, as for a block the test itself allocated; the count stays as
    // it is.
    if (gSlots[i] == kEmpty) return;
    if (gSlots[i] == Disguised(p)) {
      // Clearing the slot to empty would break longer probe chains. If two blocks hash to slot 5
      // and the second lies in 6, emptying 5 would hide the second from its own release.
      gSlots[i] = kTombstone;
      --gLive;
      return;
    }
  }
}

void MarkError(FILE* stream) {
  // Sets the flag that ferror reads, through the C runtime's own stream structure.
  if (stream != nullptr) stream->_flags |= _IO_ERR_SEEN;
}

// Half of the bytes of an I/O vector, for a short write.
int HalfVector(const iovec* iov, int count, iovec* half) {
  size_t total = 0;
  for (int i = 0; i < count; ++i) total += iov[i].iov_len;
  // Three pieces of 10 bytes give 15, so the result is one piece of 10 and one of 5, and 2 is
  // returned. A total of 0 or 1 gives no pieces, and the callers then fail outright.
  size_t left = total / 2;
  int used = 0;
  for (int i = 0; i < count && left > 0 && used < 64; ++i) {
    half[used] = iov[i];
    // Only the copy is shortened; the caller's vector stays intact for a retry.
    if (half[used].iov_len > left) half[used].iov_len = left;
    left -= half[used].iov_len;
    ++used;
  }
  return used;
}

// A full disk refuses only new blocks: a write over bytes the file already has goes through.
// offset -1 is the descriptor's position (the end for a descriptor opened to append).
bool Extends(int fd, off_t offset, size_t size) {
  struct stat st;
  // When the size cannot be learned, the write counts as extending and so can be refused.
  if (::fstat(fd, &st) != 0) return true;
  if (offset < 0) {
    const int flags = ::fcntl(fd, F_GETFL);
    offset = (flags >= 0 && (flags & O_APPEND) != 0) ? st.st_size : ::lseek(fd, 0, SEEK_CUR);
  }
  // In a file of 100 bytes, 20 bytes at offset 80 end at 100 and need nothing new, while at 90
  // they end at 110 and extend it. A descriptor without a position, such as a pipe, leaves offset
  // at -1 and counts as extending.
  return offset < 0 || offset + static_cast<off_t>(size) > st.st_size;
}

size_t VectorBytes(const iovec* iov, int count) {
  size_t total = 0;
  for (int i = 0; i < count; ++i) total += iov[i].iov_len;
  return total;
}

bool IsWriter(FILE* stream) {
  static auto next = Next<int (*)(int, int, ...)>("fcntl");
  int fd = fileno(stream);
  // Streams without a descriptor, such as memory streams, are not treated as writers.
  if (fd < 0) return false;
  int flags = next(fd, F_GETFL);
  return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
}

// Covers both process-owned and open-file-description locks; FcntlFault picks the error code by
// it.
bool IsLockCommand(int cmd) {
  return cmd == F_SETLK || cmd == F_SETLKW || cmd == F_GETLK || cmd == F_OFD_SETLK ||
         cmd == F_OFD_SETLKW || cmd == F_OFD_GETLK;
}

}  // namespace

void Arm(Kind kind, unsigned failAt, Mode mode) {
  // Disarmed first and armed last, so no other thread meets a half-set fault, such as the new
  // number with the old kind.
  gArmed = false;
  gKind = static_cast<int>(kind);
  gFailAt = failAt;
  gCount = 0;
  gFired = false;
  gMode = static_cast<int>(mode);
  gArmed.store(true, std::memory_order_release);
}

unsigned Disarm() {
  // The count and the fired flag survive, so they can be read afterwards and Resume can carry on
  // from them.
  gArmed = false;
  return gCount.load();
}

// Unlike Arm it resets nothing: a lasting failure that has fired still holds in the next armed
// stretch.
void Resume() { gArmed.store(true, std::memory_order_release); }

bool Fired() { return gFired.load(); }

std::size_t LiveLibraryBlocks() {
  TableHold hold;
  return gLive;
}

bool LibraryRangeKnown() {
  // A second search for a library that was not yet loaded when the constructor ran.
  if (gLibraryHigh == 0) dl_iterate_phdr(FindLibrary, nullptr);
  return gLibraryHigh != 0;
}

// The exchange disarms and remembers the earlier state in one step. Pauses may nest: the inner one
// finds the fault disarmed, and only the outer one arms it again.
Pause::Pause() : wasArmed_(gArmed.exchange(false)) {}
Pause::~Pause() {
  if (wasArmed_) gArmed = true;
}

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::kAlloc:
      return "alloc";
    case Kind::kWrite:
      return "write";
    case Kind::kSync:
      return "fsync";
    case Kind::kRename:
      return "rename";
    case Kind::kOpen:
      return "open";
    case Kind::kFcntl:
      return "fcntl";
    case Kind::kRead:
      return "read";
  }
  return "?";
}

}  // namespace pyxcfl_faults

using pyxcfl_faults::Kind;
using pyxcfl_faults::Next;
using pyxcfl_faults::ShouldFail;
namespace pf = pyxcfl_faults;

// A macro, because it must be expanded in the wrapper itself; inside a helper function it would
// yield an address in the wrapper instead of in the wrapper's caller.
#define RETURN_ADDRESS() __builtin_return_address(0)

extern "C" {

// --- Allocation.

void* malloc(size_t size) {
  if (!pf::ResolveAllocation()) return pf::ArenaAlloc(size);
  void* caller = RETURN_ADDRESS();
  if (ShouldFail(Kind::kAlloc, caller)) {
    errno = ENOMEM;
    return nullptr;
  }
  void* p = pf::gMalloc(size);
  // Only the immediate caller matters: an allocation made for the library by another shared object
  // returns into that object and is neither tracked nor failed.
  if (pf::FromLibrary(caller)) pf::Track(p);
  return p;
}

void* calloc(size_t count, size_t size) {
  if (!pf::ResolveAllocation()) {
    void* p = pf::ArenaAlloc(count * size);
    if (p != nullptr) std::memset(p, 0, count * size);
    return p;
  }
  void* caller = RETURN_ADDRESS();
  if (ShouldFail(Kind::kAlloc, caller)) {
    errno = ENOMEM;
    return nullptr;
  }
  void* p = pf::gCalloc(count, size);
  if (pf::FromLibrary(caller)) pf::Track(p);
  return p;
}

void* realloc(void* old, size_t size) {
  if (!pf::ResolveAllocation()) return pf::ArenaAlloc(size);
  void* caller = RETURN_ADDRESS();
  // The next realloc does not know arena blocks, so the content moves to the heap, cut to the
  // smaller of the two sizes. Such a move is neither counted nor tracked.
  if (pf::InArena(old)) {
    size_t oldSize;
    std::memcpy(&oldSize, static_cast<unsigned char*>(old) - 16, sizeof oldSize);
    void* p = pf::gMalloc(size);
    if (p != nullptr) std::memcpy(p, old, oldSize < size ? oldSize : size);
    return p;
  }
  // As with a genuine failure, the old block stays valid, still tracked and still owned by the
  // caller.
  if (ShouldFail(Kind::kAlloc, caller)) {
    errno = ENOMEM;
    return nullptr;
  }
  void* p = pf::gRealloc(old, size);
  // The old entry goes only if the old block did; size 0 may free it and return null, which Track
  // ignores. The new block is the library's only if the library made this call.
  if (p != nullptr || size == 0) {
    pf::Untrack(old);
    if (pf::FromLibrary(caller)) pf::Track(p);
  }
  return p;
}

void free(void* p) {
  // Arena blocks must never reach the real free, which did not allocate them.
  if (p == nullptr || pf::InArena(p)) return;
  if (!pf::ResolveAllocation()) return;
  // Before the real free: afterwards another thread could be handed the same address and track it,
  // and this call would then remove the new entry.
  pf::Untrack(p);
  pf::gFree(p);
}

char* strdup(const char* text) {
  if (!pf::ResolveAllocation()) return nullptr;
  void* caller = RETURN_ADDRESS();
  if (ShouldFail(Kind::kAlloc, caller)) {
    errno = ENOMEM;
    return nullptr;
  }
  size_t size = std::strlen(text) + 1;
  // Copied by hand, since the next strdup would allocate on its own account and the block would
  // need the same tracking anyway.
  auto* copy = static_cast<char*>(pf::gMalloc(size));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text, size);
  if (pf::FromLibrary(caller)) pf::Track(copy);
  return copy;
}

// --- Writes.

ssize_t write(int fd, const void* data, size_t size) {
  static auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
  if (ShouldFail(Kind::kWrite, RETURN_ADDRESS(), pf::Extends(fd, -1, size))) {
    // A short write reports success for half: 10 bytes give 5 and no error. One byte cannot be
    // halved, so it fails outright. If the caller retries the rest, that is a later call, refused
    // when it extends the file.
    if (pf::FirstShortWrite() && size > 1) return next(fd, data, size / 2);
    errno = ENOSPC;
    return -1;
  }
  return next(fd, data, size);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
  static auto next = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  if (ShouldFail(Kind::kWrite, RETURN_ADDRESS(), pf::Extends(fd, offset, size))) {
    if (pf::FirstShortWrite() && size > 1) return next(fd, data, size / 2, offset);
    errno = ENOSPC;
    return -1;
  }
  return next(fd, data, size, offset);
}

ssize_t writev(int fd, const iovec* iov, int count) {
  static auto next = Next<ssize_t (*)(int, const iovec*, int)>("writev");
  if (ShouldFail(Kind::kWrite, RETURN_ADDRESS(),
                 pf::Extends(fd, -1, pf::VectorBytes(iov, count)))) {
    // As many entries as HalfVector fills at most; the two limits must change together.
    iovec half[64];
    int used = pf::FirstShortWrite() ? pf::HalfVector(iov, count, half) : 0;
    if (used > 0) return next(fd, half, used);
    errno = ENOSPC;
    return -1;
  }
  return next(fd, iov, count);
}

ssize_t pwritev(int fd, const iovec* iov, int count, off_t offset) {
  static auto next = Next<ssize_t (*)(int, const iovec*, int, off_t)>("pwritev");
  if (ShouldFail(Kind::kWrite, RETURN_ADDRESS(),
                 pf::Extends(fd, offset, pf::VectorBytes(iov, count)))) {
    iovec half[64];
    int used = pf::FirstShortWrite() ? pf::HalfVector(iov, count, half) : 0;
    if (used > 0) return next(fd, half, used, offset);
    errno = ENOSPC;
    return -1;
  }
  return next(fd, iov, count, offset);
}

using StreamWrite = size_t (*)(const void*, size_t, size_t, FILE*);

// Both stream writes fail alike: half the items written or none, the stream's error flag set.
static size_t FailedStreamWrite(StreamWrite next, const void* data, size_t size, size_t count,
                                FILE* stream) {
  // Halves items, not bytes: 100 items of size 1 give 50, but one item of size 100 gives none.
  size_t done = pf::FirstShortWrite() ? next(data, size, count / 2, stream) : 0;
  pf::MarkError(stream);
  // Set after the partial write, which may change errno itself.
  errno = ENOSPC;
  return done;
}

size_t fwrite(const void* data, size_t size, size_t count, FILE* stream) {
  static auto next = Next<StreamWrite>("fwrite");
  // The stream's buffer hides where the bytes will land, so extends keeps its default of true, and
  // after a lasting failure every stream write fails.
  if (ShouldFail(Kind::kWrite, RETURN_ADDRESS())) {
    return FailedStreamWrite(next, data, size, count, stream);
  }
  return next(data, size, count, stream);
}

size_t fwrite_unlocked(const void* data, size_t size, size_t count, FILE* stream) {
  static auto next = Next<StreamWrite>("fwrite_unlocked");
  if (ShouldFail(Kind::kWrite, RETURN_ADDRESS())) {
    return FailedStreamWrite(next, data, size, count, stream);
  }
  return next(data, size, count, stream);
}

int fputs_unlocked(const char* text, FILE* stream) {
  static auto next = Next<int (*)(const char*, FILE*)>("fputs_unlocked");
  static auto nextWrite = Next<size_t (*)(const void*, size_t, size_t, FILE*)>("fwrite_unlocked");
  if (ShouldFail(Kind::kWrite, RETURN_ADDRESS())) {
    // Half the text goes into the stream, yet the caller learns only of the failure.
    if (pf::FirstShortWrite()) nextWrite(text, 1, std::strlen(text) / 2, stream);
    pf::MarkError(stream);
    errno = ENOSPC;
    return EOF;
  }
  return next(text, stream);
}

int fputs(const char* text, FILE* stream) {
  static auto next = Next<int (*)(const char*, FILE*)>("fputs");
  static auto nextWrite = Next<size_t (*)(const void*, size_t, size_t, FILE*)>("fwrite");
  if (ShouldFail(Kind::kWrite, RETURN_ADDRESS())) {
    if (pf::FirstShortWrite()) nextWrite(text, 1, std::strlen(text) / 2, stream);
    pf::MarkError(stream);
    errno = ENOSPC;
    return EOF;
  }
  return next(text, stream);
}

// A flush that fails on a full disk loses what was buffered: it is discarded, so that a later
// close cannot write it after all.
int fflush(FILE* stream) {
  static auto next = Next<int (*)(FILE*)>("fflush");
  // A null stream asks for all streams to be flushed; that is passed on without being counted.
  if (stream != nullptr && ShouldFail(Kind::kWrite, RETURN_ADDRESS())) {
    __fpurge(stream);
    pf::MarkError(stream);
    errno = ENOSPC;
    return EOF;
  }
  return next(stream);
}

int fclose(FILE* stream) {
  static auto next = Next<int (*)(FILE*)>("fclose");
  void* caller = RETURN_ADDRESS();
  // The order matters: closing a null or read-only stream must not use up a number in the write
  // count.
  if (stream != nullptr && pf::IsWriter(stream) && ShouldFail(Kind::kWrite, caller)) {
    __fpurge(stream);
    // The stream is closed all the same, as a failing fclose does, so its descriptor is not left
    // open and the caller must not use it again. The purge before it keeps buffered bytes from
    // being written.
    next(stream);
    errno = ENOSPC;
    return EOF;
  }
  return next(stream);
}

// --- Putting on disk, renames.

int fsync(int fd) {
  static auto next = Next<int (*)(int)>("fsync");
  if (ShouldFail(Kind::kSync, RETURN_ADDRESS())) {
    errno = EIO;
    return -1;
  }
  return next(fd);
}

int fdatasync(int fd) {
  static auto next = Next<int (*)(int)>("fdatasync");
  // Shares the count with fsync, so the nth sync may be either call.
  if (ShouldFail(Kind::kSync, RETURN_ADDRESS())) {
    errno = EIO;
    return -1;
  }
  return next(fd);
}

int rename(const char* from, const char* to) {
  static auto next = Next<int (*)(const char*, const char*)>("rename");
  // Fails before the real call, so both names stay as they were.
  if (ShouldFail(Kind::kRename, RETURN_ADDRESS())) {
    errno = EIO;
    return -1;
  }
  return next(from, to);
}

// --- Opening.

int open(const char* path, int flags, ...) {
  static auto next = Next<int (*)(const char*, int, ...)>("open");
  va_list args;
  va_start(args, flags);
  // The mode argument exists only when a file may be created; for other flags 0 is passed on.
  mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(args, mode_t) : 0;
  va_end(args);
  // Nothing is opened or created, so no new file may be expected after the fault.
  if (ShouldFail(Kind::kOpen, RETURN_ADDRESS())) {
    errno = EMFILE;
    return -1;
  }
  return next(path, flags, mode);
}

// The name that code built for large files may link to; it needs its own wrapper but shares the
// count of open.
int open64(const char* path, int flags, ...) {
  static auto next = Next<int (*)(const char*, int, ...)>("open64");
  va_list args;
  va_start(args, flags);
  mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(args, mode_t) : 0;
  va_end(args);
  if (ShouldFail(Kind::kOpen, RETURN_ADDRESS())) {
    errno = EMFILE;
    return -1;
  }
  return next(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
  static auto next = Next<int (*)(int, const char*, int, ...)>("openat");
  va_list args;
  va_start(args, flags);
  mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(args, mode_t) : 0;
  va_end(args);
  if (ShouldFail(Kind::kOpen, RETURN_ADDRESS())) {
    errno = EMFILE;
    return -1;
  }
  return next(dir, path, flags, mode);
}

FILE* fopen(const char* path, const char* mode) {
  static auto next = Next<FILE* (*)(const char*, const char*)>("fopen");
  // Counts once: the open that the C runtime makes for it does not return into the library.
  if (ShouldFail(Kind::kOpen, RETURN_ADDRESS())) {
    errno = EMFILE;
    return nullptr;
  }
  return next(path, mode);
}

FILE* fdopen(int fd, const char* mode) {
  static auto next = Next<FILE* (*)(int, const char*)>("fdopen");
  // The descriptor stays open and remains the caller's to close, as after a genuine failure.
  if (ShouldFail(Kind::kOpen, RETURN_ADDRESS())) {
    errno = EMFILE;
    return nullptr;
  }
  return next(fd, mode);
}

int mkostemp(char* pattern, int flags) {
  static auto next = Next<int (*)(char*, int)>("mkostemp");
  // The pattern is left unchanged and no file is created.
  if (ShouldFail(Kind::kOpen, RETURN_ADDRESS())) {
    errno = EMFILE;
    return -1;
  }
  return next(pattern, flags);
}

// --- Record locks and descriptor flags.

static int FcntlFault(int cmd) {
  errno = pf::IsLockCommand(cmd) ? ENOLCK : EINVAL;
  return -1;
}

int fcntl(int fd, int cmd, ...) {
  static auto next = Next<int (*)(int, int, ...)>("fcntl");
  va_list args;
  va_start(args, cmd);
  // Fetched as a pointer whatever the command, which has room for an integer argument as well, and
  // passed on as it came; commands that take no argument ignore it.
  void* arg = va_arg(args, void*);
  va_end(args);
  if (ShouldFail(Kind::kFcntl, RETURN_ADDRESS())) return FcntlFault(cmd);
  return next(fd, cmd, arg);
}

int fcntl64(int fd, int cmd, ...) {
  static auto next = Next<int (*)(int, int, ...)>("fcntl64");
  va_list args;
  va_start(args, cmd);
  void* arg = va_arg(args, void*);
  va_end(args);
  if (ShouldFail(Kind::kFcntl, RETURN_ADDRESS())) return FcntlFault(cmd);
  return next(fd, cmd, arg);
}

// --- Reads. A failed stdio read marks the stream, as a real read error does, so that the
// caller can tell it from the end of the file.

ssize_t read(int fd, void* data, size_t size) {
  static auto next = Next<ssize_t (*)(int, void*, size_t)>("read");
  // The real read is not made, so the file position stays and a later read still gets the same
  // bytes.
  if (ShouldFail(Kind::kRead, RETURN_ADDRESS())) {
    errno = EIO;
    return -1;
  }
  return next(fd, data, size);
}

ssize_t pread(int fd, void* data, size_t size, off_t offset) {
  static auto next = Next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
  if (ShouldFail(Kind::kRead, RETURN_ADDRESS())) {
    errno = EIO;
    return -1;
  }
  return next(fd, data, size, offset);
}

char* fgets(char* line, int size, FILE* stream) {
  static auto next = Next<char* (*)(char*, int, FILE*)>("fgets");
  if (ShouldFail(Kind::kRead, RETURN_ADDRESS())) {
    // fgets returns null at the end of the file too; only the flag tells the two apart.
    pf::MarkError(stream);
    errno = EIO;
    return nullptr;
  }
  return next(line, size, stream);
}

char* fgets_unlocked(char* line, int size, FILE* stream) {
  static auto next = Next<char* (*)(char*, int, FILE*)>("fgets_unlocked");
  if (ShouldFail(Kind::kRead, RETURN_ADDRESS())) {
    pf::MarkError(stream);
    errno = EIO;
    return nullptr;
  }
  return next(line, size, stream);
}

size_t fread(void* data, size_t size, size_t count, FILE* stream) {
  static auto next = Next<size_t (*)(void*, size_t, size_t, FILE*)>("fread");
  if (ShouldFail(Kind::kRead, RETURN_ADDRESS())) {
    pf::MarkError(stream);
    errno = EIO;
    // Fails with no items at all; reads have no partial form of the fault.
    return 0;
  }
  return next(data, size, count, stream);
}

size_t fread_unlocked(void* data, size_t size, size_t count, FILE* stream) {
  static auto next = Next<size_t (*)(void*, size_t, size_t, FILE*)>("fread_unlocked");
  if (ShouldFail(Kind::kRead, RETURN_ADDRESS())) {
    pf::MarkError(stream);
    errno = EIO;
    return 0;
  }
  return next(data, size, count, stream);
}

ssize_t __getdelim(char** line, size_t* size, int delimiter, FILE* stream) {
  static auto next = Next<ssize_t (*)(char**, size_t*, int, FILE*)>("__getdelim");
  // The line buffer and its size are left as they were, and the caller still has to free the
  // buffer. One the C runtime allocates here is not tracked as the library's.
  if (ShouldFail(Kind::kRead, RETURN_ADDRESS())) {
    pf::MarkError(stream);
    errno = EIO;
    return -1;
  }
  return next(line, size, delimiter, stream);
}

int __uflow(FILE* stream) {
  static auto next = Next<int (*)(FILE*)>("__uflow");
  // Only refills are counted; characters taken from a filled buffer never come here.
  if (ShouldFail(Kind::kRead, RETURN_ADDRESS())) {
    pf::MarkError(stream);
    errno = EIO;
    return EOF;
  }
  return next(stream);
}

}  // extern "C"
