// minihost's one writer of files: every file minihost writes (graph
// templates, graph requests, template programs, pictures, the results page)
// is opened and written here, so that what is checked is what is written.
#pragma once

#include <string>

namespace mh {

class Host;

// The kinds of file minihost writes. An existing file at the name is
// replaced only when it is empty or begins as one of these.
enum class OwnFileKind { TemplateProgram, GraphTemplate, GraphRequest, Picture, ResultsPage };

// Writes `bytes` as the whole file `path`. False, with the reason for the
// ERROR line in `why` ("it is a symbolic link", "No space left on device"),
// when the file may not or cannot be written; then nothing at the name has
// changed, or what was begun has been taken back.
bool write_whole_file(Host& host, const std::string& path, OwnFileKind kind, const std::string& bytes,
                      std::string& why);

}  // namespace mh
