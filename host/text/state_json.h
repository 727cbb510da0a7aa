// SPDX-License-Identifier: MIT
// The explorer's state as one JSON object, for the hosts' --state output.
//
// Keys: "current" and "pending" (each "xMin", "xMax", "yMin", "yMax"),
// "numX", "numY", "iterations", "lastKey", "mouse", "exited". Doubles in
// shortest round-trip form; infinities and NaN as "inf", "-inf", "nan".
#pragma once

#include <string>

#include "core/explorer.h"

std::string state_json(const ExplorerState& state, bool mouse, bool exited);
