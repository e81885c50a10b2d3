#pragma once

// Counts lock acquisitions on one thread while a LockWatch lives there:
// every pthread mutex lock and trylock and read-write lock, which
// std::mutex and the framework's critical sections and read-write locks all
// end in. A test binary gets it by linking orvane_lock_watch, which replaces
// those entry points in the executable and hands each call on to the next
// definition (the C library's, or a sanitizer's in front of it).
namespace fenwip::testing {

class LockWatch
{
public:
    // Starts counting on the calling thread from zero.
    LockWatch();
    ~LockWatch();
    LockWatch(const LockWatch&) = delete;
    LockWatch& operator=(const LockWatch&) = delete;

    // What the calling thread took since the outermost live watch began.
    long acquisitions() const;
};

} // namespace fenwip::testing
