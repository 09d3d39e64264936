// What differs between the systems RIVIZI runs on, behind a few small
// functions: opening, reading, writing and closing files by descriptor,
// the questions the file dialogue asks about names, the document's
// creation, and the console's encoding.  posix.cpp is built on Linux and
// the other Unix systems, windows.cpp on Windows; nothing else in the
// program includes a system header for these.
//
// File names are byte strings passed to the system unchanged: on Windows
// they are names in the ANSI code page (the program's file names in code
// page 1251 on a Russian system).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

constexpr int kStandardInput = 0;
constexpr int kStandardOutput = 1;

// Makes standard input and output carry bytes unchanged (no line-end
// conversion).  Called first thing in main.
void init_standard_streams();

// Makes a write into a closed pipe or past a file-size limit fail with an
// error the program can report, instead of ending the process (Unix
// signals; nothing to do on Windows).
void write_failures_as_errors();

// True when the console shows UTF-8: the locale's character set on Unix,
// the console's output code page (65001) on Windows.
bool console_uses_utf8();

// Asks the system to give a large buffer its memory at once rather than
// page by page as it is first written (a hint; nothing where the system
// has no such request).
void populate_memory(void* begin, std::size_t size);
// Memory for one large buffer, backed by large pages where the system has
// them: a page's first write costs far more than the bytes written (on
// virtual machines especially), and a large page is one such cost instead
// of hundreds.  nullptr when there is no memory; free_large takes the same
// size back.
void* allocate_large(std::size_t size);
void free_large(void* memory, std::size_t size);

// A name typed at a UTF-8 console as the file functions take it, and back
// for showing a file name on a UTF-8 console.  Unchanged on Unix, where
// names are UTF-8 bytes already; on Windows converted to and from the ANSI
// code page (a character it lacks becomes '?').
std::string utf8_to_file_name(std::string_view utf8);
std::string file_name_to_utf8(std::string_view name);

// Opens an existing file for reading, in binary; -1 when it cannot.
int open_for_reading(const char* name);

// Reads up to size bytes: the count, 0 at the end, -1 on an error.
long read_some(int fd, void* buffer, std::size_t size);

// Writes up to size bytes: the count written, or -1 on an error (errno
// says which).
long write_some(int fd, const void* bytes, std::size_t size);

// Writes all size bytes unless an error stops it; false then.
bool write_all(int fd, const void* bytes, std::size_t size);

// Closes a descriptor of these functions; false with errno set when the
// system reports an error (for a written file: its bytes may not all be
// stored).
bool close_file(int fd);

// True when the name is a regular file (not a folder, device or pipe).
bool is_regular_file(const char* name);

// True when the name is a regular file that can be opened for reading.
bool is_readable_file(const char* name);

// The folder of the running program's file (no trailing separator); empty
// when the system does not say.
std::string program_folder();

// Why a name cannot be read as an input file: 0 when it is a regular file
// that opens for reading; ENOENT when no file has the name (a link that
// leads nowhere included); EISDIR for a folder; kNotRegularFile for any
// other kind of file (a device, a named pipe); else the errno of the
// failure (EACCES when the user may not read it ...).
constexpr int kNotRegularFile = -1;
int input_file_problem(const char* name);

// True when both names exist and are the same file (hard links and other
// spellings of one name included).
bool same_file(const char* a, const char* b);

// Creates a new, empty file whose name is `prefix` and six more characters,
// with the permissions a new file gets, opened for writing in binary; its
// name goes to *name.  -1 with errno set when it cannot.
int create_temporary(const std::string& prefix, std::string* name);

// Opens the document `name` for writing.  It is written into a temporary
// file beside its target (the name, or the file a link leads to), which
// replace_file moves into place once it is complete: *target gets the
// target's name and *temp the temporary file's.  Where only the folder is
// closed to the user, the document is written in place and *temp is empty
// (the file is opened as it is: the caller empties it when it first writes).
// Whatever is not a regular file, and a document the user may not write,
// is refused before anything is touched.  -1 with errno set when it cannot.
int open_document(const char* name, std::string* target, std::string* temp);

// Replaces `to` with the file `from` (renamed, in one step where the
// system allows); false with errno set when it cannot.
// Cuts an open file to nothing; false when it cannot.
bool make_empty(int fd);
bool replace_file(const char* from, const char* to);

// Removes a file; false when it cannot.
bool remove_file(const char* name);

// The file of a program in the folders of the search path (PATH; on
// Windows the name with ".exe"); empty when none has it.
std::string find_program(const std::string& name);

// True when the descriptor has bytes to read, or has reached its end,
// within ms milliseconds (or when the system cannot tell).
bool input_within(int fd, int ms);

// Runs a program (argv[0]: its file) with this one's standard streams and
// waits for it: its exit status, or -1 when it cannot be started.
int run_program(const std::vector<std::string>& argv);

// The same with the program's standard output and error into one pipe,
// given to `take` as they come.
int run_program_reading(const std::vector<std::string>& argv,
                        const std::function<void(const char* bytes, std::size_t size)>& take);

}  // namespace platform
