// SPDX-License-Identifier: MIT
// The page's movie: a second module the page starts (page/movie.js) with a
// `movie` request in its hooks (the session's record, the machine's name,
// the frames a second). It replays the record into the movie writer
// (host/picture/movie.h) with a look at the movie's clock at every poll and
// wait, as the headless host does, ends at the first settled wait with
// nothing left and hands the file to the page: the headless host's frames,
// frame for frame.
#pragma once

#include "platform/host.h"

// The page asked this module for a movie.
bool movie_replay_wanted();
// The movie module's run: the record into the feeder, the explorer from the
// start, the movie of it to the page; never returns.
[[noreturn]] void movie_replay_main(bool mouse);
// The movie module is replaying: host_poll and host_wait are these.
bool movie_replaying();
void movie_replay_poll();
void movie_replay_wait(HostWait why);
