/*
 * Every lookup here ignores its argument and finds nothing: the optionals come back empty, the
 * texts zero-length.
 */
#include "host/common/bios_keys.h"

std::optional<BiosKey> bios_named_key(NamedKey, unsigned) { return std::nullopt; }
std::optional<BiosKey> bios_char_key(uint8_t) { return std::nullopt; }
std::optional<NamedKey> named_key_parse(std::string_view) { return std::nullopt; }
std::string_view named_key_name(NamedKey) { return {}; }
std::string bios_key_script_text(BiosKey) { return {}; }
