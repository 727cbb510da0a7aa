// SPDX-License-Identifier: MIT
// Waiting for an atomic word to change, and waking its waiters, for the
// drawing's worker pool.
//
// Where the C++ library waits on a futex (Linux) or the system's own wait
// (emscripten, other standard libraries), these are std::atomic's wait and
// notify. On Windows they are the system's wait on an address
// (WaitOnAddress, atomic_wait_windows.cpp): MinGW-w64's libstdc++ (GCC 12)
// waits on a mutex and a condition variable instead, and checks the word
// before it takes the mutex, so a notify that comes between the check and
// the sleep is lost and the waiter sleeps for ever (GCC bug 106183, fixed in
// GCC 13); each of its waits and wakes is also a round trip to the system.
// Any other libstdc++ without a futex gets the same wait done right: the
// word checked again under a lock that every wake takes, and a wake waking
// every waiter (each goes back to sleep unless its word changed), as
// notify_one is allowed to.
#pragma once

#include <atomic>

#if defined(_WIN32)
#include <cstddef>

// Sleeps while the `size` bytes at `word` equal those at `old`, or until a wake.
void atomic_wait_address(const volatile void* word, const void* old, size_t size);
void atomic_wake_address(void* word, bool all);

template <typename T> void atomic_wait_change(const std::atomic<T>& word, T old) {
    static_assert(sizeof(std::atomic<T>) == sizeof(T) && std::atomic<T>::is_always_lock_free);
    while (word.load() == old)
        atomic_wait_address(&word, &old, sizeof old);
}

template <typename T> void atomic_wait_wake_one(std::atomic<T>& word) {
    atomic_wake_address(&word, false);
}

template <typename T> void atomic_wait_wake_all(std::atomic<T>& word) {
    atomic_wake_address(&word, true);
}
#elif defined(__GLIBCXX__) && !defined(_GLIBCXX_HAVE_LINUX_FUTEX)
#include <condition_variable>
#include <mutex>

struct AtomicWaitPark {
    std::mutex lock;
    std::condition_variable woken;
};

// Never destroyed: the worker pool, a static object made before it, is
// still stopping its workers through it as the program ends.
inline AtomicWaitPark& atomic_wait_park() {
    static AtomicWaitPark* park = new AtomicWaitPark;
    return *park;
}

// Returns once `word` no longer holds `old`.
template <typename T> void atomic_wait_change(const std::atomic<T>& word, T old) {
    AtomicWaitPark& park = atomic_wait_park();
    std::unique_lock<std::mutex> hold(park.lock);
    park.woken.wait(hold, [&] { return word.load() != old; });
}

// After `word` was changed: its waiters look again.
template <typename T> void atomic_wait_wake_one(std::atomic<T>&) {
    AtomicWaitPark& park = atomic_wait_park();
    { const std::lock_guard<std::mutex> hold(park.lock); }
    park.woken.notify_all();
}

template <typename T> void atomic_wait_wake_all(std::atomic<T>& word) {
    atomic_wait_wake_one(word);
}
#else
template <typename T> void atomic_wait_change(const std::atomic<T>& word, T old) {
    word.wait(old);
}

template <typename T> void atomic_wait_wake_one(std::atomic<T>& word) {
    word.notify_one();
}

template <typename T> void atomic_wait_wake_all(std::atomic<T>& word) {
    word.notify_all();
}
#endif
