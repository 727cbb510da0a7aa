// SPDX-License-Identifier: MIT
#include "host/desktop/keymap.h"

namespace {

struct NamedRow {
    SDL_Keycode sym;
    NamedKey key;
};

struct KeypadRow {
    SDL_Scancode scancode;
    NamedKey key;
};

} // namespace

static constexpr NamedRow namedKeys[] = {
    {SDLK_RETURN, NamedKey::Enter},
    {SDLK_KP_ENTER, NamedKey::Enter},
    {SDLK_ESCAPE, NamedKey::Esc},
    {SDLK_TAB, NamedKey::Tab},
    {SDLK_BACKSPACE, NamedKey::Backspace},
    {SDLK_UP, NamedKey::Up},
    {SDLK_DOWN, NamedKey::Down},
    {SDLK_LEFT, NamedKey::Left},
    {SDLK_RIGHT, NamedKey::Right},
    {SDLK_HOME, NamedKey::Home},
    {SDLK_END, NamedKey::End},
    {SDLK_PAGEUP, NamedKey::PgUp},
    {SDLK_PAGEDOWN, NamedKey::PgDn},
    {SDLK_INSERT, NamedKey::Ins},
    {SDLK_DELETE, NamedKey::Del},
    {SDLK_F1, NamedKey::F1},
    {SDLK_F2, NamedKey::F2},
    {SDLK_F3, NamedKey::F3},
    {SDLK_F4, NamedKey::F4},
    {SDLK_F5, NamedKey::F5},
    {SDLK_F6, NamedKey::F6},
    {SDLK_F7, NamedKey::F7},
    {SDLK_F8, NamedKey::F8},
    {SDLK_F9, NamedKey::F9},
    {SDLK_F10, NamedKey::F10},
    {SDLK_F11, NamedKey::F11},
    {SDLK_F12, NamedKey::F12},
};

// The keypad's second labels, which it sends with Num Lock off. Matched by
// position (scan code), which is the same whatever the layout.
static constexpr KeypadRow keypadKeys[] = {
    {SDL_SCANCODE_KP_8, NamedKey::Up},   {SDL_SCANCODE_KP_2, NamedKey::Down},
    {SDL_SCANCODE_KP_4, NamedKey::Left}, {SDL_SCANCODE_KP_6, NamedKey::Right},
    {SDL_SCANCODE_KP_7, NamedKey::Home}, {SDL_SCANCODE_KP_1, NamedKey::End},
    {SDL_SCANCODE_KP_9, NamedKey::PgUp}, {SDL_SCANCODE_KP_3, NamedKey::PgDn},
    {SDL_SCANCODE_KP_0, NamedKey::Ins},  {SDL_SCANCODE_KP_PERIOD, NamedKey::Del},
};

static unsigned bios_mods(uint16_t mod) {
    unsigned mods = KEYMOD_NONE;
    if (mod & KMOD_SHIFT) mods |= KEYMOD_SHIFT;
    if (mod & KMOD_CTRL) mods |= KEYMOD_CTRL;
    if (mod & KMOD_ALT) mods |= KEYMOD_ALT;
    return mods;
}

HostKey keymap_host_key(SDL_Keycode sym, uint16_t mod) {
    if ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (mod & KMOD_ALT))
        return HostKey::ToggleFullscreen;
    const bool altOnly = (mod & KMOD_ALT) && !(mod & (KMOD_CTRL | KMOD_SHIFT));
    if ((sym == SDLK_LEFT && altOnly) || sym == SDLK_AC_BACK) return HostKey::Back;
    if ((sym == SDLK_RIGHT && altOnly) || sym == SDLK_AC_FORWARD) return HostKey::Forward;
    if (sym == SDLK_F1 && !(mod & (KMOD_CTRL | KMOD_ALT | KMOD_SHIFT))) return HostKey::Help;
    if (!(mod & KMOD_CTRL) || (mod & KMOD_ALT)) return HostKey::None;
    switch (sym) {
    case SDLK_MINUS:
    case SDLK_KP_MINUS:
        return HostKey::ZoomOut;
    case SDLK_PLUS:
    case SDLK_EQUALS:
    case SDLK_KP_PLUS:
        return HostKey::ZoomIn;
    case SDLK_F5:
        return HostKey::Screenshot;
    case SDLK_F6:
        return HostKey::Movie;
    case SDLK_F10:
        return HostKey::Turbo;
    case SDLK_F11:
        return HostKey::Slower;
    case SDLK_F12:
        return HostKey::Faster;
    default:
        return HostKey::None;
    }
}

// The letter a key press stands for: its symbol in the current layout, or,
// where the layout has no Latin letter there, the letter at that position.
static char key_letter(SDL_Scancode scancode, SDL_Keycode sym) {
    if (sym >= SDLK_a && sym <= SDLK_z) return static_cast<char>(sym);
    if (sym < 0x80 && sym != 0) return 0;
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return static_cast<char>('a' + (scancode - SDL_SCANCODE_A));
    return 0;
}

// The key of the main block a press stands for, as what it types unshifted
// on a US layout: its letter, or the symbol's own character.
static char main_block_key(char letter, SDL_Keycode sym) {
    if (letter) return letter;
    return sym >= 0x20 && sym < 0x7F ? static_cast<char>(sym) : 0;
}

KeyDown keymap_key_down(SDL_Scancode scancode, SDL_Keycode sym, uint16_t mod) {
    const unsigned mods = bios_mods(mod);
    for (const auto& row : namedKeys)
        if (row.sym == sym) return KeyDown{bios_named_key(row.key, mods), false};

    // With Num Lock off the keypad is the cursor block; should the system
    // still send the digit as text, it is not what the key means here.
    if (!(mod & KMOD_NUM)) {
        for (const auto& row : keypadKeys)
            if (row.scancode == scancode) return KeyDown{bios_named_key(row.key, mods), true};
        if (scancode == SDL_SCANCODE_KP_5) return KeyDown{BIOS_KEYPAD_CENTRE, true};
    }

    // The right Alt key is AltGr on many layouts, a way to type characters,
    // so only the left one makes Alt+letter keys.
    const bool alt = mod & KMOD_LALT;
    const bool ctrl = mod & KMOD_CTRL;
    if (!alt && !ctrl) return KeyDown{std::nullopt, false}; // the text input brings it
    if (sym == SDLK_SPACE) return KeyDown{bios_named_key(NamedKey::Space, mods), true};
    const char letter = key_letter(scancode, sym);
    const bool printable = letter || (sym >= 0x20 && sym < 0x7F);
    if (!printable) return KeyDown{std::nullopt, false};
    // Assigned rather than built in place: GCC 12 with the sanitizers takes the
    // copy of an empty optional for a read of its unset value.
    KeyDown down{std::nullopt, true};
    const char main = main_block_key(letter, sym);
    down.key = alt ? bios_alt_key(main) : bios_ctrl_key(main);
    return down;
}

// The next code point of a UTF-8 string, or -1 for a malformed sequence
// (which is then skipped a byte at a time).
static long next_code_point(const unsigned char*& s) {
    const unsigned char lead = *s++;
    if (lead < 0x80) return lead;
    int extra = 0;
    long cp = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07;
    } else {
        return -1;
    }
    for (int i = 0; i < extra; ++i) {
        if ((*s & 0xC0) != 0x80) return -1;
        cp = cp << 6 | (*s++ & 0x3F);
    }
    return cp;
}

std::vector<BiosKey> keymap_text(const char* utf8) {
    std::vector<BiosKey> keys;
    if (!utf8) return keys;
    const auto* s = reinterpret_cast<const unsigned char*>(utf8);
    while (*s) {
        const long cp = next_code_point(s);
        const bool ascii = cp >= 0x20 && cp < 0x7F;
        const bool latin1 = cp >= 0xA0 && cp <= 0xFF;
        if (!ascii && !latin1) continue;
        if (auto key = bios_char_key(static_cast<uint8_t>(cp))) keys.push_back(*key);
    }
    return keys;
}
