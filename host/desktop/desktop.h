// The desktop host: the explorer in an SDL2 window.
#pragma once

#include "platform/host.h"

int desktop_main(int argc, char** argv);
void desktop_poll();
void desktop_wait(HostWait why);
