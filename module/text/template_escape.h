// Escaping of user texts that go inside quoted strings of the template.
#pragma once

#include <cstdint>

#include "host/host_records.h"

// Makes a HostString of the text in which every double quote, ampersand
// and percent sign is written as the template language's escape sequence
// for its code point; every other byte, NUL included, is copied as it is.
// Answers null when the working buffer cannot be had; the host has then
// been told that it is out of memory, and nothing is written unescaped.
HostString escape_template_text(const char* text, int64_t length);

// True when the text can stand as one word where the template expects a
// name, a keyword or a color: letters, digits and underscores, after an
// optional "#" (of a color code). Nothing in such a word can end or add an
// option or a statement.
bool is_template_word(const char* text, int64_t length);
