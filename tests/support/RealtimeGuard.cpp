#include "RealtimeGuard.h"

#include <cerrno>
#include <cstddef>
#include <dlfcn.h>
#include <pthread.h>

namespace
{
thread_local int armed = 0;
thread_local RealtimeGuard::Counts counted;

void countAllocation() noexcept
{
    if (armed > 0)
        ++counted.allocations;
}

void countFree (void* pointer) noexcept
{
    if (armed > 0 && pointer != nullptr)
        ++counted.frees;
}

template <typename Function>
Function realFunction (const char* name)
{
    return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}
} // namespace

RealtimeGuard::RealtimeGuard()
    : start (counted)
{
    ++armed;
}

RealtimeGuard::~RealtimeGuard()
{
    --armed;
}

RealtimeGuard::Counts RealtimeGuard::counts() const
{
    return { counted.allocations - start.allocations, counted.frees - start.frees, counted.locks - start.locks,
             counted.waits - start.waits };
}

#if RVEQ_SANITIZER_BUILD
// A sanitizer brings its own allocator and intercepts malloc and operator new
// itself, so replacing malloc here would hand its blocks to glibc. It calls these
// hooks for every allocation and release instead. Its realloc is a new block and
// the release of the old one, so a realloc counts as a free too.
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, std::size_t),
                                                          void (*) (const volatile void*));

namespace
{
void allocationHook (const volatile void*, std::size_t) noexcept
{
    countAllocation();
}

void freeHook (const volatile void* pointer) noexcept
{
    countFree (const_cast<void*> (pointer));
}

const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (allocationHook, freeHook);
} // namespace

bool RealtimeGuard::reallocCountsAsFree() noexcept
{
    return hooksInstalled != 0;
}
#else
bool RealtimeGuard::reallocCountsAsFree() noexcept
{
    return false;
}

// Every allocation in the binary ends in these: operator new, the framework's
// heap blocks and containers, and C code alike. The real allocator is glibc's.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void __libc_free (void*);

    void* malloc (std::size_t size)
    {
        countAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        countAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* pointer, std::size_t size)
    {
        countAllocation();
        return __libc_realloc (pointer, size);
    }

    void* memalign (std::size_t alignment, std::size_t size)
    {
        countAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        countAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size)
    {
        countAllocation();
        *result = __libc_memalign (alignment, size);
        return *result != nullptr ? 0 : ENOMEM;
    }

    void free (void* pointer)
    {
        countFree (pointer);
        __libc_free (pointer);
    }
}
#endif

// The framework's locks and waits all end in these.
extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    static const auto real = realFunction<int (*) (pthread_mutex_t*)> ("pthread_mutex_lock");
    if (armed > 0)
        ++counted.locks;
    return real (mutex);
}

extern "C" int pthread_mutex_trylock (pthread_mutex_t* mutex)
{
    static const auto real = realFunction<int (*) (pthread_mutex_t*)> ("pthread_mutex_trylock");
    if (armed > 0)
        ++counted.locks;
    return real (mutex);
}

extern "C" int pthread_cond_wait (pthread_cond_t* condition, pthread_mutex_t* mutex)
{
    static const auto real = realFunction<int (*) (pthread_cond_t*, pthread_mutex_t*)> ("pthread_cond_wait");
    if (armed > 0)
        ++counted.waits;
    return real (condition, mutex);
}

extern "C" int pthread_cond_timedwait (pthread_cond_t* condition, pthread_mutex_t* mutex, const timespec* time)
{
    static const auto real =
        realFunction<int (*) (pthread_cond_t*, pthread_mutex_t*, const timespec*)> ("pthread_cond_timedwait");
    if (armed > 0)
        ++counted.waits;
    return real (condition, mutex, time);
}
