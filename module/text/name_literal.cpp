/*
 * Writes a variable name to a stream as it stands, or as a quoted name literal.
 */
#include "text/name_literal.h"

#include "host/host_objects.h"

void write_variable_name(HostObject* stream, const char* name, int32_t length, bool as_literal) {
    if (!as_literal) {
        write_text(stream, name, length);
        return;
    }
    write_text(stream, "'", 1);
    for (int32_t i = 0; i < length; ++i) {
        // A name A'B is written as 'A''B'n.
        if (name[i] == '\'')
            write_text(stream, "''", 2);
        else
            write_text(stream, &name[i], 1);
    }
    write_text(stream, "'n", 2);
}
