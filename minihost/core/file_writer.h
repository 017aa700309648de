// minihost's one writer of files: every file minihost writes (graph
// templates, graph requests, template programs, pictures, the results page)
// is opened and written here, so that what is checked is what is written.
//
// A file is opened relative to its folder, never through a link and never
// waiting on a FIFO or a device; it must be a regular file with one link,
// none of the files the run keeps (the program, the module, the registry,
// the data), and, when it exists, a file that minihost wrote, by its first
// bytes. Only then is it emptied and written.
#pragma once

#include <string>

namespace mh {

class Host;

// The kinds of file minihost writes. An existing file at the name is
// replaced only when it is empty or begins as one of these.
enum class OwnFileKind { TemplateProgram, GraphTemplate, GraphRequest, Picture, ResultsPage };

// How each kind begins. A picture is a PNG whose first chunk after IHDR is
// a tEXt chunk with this keyword and text.
inline constexpr char kTemplateProgramHead[] = "proc template;";
inline constexpr char kGraphTemplateHead[] = "define statgraph";
inline constexpr char kGraphRequestHead[] = "{\n  \"name\": ";
inline constexpr char kPictureSoftwareKeyword[] = "Software";
inline constexpr char kPictureSoftwareText[] = "minihost";
inline constexpr char kResultsPageHead[] =
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta name=\"generator\" content=\"minihost\">\n";

// Writes `bytes` as the whole file `path`. False, with the reason for the
// ERROR line in `why` ("it is a symbolic link", "No space left on device"),
// when the file may not or cannot be written; then nothing at the name has
// changed, or what was begun has been taken back.
bool write_whole_file(Host& host, const std::string& path, OwnFileKind kind, const std::string& bytes,
                      std::string& why);
// The same; `refused` tells a file that minihost does not write over (a
// link, a file it did not write, the program...) from a write that failed.
bool write_whole_file(Host& host, const std::string& path, OwnFileKind kind, const std::string& bytes,
                      std::string& why, bool& refused);

// For a file written in parts: opens `path` as write_whole_file does, then
// empties it (`empty_it`) or leaves it to be written at its end.
struct OwnFile {
    int fd = -1;           // the open file (the caller closes it), or -1
    bool refused = false;  // the file may not be written, as `why` says ("it is the program itself")
    std::string why;       // else the operating system's reason
};
OwnFile open_own_file(Host& host, const std::string& path, OwnFileKind kind, bool empty_it);

}  // namespace mh
