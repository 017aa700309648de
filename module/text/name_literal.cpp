#include "text/name_literal.h"

#include "host/host_objects.h"

void write_name_literal(HostObject* stream, const char* name, int32_t length) {
    write_text(stream, "'", 1);
    for (int32_t i = 0; i < length; ++i) {
        if (name[i] == '\'')
            write_text(stream, "''", 2);
        else
            write_text(stream, &name[i], 1);
    }
    write_text(stream, "'n", 2);
}
