// The analysis of one source by the engine, in a process of its own: the
// language server starts `rivizi-lsp --analyse=document` (what rivizi
// reads and says) and `rivizi-lsp --analyse=program` (what rivizi-pas
// reads and says), gives each the texts on standard input and reads what
// it learned as one JSON object on standard output.  The engine's tables
// are made for one run per process; a run that fails in any way ends only
// its own process.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lsp {

enum class RunKind { document, program };

// The result's "sightings" is a string of decimal numbers, each followed
// by a blank (read far faster than as many JSON numbers), these eight for
// each sighting:
// what it is (program::Sighting::What), in the change file (0 or 1), the
// module, the first line and column, the last line and the column after
// it, and its name (an index into the result's "names"; for the start of
// a module 1 when it is starred).
enum SightingField { kWhat, kChange, kModule, kLine, kColumn, kEndLine, kEndColumn, kName, kSightingFields };
// The numbers of such a string (reading stops at anything else).
std::vector<int> sighting_numbers(std::string_view text);

// The texts an analysis reads, as the server sends them: a header line,
// the two lengths (the change file's -1 when there is none), the bytes.
std::string encode_run_input(std::string_view source, const std::string* change);
// Its inverse; false when the bytes are not of that form.
bool decode_run_input(std::string_view bytes, std::string& source, std::string& change, bool& has_change);

// The child's side: reads the input from standard input, runs the engine
// and writes the JSON; ends the process.
[[noreturn]] void run_analysis(RunKind kind);

}  // namespace lsp
