// SPDX-License-Identifier: MIT
// What the native program sets up before anything else runs.
//
// POSIX: a reader that went away (a closed pipe, a FIFO's reader gone) is a
// failed write reported like any other, not SIGPIPE ending the process.
// Windows: the standard streams carry bytes as written (the C library's text
// mode would turn each \n into \r\n, and stop reading a record at a ^Z);
// and the window's program (egabrot.exe, a GUI program, which a console
// does not wait for) writes its messages to the console it was started
// from, when its streams go nowhere else. egabrotc.exe, the same program as
// a console one, is the one for scripts and exit statuses.
#pragma once

void process_start();
