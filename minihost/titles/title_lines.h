// The host's title and footnote lines (TITLE, TITLEn, FOOTNOTE, FOOTNOTEn),
// laid out as the records the module reads and hung where it looks for
// them: word TITLE_LISTS_SLOT of page TITLE_LISTS_PAGE of the program
// task's kernel object, the parent of every step's kernel object.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "title_records.h"

namespace mh {

class Host;

constexpr int TITLE_LINE_COUNT = 10;

// The host's own title line 1 until a TITLE or TITLE1 statement replaces it.
constexpr char DEFAULT_TITLE_TEXT[] = "minihost output";

// One line before it is stored: its text, and its items in statement order
// (T items point into the text by offset; F items name a font by index).
struct TitleLineInput {
    std::string text;
    std::vector<TitleItem> items;
    std::vector<std::string> fonts;   // F item k takes fonts[k]
};

class TitleLines {
public:
    explicit TitleLines(Host& host);
    ~TitleLines();
    TitleLines(const TitleLines&) = delete;
    TitleLines& operator=(const TitleLines&) = delete;

    // Replaces line `number` (1 to 10) of the titles ('T') or footnotes
    // ('F') and clears the lines after it. A line with neither text nor
    // items is cleared too.
    void set_line(char kind, int number, TitleLineInput line);

    TitleLists* lists() { return &lists_; }

private:
    struct Line {
        TitleLine record{};
        std::vector<char> text;
        std::vector<TitleItem> items;
        std::vector<std::string> fonts;
    };
    using Lines = std::array<std::unique_ptr<Line>, TITLE_LINE_COUNT>;

    void relink(Lines& lines, TitleLine** head);

    Host& host_;
    Lines titles_, footnotes_;
    TitleLists lists_{};
    std::vector<void*> page_;
};

}  // namespace mh
