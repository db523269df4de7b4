#pragma once

#include <cstdint>

/** Counts heap allocations, frees, mutex locks and condition waits made by the
    calling thread while a guard is alive. The test binary replaces malloc and
    free (and so operator new and delete), or under a sanitizer installs its
    allocator hooks, and wraps the pthread calls to do the counting. */
class RealtimeGuard
{
public:
    struct Counts
    {
        std::int64_t allocations = 0;
        std::int64_t frees = 0;
        std::int64_t locks = 0;
        std::int64_t waits = 0;
    };

    RealtimeGuard();
    ~RealtimeGuard();

    /** What this thread did since the guard was created. */
    Counts counts() const;

    /** True where a realloc is counted as an allocation and a free (under a sanitizer). */
    static bool reallocCountsAsFree() noexcept;

private:
    Counts start;
};
