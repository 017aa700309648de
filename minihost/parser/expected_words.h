// The wording of what a syntax error expects: a list of the words that may
// stand there, and the one of them a misspelt word was most likely meant as.
#pragma once

#include <string>
#include <vector>

namespace mh {

// "A", "A or B", "A, B or C".
std::string word_list(const std::vector<std::string>& words);

// The candidate closest to `typed`, case ignored, and a trailing "=" of a
// candidate not compared: one within a small edit distance (1 for words of
// up to four characters, else 2), or one that `typed` begins when it has at
// least three characters. The nearest wins, then the one nearest in length,
// then the first; "" when none is close, or when `typed` is a candidate.
std::string closest_word(const std::string& typed, const std::vector<std::string>& candidates);

}  // namespace mh
