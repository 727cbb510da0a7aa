#include "platform/ega_adapter.h"

EgaAdapter ega;
const EgaRgb ega_default_palette[16] = {};
void ega_reset() {}
void port_out(uint16_t, uint8_t) {}
uint8_t vram_read(uint32_t) { return 0; }
void vram_write(uint32_t, uint8_t) {}
uint8_t ega_pixel(int, int) { return 0; }
void ega_put_pixel(int, int, uint8_t) {}
void ega_snapshot(uint8_t*) {}
