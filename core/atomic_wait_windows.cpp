// SPDX-License-Identifier: MIT
// Windows: atomic_wait.h's waits on the system's wait on an address, which
// compares the word and sleeps in one step, so no wake is lost.
#include "core/atomic_wait.h"

#include <windows.h>

void atomic_wait_address(const volatile void* word, const void* old, size_t size) {
    WaitOnAddress(const_cast<volatile void*>(word), const_cast<void*>(old), size, INFINITE);
}

void atomic_wake_address(void* word, bool all) {
    if (all)
        WakeByAddressAll(word);
    else
        WakeByAddressSingle(word);
}
