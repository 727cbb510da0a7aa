// SPDX-License-Identifier: MIT
#include "host/session/session_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <zlib.h>

#include "host/files/file_read.h"
#include "host/picture/png.h"
#include "host/session/script.h"
#include "host/text/quote.h"

// zTXt's only compression method: a zlib stream.
static constexpr char ZTXT_METHOD_ZLIB = 0;
// Window bits for inflateInit2: 15 with the zlib wrapper, -15 for raw DEFLATE.
static constexpr int ZLIB_WRAPPED = 15;
static constexpr int DEFLATE_RAW = -15;
// How much is inflated at a time before the cap is looked at again.
static constexpr size_t INFLATE_BLOCK = 65536;
static constexpr const char* LINK_MARK = "#s=";
static constexpr const char* UTF8_BOM = "\xEF\xBB\xBF";

static std::string cap_text() {
    return std::to_string(SESSION_FILE_MAX_BYTES >> 20) + " MiB";
}

static bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

static std::string_view trimmed(std::string_view text) {
    if (text.substr(0, 3) == UTF8_BOM) text.remove_prefix(3);
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// scheme "://" as an address begins: a letter, then letters, digits, '+', '-', '.'.
static bool starts_with_scheme(std::string_view text) {
    const size_t colon = text.find("://");
    if (colon == std::string_view::npos || colon == 0) return false;
    for (size_t i = 0; i < colon; ++i) {
        const char c = text[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')))
            return false;
    }
    return true;
}

bool session_file_is_link(std::string_view text) {
    text = trimmed(text);
    if (text.empty() || text.find_first_of("\r\n") != std::string_view::npos) return false;
    return text.substr(0, 3) == LINK_MARK || starts_with_scheme(text);
}

SessionKind session_file_kind(std::string_view bytes) {
    if (bytes.size() >= sizeof PNG_SIGNATURE_BYTES &&
        std::memcmp(bytes.data(), PNG_SIGNATURE_BYTES, sizeof PNG_SIGNATURE_BYTES) == 0)
        return SessionKind::Png;
    return session_file_is_link(bytes) ? SessionKind::Link : SessionKind::Script;
}

// Inflates all of `packed` (zlib-wrapped or raw) into `out`, at most
// SESSION_FILE_MAX_BYTES; the stream must end exactly where `packed` does.
// Nullopt when it does, else the reason.
static std::optional<std::string> inflate_capped(std::string_view packed, int windowBits,
                                                 std::string& out) {
    z_stream zs{};
    if (inflateInit2(&zs, windowBits) != Z_OK) return std::string("cannot start inflating");
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    // A chunk or a link is far below 4 GiB: file_read_capped saw to that.
    zs.avail_in = static_cast<uInt>(packed.size());
    std::optional<std::string> why;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        const size_t done = out.size();
        if (done >= SESSION_FILE_MAX_BYTES + 1) {
            why = "the session record is larger than " + cap_text();
            break;
        }
        // One byte past the cap is enough to know the record is too large.
        const size_t block = std::min(INFLATE_BLOCK, SESSION_FILE_MAX_BYTES + 1 - done);
        out.resize(done + block);
        zs.next_out = reinterpret_cast<Bytef*>(out.data() + done);
        zs.avail_out = static_cast<uInt>(block);
        rc = inflate(&zs, Z_NO_FLUSH);
        out.resize(done + block - zs.avail_out);
        if (rc == Z_STREAM_END) break;
        // Z_BUF_ERROR with input left means only that the block was full.
        if (rc == Z_BUF_ERROR && zs.avail_in == 0) {
            why = std::string("the session record is cut short");
            break;
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            why = std::string("the session record is damaged (") + (zs.msg ? zs.msg : "bad data") +
                  ")";
            break;
        }
    }
    if (!why && out.size() > SESSION_FILE_MAX_BYTES)
        why = "the session record is larger than " + cap_text();
    if (!why && zs.avail_in != 0) why = std::string("the session record has bytes after its end");
    inflateEnd(&zs);
    if (why) out.clear();
    return why;
}

static SessionFile refused(const std::string& label, const std::string& why) {
    SessionFile file;
    file.error = label + ": " + why;
    return file;
}

// The record checked as a script; `cutAllowed` for a file a killed session
// may have left (a record's last line cut short), not for one made whole.
static SessionFile checked(std::string record, const std::string& label, SessionKind kind,
                           bool cutAllowed) {
    ScriptError error;
    std::optional<ScriptError> cut;
    if (!script_parse_each(
            record, [](ScriptCommand&&) {}, error, cutAllowed ? &cut : nullptr)) {
        // A script's lines are the file's own; a record's are inside it.
        if (kind == SessionKind::Script) {
            SessionFile file;
            file.error = script_error_text(error, label);
            return file;
        }
        return refused(label, "the session record, line " + std::to_string(error.line) + ": " +
                                  error.message);
    }
    SessionFile file;
    file.ok = true;
    file.kind = kind;
    if (cut) file.warning = script_error_text(*cut, label);
    file.mouse = !script_record_without_mouse(record);
    file.record = std::move(record);
    return file;
}

// The chunks of a PNG up to IEND, each with its CRC checked; the record is
// the one zTXt chunk with the session keyword.
static SessionFile decode_png(std::string_view bytes, const std::string& label) {
    const std::string keyword = std::string(SESSION_CHUNK_KEYWORD) + '\0';
    size_t pos = sizeof PNG_SIGNATURE_BYTES;
    std::optional<std::string_view> packed;
    for (;;) {
        PngChunkView chunk;
        if (std::string why = png_next_chunk(bytes, pos, chunk); !why.empty())
            return refused(label, "damaged PNG: " + why);
        const std::string_view type = chunk.type, body = chunk.data;
        if (type == "IEND") break;
        if (type != "zTXt" || body.substr(0, keyword.size()) != keyword) continue;
        if (packed) return refused(label, "the PNG holds two session records");
        if (body.size() <= keyword.size() || body[keyword.size()] != ZTXT_METHOD_ZLIB)
            return refused(label, "the session record is damaged (unknown compression)");
        packed = body.substr(keyword.size() + 1);
    }
    if (!packed)
        return refused(label, std::string("the PNG holds no session (no zTXt chunk '") +
                                  SESSION_CHUNK_KEYWORD + "')");
    std::string record;
    if (auto why = inflate_capped(*packed, ZLIB_WRAPPED, record)) return refused(label, *why);
    return checked(std::move(record), label, SessionKind::Png, false);
}

// Base64url without padding, as the page writes it; nullopt for any other
// character or a length no encoding has.
static std::optional<std::string> from_base64url(std::string_view text) {
    if (text.size() % 4 == 1) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3 + 2);
    uint32_t bits = 0;
    int held = 0;
    for (char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '-')
            v = 62;
        else if (c == '_')
            v = 63;
        else
            return std::nullopt;
        bits = (bits << 6 | static_cast<uint32_t>(v)) & 0xFFFFFF;
        held += 6;
        if (held >= 8) {
            held -= 8;
            out.push_back(static_cast<char>(bits >> held & 0xFF));
        }
    }
    return out;
}

static SessionFile decode_link(std::string_view text, const std::string& label) {
    text = trimmed(text);
    const size_t hash = text.find('#');
    if (hash == std::string_view::npos || text.substr(hash, 3) != LINK_MARK)
        return refused(label, "the link holds no session (no #s= in it)");
    const std::optional<std::string> packed = from_base64url(text.substr(hash + 3));
    if (!packed) return refused(label, "the link is damaged (not base64url after #s=)");
    std::string record;
    if (auto why = inflate_capped(*packed, DEFLATE_RAW, record)) return refused(label, *why);
    return checked(std::move(record), label, SessionKind::Link, false);
}

// Pictures a file manager may hand over ("Open with"), named by their first
// bytes, so the refusal says what they are rather than quoting their bytes
// as an unknown command. None of these can begin a script.
static const char* other_kind(std::string_view bytes) {
    const auto starts = [&](std::string_view magic) {
        return bytes.substr(0, magic.size()) == magic;
    };
    if (starts("\xff\xd8\xff")) return "a JPEG picture";
    if (starts("GIF87a") || starts("GIF89a")) return "a GIF picture";
    if (starts("RIFF") && bytes.size() >= 12 && bytes.substr(8, 4) == "WEBP")
        return "a WebP picture";
    return nullptr;
}

SessionFile session_file_decode(std::string_view bytes, const std::string& label) {
    if (bytes.size() > SESSION_FILE_MAX_BYTES) return refused(label, "larger than " + cap_text());
    switch (session_file_kind(bytes)) {
    case SessionKind::Png:
        return decode_png(bytes, label);
    case SessionKind::Link:
        return decode_link(bytes, label);
    case SessionKind::Script:
        break;
    }
    if (const char* kind = other_kind(bytes))
        return refused(label, std::string("not a session but ") + kind +
                                  " (egabrot opens its own screenshots, scripts and page links)");
    return checked(std::string(bytes), label, SessionKind::Script, true);
}

SessionFile session_file_read(const std::string& path, bool regularOnly) {
    std::string bytes, error;
    // The path as a message shows it: control bytes escaped, kept to one line.
    const std::string label = quote_name(path);
    if (!file_read_capped(path, label, SESSION_FILE_MAX_BYTES, bytes, error, regularOnly)) {
        SessionFile file;
        file.error = error;
        return file;
    }
    return session_file_decode(bytes, label);
}

SessionFile session_file_open(const std::string& arg, bool regularOnly) {
    if (session_file_is_link(arg)) return session_file_decode(arg, "the link");
    return session_file_read(arg, regularOnly);
}

PngChunk session_file_chunk(std::string_view record) {
    std::string data = std::string(SESSION_CHUNK_KEYWORD) + '\0' + ZTXT_METHOD_ZLIB;
    uLongf packedSize = compressBound(static_cast<uLong>(record.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                  reinterpret_cast<const Bytef*>(record.data()), static_cast<uLong>(record.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
        throw std::bad_alloc(); // into a buffer of compressBound, only memory can fail
    data.append(packed, 0, packedSize);
    return PngChunk{"zTXt", std::move(data)};
}
