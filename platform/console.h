// SPDX-License-Identifier: MIT
// Console: the BIOS-style keyboard queue, the line-edited input stream and
// text output, as the explorer calls them.
//
// Keys are (scan code, character) pairs in a bounded queue of 256, fed by the
// host with con_push_key. con_get_key hands out bytes: the character, or for
// a key without one (character 0) a 0 and then, at the next call, the scan
// code. con_getc reads the input stream: when the stream is empty it edits a
// new line from the key queue, echoing at the text cursor (Backspace removes,
// Enter ends the line with "\n", Ctrl-Z ends input), then hands the line out
// one character at a time; what a caller leaves stays for the next call. After
// Ctrl-Z, the characters typed before it are delivered, then -1 on every call
// until con_clear_eof. Output and echo paint whole cells in colour 15, as
// gfx_out_text does, at the text position shared with the graphics library.
//
// Every key-status query calls host_poll; every wait with nothing to read
// calls host_wait, so a host can feed input and sleep. Enter's echo moves the
// text cursor to column 1 of the next row, as a console's newline does;
// characters typed past CON_LINE_MAX are dropped, unechoed.
#pragma once

#include <cstdint>

constexpr int CON_KEY_QUEUE = 256;
constexpr int CON_LINE_MAX = 254; // characters of one edited line, its "\n" not counted
constexpr int16_t CON_TEXT_COLOUR = 15;
constexpr int CON_EOF = -1;

constexpr uint8_t CON_CTRL_Z = 26;
constexpr uint8_t CON_BACKSPACE = 8;
constexpr uint8_t CON_ENTER = 13;

struct ConKey {
    uint8_t scan, ch;
};

// The console's whole state: the key queue, the input stream and the counts.
// Plain data, so a host can keep a copy and put it back (host/session/history.h).
struct Console {
    ConKey queue[CON_KEY_QUEUE];
    int head; // next key to read
    int count;
    bool secondPending; // con_get_key handed out 0; the scan code comes next
    uint8_t secondByte;

    // The input stream: one edited line, handed out a character at a time.
    uint8_t stream[CON_LINE_MAX + 1];
    int streamLen, streamPos;
    bool endOfInput;

    uint32_t keysPushed; // since con_reset, for sys_idle
};

extern Console con;

// Empties the key queue and the input stream and clears end of input. A
// machine's reset follows it with sys_idle_reset, so that the idle wait
// starts afresh too.
void con_reset();
// Host side: queues one key; false (and nothing queued) when the queue is full.
bool con_push_key(uint8_t scan, uint8_t ch);
// Keys queued and not yet read (a pending second byte not counted).
int con_keys_queued();
// Keys queued since con_reset, read or not: how sys_idle tells new keys.
uint32_t con_keys_pushed();

int16_t con_key_ready();
// Host side: con_key_ready calls so far. Observation only: a host tells a
// loop that looks for keys from one that does not (the rubber band's).
uint32_t con_key_checks();
// What con_key_ready reports, without the poll: a key or a second byte waits.
bool con_key_waiting();
int16_t con_get_key();
int con_getc();
// Lets the stream be read afresh after end of input.
void con_clear_eof();
void con_print(const char* text);
