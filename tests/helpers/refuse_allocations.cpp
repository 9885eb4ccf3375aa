// Preloaded into the unsanitized tool, makes memory run out at a chosen moment: from then on
// every malloc, calloc and realloc fails, as they do when the address space is used up. The
// moment is a write of the tool to standard output, so that it does not depend on how much
// the run has allocated before, or a count of allocations:
//
//   NETINV_REFUSE_FROM=first-output    after the first write to standard output that succeeds
//   NETINV_REFUSE_FROM=failed-output   after the first write to standard output that fails
//   NETINV_REFUSE_FROM=N               from the Nth allocation of the process on (N from 1),
//                                      those made before main included
//   NETINV_REFUSE_MARK=PATH            written at a normal exit: "refused N allocations"
//
// A run that aborts writes no mark.
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
}

namespace {

using WriteFunction = ssize_t (*)(int, const void*, std::size_t);

WriteFunction realWrite = nullptr;
bool fromFailure = false;
long fromAllocation = 0; // 0: from a write
const char* markPath = nullptr;
std::atomic<bool> refusing{false};
std::atomic<long> allocations{0};
std::atomic<long> refused{0};

// Read at the first allocation, which may come before this library's constructor has run
// (the C++ runtime's own start-up allocates). getenv allocates nothing.
void configure() {
    static bool configured = false;
    if (configured) return;
    configured = true;
    const char* from = std::getenv("NETINV_REFUSE_FROM");
    fromFailure = from != nullptr && std::strcmp(from, "failed-output") == 0;
    if (from != nullptr && *from >= '1' && *from <= '9') fromAllocation = std::atol(from);
    markPath = std::getenv("NETINV_REFUSE_MARK");
}

bool refuse() {
    configure();
    if (fromAllocation > 0 &&
        allocations.fetch_add(1, std::memory_order_relaxed) + 1 >= fromAllocation)
        refusing.store(true, std::memory_order_relaxed);
    if (!refusing.load(std::memory_order_relaxed)) return false;
    refused.fetch_add(1, std::memory_order_relaxed);
    errno = ENOMEM;
    return true;
}

__attribute__((constructor)) void start() {
    configure();
    realWrite = reinterpret_cast<WriteFunction>(::dlsym(RTLD_NEXT, "write"));
}

__attribute__((destructor)) void finish() {
    if (markPath == nullptr || realWrite == nullptr) return;
    char text[64];
    const int length = std::snprintf(text, sizeof text, "refused %ld allocations\n",
                                     refused.load(std::memory_order_relaxed));
    const int fd = ::open(markPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    if (length > 0) (void)realWrite(fd, text, static_cast<std::size_t>(length));
    ::close(fd);
}

} // namespace

extern "C" {

void* malloc(std::size_t size) {
    return refuse() ? nullptr : __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
    return refuse() ? nullptr : __libc_calloc(count, size);
}

void* realloc(void* pointer, std::size_t size) {
    return refuse() ? nullptr : __libc_realloc(pointer, size);
}

ssize_t write(int fd, const void* bytes, std::size_t count) {
    const ssize_t written = realWrite(fd, bytes, count);
    if (fd == STDOUT_FILENO && fromAllocation == 0 && (written < 0) == fromFailure)
        refusing.store(true, std::memory_order_relaxed);
    return written;
}
}
