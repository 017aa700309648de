// Reading back what a stream holds in tests, leaving it open for more text.
#pragma once

#include <string>

#include "host/host_objects.h"

inline std::string stream_text(HostObject* stream) {
    close_stream(stream);
    open_stream(stream, 'I');
    std::string text;
    char buffer[4096];
    int64_t got = 0;
    while (read_text(stream, buffer, sizeof buffer, &got) >= 0 && got > 0) text.append(buffer, static_cast<size_t>(got));
    close_stream(stream);
    open_stream(stream, 'O');
    return text;
}
