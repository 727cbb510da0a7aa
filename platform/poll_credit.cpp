// SPDX-License-Identifier: MIT
#include "platform/poll_credit.h"

uint32_t pollCredit = 0;
