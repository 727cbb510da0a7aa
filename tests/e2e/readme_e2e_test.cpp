// SPDX-License-Identifier: MIT
// What the README tells of the program, checked against the program: the
// example movie's figure and the window fields' examples.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "tests/e2e/e2e.h"

namespace {

// A phrase of the README as a pattern, whatever its line breaks.
std::regex phrase(const std::string& words) {
    return std::regex(std::regex_replace(words, std::regex(" "), "\\s+"));
}

class Readme : public E2eTest {
  protected:
    const std::string readme = read(EGABROT_SOURCE_DIR "/README.md");

    // xMin after this entry in the XMIN: field, from the state JSON.
    double x_min_after(const std::string& entry) {
        const std::string typed = entry.empty() ? "" : "type " + entry + "\n";
        const RunResult r =
            run_script("click 560 175\n" + typed + "key enter\n", {"--state", "state.json"});
        EXPECT_EQ(r.status, 0) << r.err;
        std::smatch value;
        const std::string state = read(path("state.json"));
        EXPECT_TRUE(std::regex_search(state, value, std::regex("\"xMin\": ([^,]+),"))) << state;
        return std::strtod(value[1].str().c_str(), nullptr);
    }
};

} // namespace

TEST_F(Readme, TheMovieFigureIsTheExampleMovie) {
    std::smatch figure;
    ASSERT_TRUE(std::regex_search(readme, figure,
                                  phrase("The default view at `486dx2-66` and 10 fps is "
                                         "([0-9]+) frames, ([0-9,]+) bytes")));
    std::string bytes = figure[2];
    std::erase(bytes, ',');
    ASSERT_EQ(run_script("key s\n", {"--movie", "paint.png", "--speed", "486dx2-66"}).status, 0);
    IndexedImage movie;
    std::string error;
    ASSERT_TRUE(png_read_indexed(path("paint.png"), movie, error)) << error;
    size_t frames = 0;
    for (const PngChunk& chunk : movie.chunks)
        frames += chunk.type == "fcTL";
    EXPECT_EQ(std::to_string(frames), figure[1].str());
    EXPECT_EQ(std::to_string(read(path("paint.png")).size()), bytes);
}

// "An entry reads as it is typed: `2` is 2, ...", and what leaves the field as it was.
TEST_F(Readme, WindowFieldEntriesReadAsItSays) {
    std::smatch sentence;
    ASSERT_TRUE(std::regex_search(readme, sentence,
                                  phrase("An entry reads as it is typed: ([\\s\\S]*?)\\.\\s")));
    const std::string examples = sentence[1];
    const std::regex example("`([^`]+)` is (-?[0-9.]+)");
    int seen = 0;
    for (std::sregex_iterator it(examples.begin(), examples.end(), example), end; it != end;
         ++it, ++seen)
        EXPECT_EQ(x_min_after((*it)[1]), std::strtod((*it)[2].str().c_str(), nullptr)) << (*it)[0];
    EXPECT_EQ(seen, 3) << examples;
    ASSERT_TRUE(std::regex_search(
        readme, phrase("Enter alone, an entry that is not a number, or a number beyond the "
                       "range of a double, leaves the field as it was")));
    for (const char* kept : {"", "abc", "1e400"})
        EXPECT_EQ(x_min_after(kept), -2.2) << kept;
}
