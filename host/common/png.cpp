/*
 * Reading and writing both fail here at once: each call sets `error` and returns false, touching
 * no file and leaving the caller's image unchanged.
 */
#include "host/common/png.h"

bool png_write_indexed(const std::string&, int, int, const uint8_t*, const EgaRgb*, int,
                       const std::vector<PngChunk>&, std::string& error) {
    error = "not built yet";
    return false;
}
bool png_read_indexed(const std::string&, IndexedImage&, std::string& error) {
    error = "not built yet";
    return false;
}
bool png_write_screen(const std::string&, const std::vector<PngChunk>&, std::string& error) {
    error = "not built yet";
    return false;
}
