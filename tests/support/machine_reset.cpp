// SPDX-License-Identifier: MIT
// Every test starts on a machine fresh from reset: adapter, graphics mode
// 16, console, mouse driver installed, the explorer's mouse flags and the
// test host's counters and queues (test_machine_reset). The machine is
// global state, and a test that forgot the reset would see what the test
// before it left, but only when the tests of one binary run in one process.
//
// Linked into every test binary (not into test_support, which the
// benchmarks link without GoogleTest); a test that wants another machine,
// such as one without a mouse, still calls test_machine_reset itself.
#include <gtest/gtest.h>

#include "tests/support/test_host.h"

namespace {

class MachineReset : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { test_machine_reset(); }
};

// Registered before main runs the tests: gtest_main takes the listeners as
// they are when RUN_ALL_TESTS starts.
const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new MachineReset);
    return true;
}();

} // namespace
