// SPDX-License-Identifier: MIT
// Which host the program runs under, chosen once from the command line.
#pragma once

enum class HostKind { Headless, Desktop };
extern HostKind hostKind;
