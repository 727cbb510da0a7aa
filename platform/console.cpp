#include "platform/console.h"

#include "platform/host.h"

void con_reset() {}
bool con_push_key(uint8_t, uint8_t) { return false; }
int con_keys_queued() { return 0; }
int16_t con_key_ready() { return 0; }
int16_t con_get_key() { return 0; }
int con_getc() { return CON_EOF; }
void con_clear_eof() {}
void con_print(const char*) {}
void sys_exit(int status) { throw HostStop{status}; }
void sys_idle() {}
