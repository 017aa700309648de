// The wording of what a syntax error expects: lists of words, and the word
// a misspelt one was most likely meant as.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parser/expected_words.h"

namespace {

TEST(ExpectedWords, AListReadsAsAList) {
    EXPECT_EQ(mh::word_list({}), "");
    EXPECT_EQ(mh::word_list({"\";\""}), "\";\"");
    EXPECT_EQ(mh::word_list({"COLOR=", "SIZE="}), "COLOR= or SIZE=");
    EXPECT_EQ(mh::word_list({"COLOR=", "SIZE=", "SYMBOL="}), "COLOR=, SIZE= or SYMBOL=");
}

TEST(ExpectedWords, TheClosestOptionIsSuggested) {
    const std::vector<std::string> choromap = {"ATTRID=", "COLORMODEL=", "DEN=",      "DENS=", "DENSITY=",
                                               "DISCRETE", "ID=",        "LEVELTYPE=", "MAPID=", "NUMLEVELS=",
                                               "URL=",     "\";\""};
    const std::vector<std::string> attrs = {"COLOR=", "SIZE=", "SYMBOL="};
    const std::vector<std::string> levels = {"H", "HI", "HIGH", "L", "LO", "LOW", "an integer"};
    struct {
        const char* typed;
        const std::vector<std::string>& candidates;
        const char* suggested;
    } cases[] = {
        {"numlevel", choromap, "NUMLEVELS="},      // a prefix, one letter short
        {"NumLevls", choromap, "NUMLEVELS="},      // a letter left out, case ignored
        {"numelvels", choromap, "NUMLEVELS="},     // two letters swapped
        {"discrte", choromap, "DISCRETE"},         // a flag has no "="
        {"levels", choromap, ""},                  // neither close nor a beginning
        {"mapidd", choromap, "MAPID="},
        {"colour", attrs, "COLOR="},
        {"siz", attrs, "SIZE="},
        {"sz", attrs, ""},                         // too short for a beginning, two edits from SIZE
        {"x", attrs, ""},
        {"densty", choromap, "DENSITY="},          // the nearest of DEN=, DENS= and DENSITY=
        {"dens", choromap, ""},                    // a word the list holds is not a misspelling
        {"lw", levels, "LO"},                      // one edit from L, LO and LOW: the one of its length
    };
    for (auto& c : cases) EXPECT_EQ(mh::closest_word(c.typed, c.candidates), c.suggested) << c.typed;
}

}  // namespace
