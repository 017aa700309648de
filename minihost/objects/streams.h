// Text streams "ruv"."stream_memory" (the text stays in memory) and
// "ruv"."stream_flatfile" (a file), and "ruv"."string_manager".
//
// How to talk to them
// -------------------
// create_object extras:
//   stream_memory    none
//   stream_flatfile  {138 name}: the file's path, ARG_TEXT, ARG_STRING or
//                    ARG_CHARPTR; a relative path starts at the current
//                    directory. No folder is made; the file is opened by
//                    open_stream.
//   string_manager   none; the object is only the first argument of
//                    get_string_text.
// A stream is created closed.
//   708 open_stream   {0 ARG_CHAR 'O' or 'I'}
//       'O' writes after what the stream holds (a flat file's first 'O'
//       empties the file), so 'O' after close_stream continues the text;
//       'I' reads from the start. Opening an open stream fails. A flat
//       file is opened for writing only when it is none of the protected
//       files (core/protected_files.h) and its name is no symbolic link;
//       else nothing is made or changed and the open fails.
//   899 write_text    {504 text}, {937 length}
//       text ARG_CHARPTR or ARG_POINTER with length ARG_INT or ARG_LENGTH
//       (-1: up to a NUL), or ARG_TEXT (its own length unless 937 is given);
//       appends exactly those bytes. The stream must be open with 'O'.
//   136 read_text     {504 buffer}, {937 size}, {939 out}
//       buffer ARG_POINTER, ARG_CHARPTR or ARG_TEXT (pointer at +24, and
//       its length as the size unless 937 is given); copies up to size bytes
//       from the read position and writes how many to 939 (ARG_INT,
//       ARG_LENGTH or ARG_DOUBLE; 0 at the end). Open with 'I'.
//   494 close_stream  no arguments; closing a stream that is not open fails.
//   property 381 stream_size: the bytes the stream holds, ARG_DOUBLE (or
//       ARG_INT, ARG_LENGTH); meant to be read after close_stream.
// Status 0 is success; a failure is negative and logged (a file that cannot
// be opened, written or closed: OBJ_IO_FAILED and the system's reason).
#pragma once

namespace mh {

class ObjectModel;

void install_streams(ObjectModel& model);

}  // namespace mh
