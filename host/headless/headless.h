// The headless host: runs the explorer on a script, writes a screenshot and state.
//
//   egabrot --headless --script FILE [--screenshot OUT.png] [--state OUT.json] [--no-mouse]
#pragma once

#include "platform/host.h"

int headless_main(int argc, char** argv);
void headless_poll();
void headless_wait(HostWait why);
