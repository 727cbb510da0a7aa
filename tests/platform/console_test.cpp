// SPDX-License-Identifier: MIT
// The console: key queue, two-byte keys, the line editor and its echo,
// end of input and printing.
#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "platform/ega_adapter.h"
#include "platform/gfx.h"
#include "tests/support/cells.h"
#include "tests/support/test_host.h"

namespace {

// Reads n characters from the stream (fewer at end of input).
std::string read_chars(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        const int c = con_getc();
        if (c == CON_EOF) break;
        out += static_cast<char>(c);
    }
    return out;
}

TEST(ConsoleKeys, QueueHoldsTwoHundredFiftySixKeysAndRefusesMore) {
    test_machine_reset();
    for (int i = 0; i < CON_KEY_QUEUE; ++i)
        ASSERT_TRUE(con_push_key(0, static_cast<uint8_t>('a' + i % 26)));
    EXPECT_FALSE(con_push_key(0, 'z'));
    EXPECT_EQ(con_keys_queued(), CON_KEY_QUEUE);
    EXPECT_EQ(con_get_key(), 'a');
    EXPECT_TRUE(con_push_key(0, '!'));
    for (int i = 1; i < CON_KEY_QUEUE; ++i)
        ASSERT_EQ(con_get_key(), 'a' + i % 26);
    EXPECT_EQ(con_get_key(), '!') << "the key pushed after the wrap comes last";
    EXPECT_EQ(con_keys_queued(), 0);
}

TEST(ConsoleKeys, KeyWithoutCharacterGivesZeroThenItsScanCode) {
    test_machine_reset();
    test_key_scan(72); // Up
    test_type("q");
    EXPECT_EQ(con_get_key(), 0);
    EXPECT_EQ(con_keys_queued(), 1) << "the pending scan code is not a queued key";
    EXPECT_NE(con_key_ready(), 0);
    EXPECT_EQ(con_get_key(), 72);
    EXPECT_EQ(con_get_key(), 'q');
    EXPECT_EQ(con_key_ready(), 0);
}

TEST(ConsoleKeys, KeyReadyPollsTheHostAndConsumesNothing) {
    test_machine_reset();
    EXPECT_EQ(con_key_ready(), 0);
    EXPECT_EQ(testHost.polls, 1u);
    test_at_poll(1, [] { test_type("s"); }); // arrives during the next poll
    EXPECT_NE(con_key_ready(), 0);
    EXPECT_NE(con_key_ready(), 0);
    EXPECT_EQ(con_keys_queued(), 1);
    EXPECT_EQ(testHost.blockedWaits, 0u);
}

TEST(ConsoleKeys, GetKeyBlocksInTheHostUntilAKeyComes) {
    test_machine_reset();
    test_at_waits({[] {}, [] { test_type("x"); }});
    EXPECT_EQ(con_get_key(), 'x');
    EXPECT_EQ(testHost.blockedWaits, 2u);
    EXPECT_EQ(testHost.idleWaits, 0u);
}

TEST(ConsoleLine, EchoesAtTheTextCursorAndEndsWithNewline) {
    test_machine_reset();
    gfx_set_text_pos(12, 70);
    test_type("42\r");
    EXPECT_EQ(read_chars(3), "42\n");
    EXPECT_TRUE(cell_shows(12, 70, '4', CON_TEXT_COLOUR));
    EXPECT_TRUE(cell_shows(12, 71, '2', CON_TEXT_COLOUR));
    // Enter echoes as a new line: the cursor goes to column 1 of the next row.
    EXPECT_EQ(gfx.textRow, 13);
    EXPECT_EQ(gfx.textColumn, 1);
}

TEST(ConsoleLine, EditingKeys) {
    const struct {
        const char* typed;
        const char* line;
        const char* echo; // what the cells from the start column show afterwards
    } cases[] = {
        {"12\b3\r", "13\n", "13 "},
        {"\b\bx\r", "x\n", "x "},     // Backspace at the start stays at the start
        {"abc\b\b\b\r", "\n", "   "}, // erased cells are blanked
        {"a\x1b\tb\r", "a\x1b\tb\n", nullptr},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.typed);
        test_machine_reset();
        gfx_set_text_pos(5, 10);
        test_type(c.typed);
        EXPECT_EQ(read_chars(static_cast<int>(std::string(c.line).size())), c.line);
        if (!c.echo) continue;
        for (int i = 0; c.echo[i]; ++i)
            EXPECT_TRUE(cell_shows(5, 10 + i, c.echo[i], CON_TEXT_COLOUR)) << "column " << 10 + i;
    }
}

TEST(ConsoleLine, CtrlJEndsTheLineAsEnterDoes) {
    test_machine_reset();
    gfx_set_text_pos(5, 10);
    test_type("12\n34\r");
    EXPECT_EQ(read_chars(3), "12\n");
    // What follows is a line of its own, still in the key queue, not echoed yet.
    EXPECT_EQ(con_keys_queued(), 3);
    EXPECT_TRUE(cell_shows(5, 12, ' ', CON_TEXT_COLOUR));
}

TEST(ConsoleLine, KeysWithoutCharacterAreIgnored) {
    test_machine_reset();
    test_type("1");
    test_key_scan(75);
    test_type("2\r");
    EXPECT_EQ(read_chars(3), "12\n");
}

TEST(ConsoleLine, CharactersLeftByAReaderComeFirstWithoutWaiting) {
    test_machine_reset();
    test_type("1234567890123456789012345\r");
    EXPECT_EQ(read_chars(20), "12345678901234567890");
    const uint64_t waits = testHost.blockedWaits;
    test_type("later\r");
    EXPECT_EQ(read_chars(6), "12345\n");
    EXPECT_EQ(testHost.blockedWaits, waits);
    EXPECT_EQ(con_keys_queued(), 6) << "the next line is not read yet";
}

TEST(ConsoleLine, ALongLineKeepsItsFirstCharactersAndTheNewline) {
    test_machine_reset();
    test_type(std::string(CON_LINE_MAX + 1, 'z').c_str()); // one too many; queue full with Enter
    test_type("\r");
    const std::string line = read_chars(CON_LINE_MAX + 1);
    std::string expected(CON_LINE_MAX, 'z');
    expected += '\n';
    EXPECT_EQ(line, expected);
    EXPECT_EQ(con_keys_queued(), 0);
}

TEST(ConsoleLine, CtrlZDeliversWhatCameBeforeThenEndOfInputUntilCleared) {
    test_machine_reset();
    test_type("ab\x1a");
    test_type("cd\r");
    EXPECT_EQ(read_chars(5), "ab");
    EXPECT_EQ(con_getc(), CON_EOF);
    EXPECT_EQ(con_getc(), CON_EOF);
    EXPECT_EQ(testHost.blockedWaits, 0u) << "end of input returns at once";
    con_clear_eof();
    EXPECT_EQ(read_chars(3), "cd\n");

    test_type("\x1a");
    EXPECT_EQ(con_getc(), CON_EOF) << "Ctrl-Z on an empty line";
}

TEST(ConsoleLine, WaitsInTheHostWhileNoLineIsTyped) {
    test_machine_reset();
    test_at_waits({[] { test_type("7"); }, [] {}, [] { test_type("\r"); }});
    EXPECT_EQ(read_chars(2), "7\n");
    EXPECT_EQ(testHost.blockedWaits, 3u);
}

TEST(ConsolePrint, PaintsCellsAndNewlineGoesToColumnOne) {
    test_machine_reset();
    gfx_set_color(3);
    gfx_rectangle(GFX_FILL, 0, 0, 639, 349);
    gfx_set_text_color(12); // print uses its own colour
    gfx_set_text_pos(25, 71);
    con_print("   ");
    for (int column = 71; column <= 73; ++column)
        EXPECT_TRUE(cell_shows(25, column, ' ', CON_TEXT_COLOUR));
    EXPECT_EQ(ega_pixel(73 * 8, 24 * 14), 3) << "column 74 is untouched";

    gfx_set_text_pos(3, 40);
    con_print("\n Mouse");
    EXPECT_EQ(gfx.textRow, 4);
    EXPECT_EQ(gfx.textColumn, 7);
    EXPECT_TRUE(cell_shows(4, 2, 'M', CON_TEXT_COLOUR));
    EXPECT_EQ(ega_pixel(39 * 8, 2 * 14), 3) << "the newline paints nothing";
}

// Every writer of text (the library, print, the echo of typed input) fills
// the last cell of row 25 without scrolling; only the next character goes
// past row 25 and scrolls the screen first.
TEST(ConsoleText, TheLastCellScrollsOnlyWhenTheNextCharacterComes) {
    const struct {
        const char* name;
        void (*write)(const char*);
    } writers[] = {
        {"gfx_out_text", [](const char* s) { gfx_out_text(s); }},
        {"con_print", [](const char* s) { con_print(s); }},
        {"echo",
         [](const char* s) {
             test_type(s);
             test_type("\x1a");
             while (con_getc() != CON_EOF) {
             }
             con_clear_eof();
         }},
    };
    for (auto& w : writers) {
        SCOPED_TRACE(w.name);
        test_machine_reset();
        ega_put_pixel(0, 0, 7); // marks text row 1
        gfx_set_text_pos(25, 79);
        w.write("ab");
        EXPECT_EQ(ega_pixel(0, 0), 7) << "scrolled on reaching the last cell";
        EXPECT_TRUE(cell_shows(25, 79, 'a', CON_TEXT_COLOUR));
        EXPECT_TRUE(cell_shows(25, 80, 'b', CON_TEXT_COLOUR));

        w.write("c");
        EXPECT_EQ(ega_pixel(0, 0), 0) << "row 1 scrolled off";
        EXPECT_TRUE(cell_shows(24, 80, 'b', CON_TEXT_COLOUR));
        EXPECT_TRUE(cell_shows(25, 1, 'c', CON_TEXT_COLOUR));
        EXPECT_EQ(gfx.textRow, 25);
        EXPECT_EQ(gfx.textColumn, 2);
    }
}

// Backspace over the character in the last cell of row 25 takes back that
// cell, and the next character goes there again.
TEST(ConsoleText, BackspaceOnTheLastCellStaysOnRowTwentyFive) {
    test_machine_reset();
    gfx_set_text_pos(25, 79);
    test_type("ab\bc\r");
    EXPECT_EQ(read_chars(3), "ac\n");
    EXPECT_TRUE(cell_shows(23, 79, 'a', CON_TEXT_COLOUR));
    EXPECT_TRUE(cell_shows(23, 80, 'c', CON_TEXT_COLOUR));
    EXPECT_EQ(gfx.textRow, 25);
    EXPECT_EQ(gfx.textColumn, 1);
}

// A new line after the last cell of a row goes to column 1 of the row after
// the next, on row 25 as on any other: text ending in column 80, then "\n",
// leaves one blank row under it.
TEST(ConsoleText, NewLineAfterTheLastCellOfARowAlwaysSkipsOneRow) {
    for (int16_t row : {10, 25}) {
        SCOPED_TRACE(row);
        test_machine_reset();
        gfx_set_text_pos(row, 80);
        con_print("z\nq");
        const int zRow = row == 25 ? 23 : row;
        EXPECT_TRUE(cell_shows(zRow, 80, 'z', CON_TEXT_COLOUR));
        EXPECT_TRUE(cell_shows(zRow + 2, 1, 'q', CON_TEXT_COLOUR));
        EXPECT_EQ(gfx.textRow, zRow + 2);
        EXPECT_EQ(gfx.textColumn, 2);
    }
}

} // namespace
