// SPDX-License-Identifier: MIT
// Doubles as text in their shortest exact form: the fewest significant
// digits that read back (strtod) to the very same double, so -2.2 is
// "-2.2" and not -2.2000000000000002. Used by the --state JSON and the
// screenshots' tEXt, so both print a window the same way.
//
// Infinities and NaN come out as "inf", "-inf" and "nan" (a NaN's sign is
// dropped); callers that cannot hold those words quote them.
#pragma once

#include <string>

std::string number_text(double value);
