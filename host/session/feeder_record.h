// SPDX-License-Identifier: MIT
// The feeder's record: each input it hands over, written as the script line
// (script_print) that gives the explorer that input again.
//
// A command handed over at a wait is written plainly; one handed over at a
// poll as `after N polls ...`, N counting the polls since the delivery
// before. Back and Forward are never written: the record holds what leads
// to the screen, not the way there. The lines are kept for
// feeder_take_record, or handed to a sink as they come (the history's,
// which writes the record files).
#pragma once

#include <cstdint>
#include <string>

#include "host/session/script.h"

// Recording of what is handed over, from now on.
void feeder_record(bool on);
// The record's lines written since the last call, each ending in '\n'.
std::string feeder_take_record();
// Each line of the record, '\n' included, handed to `sink` the moment its
// input is handed over (before the explorer can act on it) instead of being
// kept for feeder_take_record: for a host that writes the record as it goes,
// so that a killed session loses at most the input being handed over.
using FeederRecordSink = void (*)(const std::string& line);
void feeder_record_to(FeederRecordSink sink);

// For the feeder: recording off, no sink, nothing kept (feeder_reset).
void feeder_record_reset();
// For the feeder: the line of an input the machine took, at a poll when
// `atPoll`, `pollsSince` polls after the delivery before.
void feeder_record_delivery(const ScriptCommand& delivered, bool atPoll, uint64_t pollsSince);
