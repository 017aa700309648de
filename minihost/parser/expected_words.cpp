/*
 * Builds the wording of a syntax error. word_list joins the words a parser may expect into one
 * phrase. closest_word picks the candidate a typed word was most likely meant as, measuring
 * nearness with a private edit distance that counts a swap of two neighbouring letters as one
 * edit.
 */
#include "parser/expected_words.h"

#include <algorithm>

#include "core/text.h"

namespace mh {

std::string word_list(const std::vector<std::string>& words) {
    std::string out;
    for (size_t i = 0; i < words.size(); ++i) {
        // Every word but the first gets a separator: ", " between words and " or " before the
        // last, so {"A","B","C"} gives "A, B or C" and an empty list gives "".
        if (i > 0) out += i + 1 == words.size() ? " or " : ", ";
        out += words[i];
    }
    return out;
}

namespace {

// Edits (insert, delete, replace, swap two neighbours) that turn a into b.
size_t edit_distance(const std::string& a, const std::string& b) {
    const size_t n = a.size(), m = b.size();
    // d[i][j] is the distance between the first i characters of a and the first j of b; row 0 and
    // column 0 count pure insertions or deletions.
    std::vector<std::vector<size_t>> d(n + 1, std::vector<size_t>(m + 1));
    for (size_t i = 0; i <= n; ++i) d[i][0] = i;
    for (size_t j = 0; j <= m; ++j) d[0][j] = j;
    for (size_t i = 1; i <= n; ++i)
        for (size_t j = 1; j <= m; ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
            // A swap of two neighbours costs one edit, so "FORM" against "FROM" scores 1 rather
            // than 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[n][m];
}

}  // namespace

std::string closest_word(const std::string& typed, const std::vector<std::string>& candidates) {
    const std::string word = upper_text(typed);
    if (word.empty()) return "";
    const size_t limit = word.size() <= 4 ? 1 : 2;
    std::string best;
    size_t best_distance = 0, best_gap = 0;
    for (const std::string& c : candidates) {
        std::string name = upper_text(c);
        if (!name.empty() && name.back() == '=') name.pop_back();
        if (name == word) return "";   // a word that may stand here is no misspelling
        if (name.empty()) continue;
        const size_t distance = edit_distance(word, name);
        // A prefix of at least three characters qualifies however far off it is: "OUT" against
        // "OUTPUT" has distance 3 but is kept.
        const bool begins = word.size() >= 3 && name.compare(0, word.size(), word) == 0;
        if (distance > limit && !begins) continue;
        // Of equally near words, the one nearest in length.
        const size_t length_gap = name.size() > word.size() ? name.size() - word.size() : word.size() - name.size();
        if (best.empty() || distance < best_distance || (distance == best_distance && length_gap < best_gap)) {
            // The candidate is returned as given, with its case and any trailing "=". A later
            // candidate replaces it only when strictly nearer, so ties keep the first.
            best = c;
            best_distance = distance;
            best_gap = length_gap;
        }
    }
    return best;
}

}  // namespace mh
