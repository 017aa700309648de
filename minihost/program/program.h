// Programs: global statements and procedure steps (see the README of
// minihost's command for the language).
#pragma once

#include <string>
#include <vector>

#include "core/statements.h"

namespace mh {

struct ProgramItem {
    bool is_step = false;
    Statement global;   // when !is_step
    Step step;          // when is_step
};

struct Program {
    std::string path;
    std::string folder;                  // the program's own folder: the default WORK library
    std::vector<std::string> lines;      // source lines, for the echo
    std::vector<ProgramItem> items;
};

// Splits program text into statements and steps. On a program that is not
// UTF-8 text, or holds a NUL byte, or ends inside a comment or a quoted
// string, returns false with a message that names the file and the line.
bool parse_program(const std::string& path, const std::string& text, Program& out, std::string& error);
bool read_program(const std::string& path, Program& out, std::string& error);

// The ERROR line for a statement that does not begin with a name (a stray
// character, a quoted text, a comment closed twice): its line and its first
// characters. A step's statement of this kind goes to the module's parser,
// which refuses it; a global one gets this line.
std::string not_a_name_error(const Statement& s);

}  // namespace mh
