#include "RealtimeGuard.h"

#include <cstdlib>
#include <dlfcn.h>
#include <new>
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

void* allocate (std::size_t size)
{
    countAllocation();
    if (auto* pointer = std::malloc (size == 0 ? 1 : size))
        return pointer;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    countAllocation();
    const auto align = static_cast<std::size_t> (alignment);
    if (auto* pointer = std::aligned_alloc (align, (size + align - 1) / align * align))
        return pointer;
    throw std::bad_alloc();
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

// Global replacements: every allocation in the binary passes through here.
void* operator new (std::size_t size)
{
    return allocate (size);
}
void* operator new[] (std::size_t size)
{
    return allocate (size);
}
void* operator new (std::size_t size, std::align_val_t alignment)
{
    return allocateAligned (size, alignment);
}
void* operator new[] (std::size_t size, std::align_val_t alignment)
{
    return allocateAligned (size, alignment);
}

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    countAllocation();
    return std::malloc (size == 0 ? 1 : size);
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    countAllocation();
    return std::malloc (size == 0 ? 1 : size);
}

void operator delete (void* pointer) noexcept
{
    countFree (pointer);
    std::free (pointer);
}

void operator delete[] (void* pointer) noexcept
{
    countFree (pointer);
    std::free (pointer);
}

void operator delete (void* pointer, std::size_t) noexcept
{
    countFree (pointer);
    std::free (pointer);
}

void operator delete[] (void* pointer, std::size_t) noexcept
{
    countFree (pointer);
    std::free (pointer);
}

void operator delete (void* pointer, std::align_val_t) noexcept
{
    countFree (pointer);
    std::free (pointer);
}

void operator delete[] (void* pointer, std::align_val_t) noexcept
{
    countFree (pointer);
    std::free (pointer);
}

void operator delete (void* pointer, std::size_t, std::align_val_t) noexcept
{
    countFree (pointer);
    std::free (pointer);
}

void operator delete[] (void* pointer, std::size_t, std::align_val_t) noexcept
{
    countFree (pointer);
    std::free (pointer);
}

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
