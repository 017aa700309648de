// Small operations on (pointer, length) texts and blank-padded fields.
// They allocate nothing, keep no state and report no errors: every edge
// has a defined result. Positions are 0-based unless said otherwise;
// bytes compare as unsigned values.
#pragma once

#include <cstdint>

// Length of a blank-padded field without its trailing blanks; a null text
// or a length of 0 or less gives 0.
int64_t trimmed_length(const char* text, int64_t length);

// Compares as if the shorter text were extended with blanks. 0 when equal;
// otherwise ±p with p the 1-based position of the first difference, negative
// when a's byte (or the blank extending a) is the lower. A null text counts
// as length 0.
int64_t compare_padded(const char* a, int64_t a_length, const char* b, int64_t b_length);

// Position of the first byte of the text that is not in the set, or -1.
// An empty text gives -1; an empty set gives 0.
int64_t verify_chars(const char* text, int64_t length, const char* set, int64_t set_length);

// Position of the first occurrence of the byte, or -1 (also for a null text
// or a length of 0 or less).
int32_t find_char(const char* text, int32_t length, char byte);

// Position where the pattern first occurs whole, or -1. A pattern length of
// 0 gives 0; a negative one means the pattern is NUL-terminated (a null
// pattern is empty). An empty text, or a pattern longer than the text, -1.
int32_t find_text(const char* text, int32_t length, const char* pattern, int32_t pattern_length);

// 1 when the texts are equal without regard to case, else 0. Texts of
// different lengths are never equal. In a multibyte host encoding the host
// decides; otherwise the bytes go through the host's upper-case table.
int32_t texts_equal_nocase(const char* a, int32_t a_length, const char* b, int32_t b_length);

// Moves the content of a blank-padded field to the left ('L'), right ('R')
// or centre ('C') of its width, either case; an odd spare blank of centring
// goes to the right. Any other letter moves nothing. Reports the content's
// length and offset (either output may be null); both are 0 for a field of
// blanks or a width of 0 or less.
void justify_field(char* field, int32_t width, char mode, int32_t* out_length, int32_t* out_offset);

// justify_field, answering the content length.
int32_t justify_text(char* field, int32_t width, char mode);

// Every byte equal to old_byte becomes new_byte.
void replace_char(char* buffer, int32_t length, char new_byte, char old_byte);

// Writes `count` pieces, given as (const char* text, int length) pairs after
// `count`, into the field, each cut to the room left, with the separator
// byte (when 0 or more) between two pieces. A width of 0 or more is the
// room and is filled up with blanks; a negative width gives a room of
// -width - 1 and a NUL after what was written. Answers the number of bytes
// of pieces and separators written.
int32_t join_fields(char* field, int32_t width, int32_t separator, int32_t count, ...);

// Copies the first min(source_length, width) bytes of the source into the
// field (source and field may overlap) and fills the rest with blanks.
void copy_padded(const char* source, int32_t source_length, char* field, int32_t width);

// 1 when every byte of the buffer equals the value (also for length 0), else 0.
int32_t all_chars_equal(char value, const char* buffer, int32_t length);

// Writes the value in decimal, with a leading '-' when negative and no
// terminator, into out (room for 11 bytes); answers the count written.
int32_t format_int(int32_t value, char* out);

// Length of a NUL-terminated text; a null text gives 0.
int32_t safe_strlen(const char* text);

inline int32_t max_int(int32_t a, int32_t b) { return a > b ? a : b; }
inline int32_t min_int(int32_t a, int32_t b) { return a < b ? a : b; }

// Bisection search of a table of `count` entries sorted by compare_padded,
// entry i at table + i * stride, each `entry_length` bytes wide (negative:
// NUL-terminated). Answers the index of the equal entry, or
// -(insertion point) - 1 when there is none.
int32_t find_in_name_table(const char* key, int32_t key_length, const char* table, int32_t count,
                           int32_t entry_length, int32_t stride);
