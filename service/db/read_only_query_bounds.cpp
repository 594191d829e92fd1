/*
 * Meters what one query takes from SQLite's heap and from temporary files, and refuses more once a
 * limit is reached. Wrappers around the process-wide allocator and around the default VFS find the
 * running query's budget through a thread-local pointer; with no budget set, they pass calls
 * straight on. Reads and writes of metered files also look at the deadline, which is how a long
 * sort gets stopped. The allocator must be installed before SQLite initialises, and a budget must
 * outlive the connections opened under it.
 */
#include "service/db/read_only_query_bounds.h"

#include <algorithm>
#include <mutex>

namespace mw {
namespace {

// The budget of the query running on this thread. SQLite's sorter could
// hand work to helper threads; the query's connection is allowed none
// (SQLITE_LIMIT_WORKER_THREADS), so all it allocates is allocated here.
thread_local QueryBudget* current_budget = nullptr;

// The allocator SQLite had before the wrappers, filled by install_query_heap_accounting; each
// wrapper ends up calling it.
sqlite3_mem_methods base_heap{};
bool heap_installed = false;

std::size_t block_size(void* block) { return static_cast<std::size_t>(base_heap.xSize(block)); }

// The request is checked before the allocation but the block's real size is charged after it,
// since the allocator may round up. Null is what SQLite takes as out of memory.
void* budget_malloc(int bytes) {
  QueryBudget* budget = current_budget;
  if (budget && !budget->room_for_heap(static_cast<std::size_t>(std::max(bytes, 0)))) return nullptr;
  void* block = base_heap.xMalloc(bytes);
  if (budget && block) budget->add_heap(block_size(block));
  return block;
}

// The size has to be read before the block is freed.
void budget_free(void* block) {
  if (QueryBudget* budget = current_budget; budget && block) budget->give_heap(block_size(block));
  base_heap.xFree(block);
}

// Only growth needs room: going from 100 to 260 bytes asks for 160. On failure the old block is
// still alive, so its charge stays.
void* budget_realloc(void* block, int bytes) {
  QueryBudget* budget = current_budget;
  if (!budget || !block) return base_heap.xRealloc(block, bytes);
  const std::size_t before = block_size(block);
  const auto wanted = static_cast<std::size_t>(std::max(bytes, 0));
  if (wanted > before && !budget->room_for_heap(wanted - before)) return nullptr;
  void* moved = base_heap.xRealloc(block, bytes);
  if (moved) {
    budget->give_heap(before);
    budget->add_heap(block_size(moved));
  }
  return moved;
}

int budget_size(void* block) { return base_heap.xSize(block); }
int budget_roundup(int bytes) { return base_heap.xRoundup(bytes); }
int budget_init(void* data) { return base_heap.xInit(data); }
void budget_shutdown(void* data) { base_heap.xShutdown(data); }

// A temporary file of the query: its bytes so far count against the budget
// of the thread that opened it. The default VFS's own file follows it.
struct BoundedFile {
  // Must stay the first member, because SQLite holds the object as a sqlite3_file pointer and
  // bounded() casts it back.
  sqlite3_file base;
  QueryBudget* budget;
  // The highest end offset charged so far, not the sum of the writes.
  sqlite3_int64 counted;
  sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};
// The default VFS's file follows at the next multiple of eight.
static_assert(sizeof(BoundedFile) % alignof(sqlite3_int64) == 0);

BoundedFile* bounded(sqlite3_file* file) { return reinterpret_cast<BoundedFile*>(file); }
sqlite3_file* real(sqlite3_file* file) { return bounded(file)->real(); }

int file_close(sqlite3_file* file) {
  BoundedFile* own = bounded(file);
  own->budget->give_temp(static_cast<std::size_t>(own->counted));
  return own->real()->pMethods->xClose(own->real());
}

// The I/O error only ends the statement; the caller checks deadline.passed first and so reports
// the time limit.
int file_read(sqlite3_file* file, void* into, int bytes, sqlite3_int64 offset) {
  if (deadline_passed(bounded(file)->budget->deadline())) return SQLITE_IOERR_READ;
  return real(file)->pMethods->xRead(real(file), into, bytes, offset);
}

int file_write(sqlite3_file* file, const void* from, int bytes, sqlite3_int64 offset) {
  BoundedFile* own = bounded(file);
  if (deadline_passed(own->budget->deadline())) return SQLITE_IOERR_WRITE;
  // Charges only what extends the file: with 4096 counted, 4096 bytes at offset 8192 end at 12288
  // and take 8192, gap included. Rewriting earlier bytes takes nothing.
  const sqlite3_int64 end = offset + bytes;
  if (end > own->counted) {
    if (!own->budget->take_temp(static_cast<std::size_t>(end - own->counted))) return SQLITE_FULL;
    own->counted = end;
  }
  return own->real()->pMethods->xWrite(own->real(), from, bytes, offset);
}

int file_truncate(sqlite3_file* file, sqlite3_int64 size) {
  BoundedFile* own = bounded(file);
  if (size < own->counted) {
    own->budget->give_temp(static_cast<std::size_t>(own->counted - size));
    own->counted = size;
  }
  return own->real()->pMethods->xTruncate(own->real(), size);
}

// The forwarders pass the inner file, since the default VFS's methods expect their own structure
// and not the wrapper.
int file_sync(sqlite3_file* file, int flags) { return real(file)->pMethods->xSync(real(file), flags); }
int file_size(sqlite3_file* file, sqlite3_int64* size) { return real(file)->pMethods->xFileSize(real(file), size); }
int file_lock(sqlite3_file* file, int level) { return real(file)->pMethods->xLock(real(file), level); }
int file_unlock(sqlite3_file* file, int level) { return real(file)->pMethods->xUnlock(real(file), level); }
int file_reserved(sqlite3_file* file, int* out) { return real(file)->pMethods->xCheckReservedLock(real(file), out); }
int file_sector_size(sqlite3_file* file) { return real(file)->pMethods->xSectorSize(real(file)); }
int file_characteristics(sqlite3_file* file) { return real(file)->pMethods->xDeviceCharacteristics(real(file)); }

int file_control(sqlite3_file* file, int op, void* arg) {
  // Hints that grow the file ahead of its writes would take disk space the
  // budget never sees.
  if (op == SQLITE_FCNTL_SIZE_HINT || op == SQLITE_FCNTL_CHUNK_SIZE) return SQLITE_OK;
  return real(file)->pMethods->xFileControl(real(file), op, arg);
}

// Version 1: no shared memory (temporary files need none) and no memory
// mapping, so every byte a sort reads or writes passes through here.
constexpr sqlite3_io_methods kBoundedMethods{
    .iVersion = 1,
    .xClose = file_close,
    .xRead = file_read,
    .xWrite = file_write,
    .xTruncate = file_truncate,
    .xSync = file_sync,
    .xFileSize = file_size,
    .xLock = file_lock,
    .xUnlock = file_unlock,
    .xCheckReservedLock = file_reserved,
    .xFileControl = file_control,
    .xSectorSize = file_sector_size,
    .xDeviceCharacteristics = file_characteristics,
    .xShmMap = nullptr,
    .xShmLock = nullptr,
    .xShmBarrier = nullptr,
    .xShmUnmap = nullptr,
    .xFetch = nullptr,
    .xUnfetch = nullptr,
};

constexpr int kTemporaryFiles =
    SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TRANSIENT_DB | SQLITE_OPEN_TEMP_JOURNAL | SQLITE_OPEN_SUBJOURNAL;

int bounded_open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
  auto* base = static_cast<sqlite3_vfs*>(vfs->pAppData);
  QueryBudget* budget = current_budget;
  const bool temporary = name == nullptr || (flags & kTemporaryFiles) != 0;
  // The database file itself, or any file opened without a budget, is built by the default VFS
  // directly in SQLite's buffer and has no wrapper.
  if (!temporary || budget == nullptr) return base->xOpen(base, name, file, flags, out_flags);
  BoundedFile* own = bounded(file);
  // SQLite closes a file whose pMethods is set even when its open failed; null here leaves a
  // failed inner file to be closed below.
  own->base.pMethods = nullptr;
  const int rc = base->xOpen(base, name, own->real(), flags, out_flags);
  if (rc != SQLITE_OK) {
    if (own->real()->pMethods) own->real()->pMethods->xClose(own->real());
    return rc;
  }
  own->budget = budget;
  own->counted = 0;
  own->base.pMethods = &kBoundedMethods;
  return SQLITE_OK;
}

constexpr const char* kVfsName = "merrowin-bounded-temp";

}  // namespace

// Once passed, it stays passed without another look at the clock.
bool deadline_passed(QueryDeadline& deadline) {
  if (!deadline.passed && std::chrono::steady_clock::now() >= deadline.at) deadline.passed = true;
  return deadline.passed;
}

// One budget at a time per thread, ended on the thread that began it: the destructor clears the
// pointer and restores no earlier budget.
QueryBudget::QueryBudget(std::size_t max_heap_bytes, std::size_t max_temp_bytes, QueryDeadline& deadline)
    : max_heap_(max_heap_bytes), max_temp_(max_temp_bytes), deadline_(deadline) {
  current_budget = this;
}

QueryBudget::~QueryBudget() { current_budget = nullptr; }

bool QueryBudget::room_for_heap(std::size_t bytes) {
  // Rounded-up blocks can push the use above the limit, so it is capped before subtracting, or the
  // unsigned result would wrap. With a limit of 100 and 104 used, 0 bytes are left.
  const bool room = bytes <= max_heap_ - std::min(heap_used_, max_heap_);
  if (!room) heap_exceeded_ = true;
  return room;
}

void QueryBudget::add_heap(std::size_t bytes) { heap_used_ += bytes; }

// A block made before the budget began may be freed while it runs; it never
// counted, so the count stops at zero.
void QueryBudget::give_heap(std::size_t bytes) { heap_used_ -= std::min(bytes, heap_used_); }

// All or nothing: a refused request leaves the count as it was.
bool QueryBudget::take_temp(std::size_t bytes) {
  const bool room = bytes <= max_temp_ - std::min(temp_used_, max_temp_);
  if (room) temp_used_ += bytes;
  if (!room) temp_exceeded_ = true;
  return room;
}

void QueryBudget::give_temp(std::size_t bytes) { temp_used_ -= std::min(bytes, temp_used_); }

bool install_query_heap_accounting() {
  // A second pass would read the wrappers back into base_heap, and they would then call themselves
  // forever.
  if (heap_installed) return true;
  // sqlite3_config fails once SQLite is initialised and is not threadsafe, so this belongs at
  // startup.
  if (sqlite3_config(SQLITE_CONFIG_GETMALLOC, &base_heap) != SQLITE_OK) return false;
  static const sqlite3_mem_methods counted{
      .xMalloc = budget_malloc,
      .xFree = budget_free,
      .xRealloc = budget_realloc,
      .xSize = budget_size,
      .xRoundup = budget_roundup,
      .xInit = budget_init,
      .xShutdown = budget_shutdown,
      .pAppData = nullptr,
  };
  heap_installed = sqlite3_config(SQLITE_CONFIG_MALLOC, &counted) == SQLITE_OK;
  return heap_installed;
}

// While false, the heap limit has no effect; the temporary-space and time limits still hold.
bool query_heap_accounting_installed() { return heap_installed; }

const char* bounded_temp_vfs_name() {
  static std::once_flag registered;
  std::call_once(registered, [] {
    static sqlite3_vfs vfs;
    sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
    vfs = *base;
    // Room for the wrapper and the default file behind it.
    vfs.szOsFile = static_cast<int>(sizeof(BoundedFile)) + base->szOsFile;
    vfs.pNext = nullptr;
    vfs.zName = kVfsName;
    vfs.pAppData = base;
    vfs.xOpen = bounded_open;
    // Zero keeps the default VFS as it is, so only connections that ask for this name are metered.
    sqlite3_vfs_register(&vfs, 0);
  });
  return kVfsName;
}

}  // namespace mw
