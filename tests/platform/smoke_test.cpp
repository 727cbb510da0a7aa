/*
 * Checks that a test binary links and the machine resets.
 */
#include <gtest/gtest.h>

#include "tests/support/test_host.h"

TEST(Smoke, MachineResets) { test_machine_reset(); }
