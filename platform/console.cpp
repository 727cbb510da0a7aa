// SPDX-License-Identifier: MIT
#include "platform/console.h"

#include "platform/gfx.h"
#include "platform/host.h"
#include "platform/poll_credit.h"

Console con;

void con_reset() {
    con = Console{};
    poll_credit_revoke();
}

bool con_push_key(uint8_t scan, uint8_t ch) {
    if (con.count == CON_KEY_QUEUE) return false;
    con.queue[(con.head + con.count) % CON_KEY_QUEUE] = ConKey{scan, ch};
    ++con.count;
    ++con.keysPushed;
    poll_credit_revoke();
    return true;
}

int con_keys_queued() {
    return con.count;
}

uint32_t con_keys_pushed() {
    return con.keysPushed;
}

static ConKey pop_key() {
    const ConKey key = con.queue[con.head];
    con.head = (con.head + 1) % CON_KEY_QUEUE;
    --con.count;
    return key;
}

// Waits until a key is queued, letting the host block meanwhile.
static ConKey wait_key() {
    while (con.count == 0)
        host_wait(HostWait::Blocked);
    return pop_key();
}

static uint32_t keyChecks;

uint32_t con_key_checks() {
    return keyChecks;
}

int16_t con_key_ready() {
    ++keyChecks;
    host_poll();
    return con_key_waiting() ? 1 : 0;
}

bool con_key_waiting() {
    return con.count > 0 || con.secondPending;
}

int16_t con_get_key() {
    if (con.secondPending) {
        con.secondPending = false;
        return con.secondByte;
    }
    const ConKey key = wait_key();
    if (key.ch == 0) {
        con.secondPending = true;
        con.secondByte = key.scan;
        return 0;
    }
    return key.ch;
}

// Steps the text cursor back one cell, onto the previous row from column 1,
// never above the top-left cell.
static void cursor_back() {
    if (gfx.textColumn > 1) {
        --gfx.textColumn;
    } else if (gfx.textRow > 1) {
        --gfx.textRow;
        gfx.textColumn = GFX_TEXT_COLUMNS;
    }
}

// Reads one line from the key queue into the stream, echoing as it goes.
// Enter echoes as a new line would: the cursor goes to column 1 of the next
// row. Ctrl-Z ends the input: what was typed before it stays in the stream.
static void edit_line() {
    int len = 0;
    for (;;) {
        const ConKey key = wait_key();
        if (key.ch == 0) continue;
        // Ctrl-J sends the newline character itself; kept in a line it would
        // end a reader's entry early with its echo and the rest left standing.
        if (key.ch == CON_ENTER || key.ch == '\n') {
            con.stream[len++] = '\n';
            gfx_new_line();
            break;
        }
        if (key.ch == CON_CTRL_Z) {
            con.endOfInput = true;
            break;
        }
        if (key.ch == CON_BACKSPACE) {
            if (len == 0) continue;
            --len;
            cursor_back();
            gfx_put_char(' ', CON_TEXT_COLOUR);
            cursor_back();
            continue;
        }
        if (len == CON_LINE_MAX) continue;
        con.stream[len++] = key.ch;
        gfx_put_char(key.ch, CON_TEXT_COLOUR);
    }
    con.streamLen = len;
    con.streamPos = 0;
}

int con_getc() {
    if (con.streamPos < con.streamLen) return con.stream[con.streamPos++];
    if (con.endOfInput) return CON_EOF;
    edit_line();
    if (con.streamPos < con.streamLen) return con.stream[con.streamPos++];
    return CON_EOF;
}

void con_clear_eof() {
    con.endOfInput = false;
}

void con_print(const char* text) {
    if (!text) return;
    for (; *text; ++text) {
        if (*text == '\n')
            gfx_new_line();
        else
            gfx_put_char(static_cast<uint8_t>(*text), CON_TEXT_COLOUR);
    }
}
