// Source input: the line reader and the merge of the source with the change
// file into one stream of lines.
#pragma once

#include "driver/driver.h"
#include "encoding/encoding.h"

// ---------------------------------------------------------------- line reader
// The current line occupies BUFFER[0..LIMIT-1]; the positions from LIMIT up
// are working space (stop characters, module names being typeset).
extern ASCII_CODE BUFFER[LONG_BUF_SIZE + 1 + SPARE];
extern int LIMIT;
extern int LOC;

// A checksum of a text read piece by piece: the same for the same text
// however the pieces were cut.  Eight-byte words are mixed in four
// independent lanes, so that the multiplications overlap; the bytes of a
// word not yet complete wait in TAIL.
struct TEXT_SUM {
  uint64_t LANE[4];
  uint64_t LENGTH;
  unsigned char TAIL[32];
};
void START_SUM(TEXT_SUM& s);
void ADD_TO_SUM(TEXT_SUM& s, const unsigned char* p, size_t n);
uint64_t SUM_VALUE(const TEXT_SUM& s);

// An input file read in large blocks.  BLOCK holds code page 866: the
// bytes of a file in another encoding are read into RAW and converted into
// BLOCK as they arrive.
struct INPUT_FILE {
  int FD;           // -1 when closed
  bool AT_END;      // no further line
  int POS;          // next unread byte in BLOCK
  int FILL;         // bytes in BLOCK
  encoding::Encoding ENCODING;  // the file's: its characters become code page 866
  TEXT_SUM SUM;     // of the text read since the file was opened
  unsigned char BLOCK[1 << 16];
  unsigned char RAW[(1 << 16) - encoding::TextToCp866::kCarry];
  encoding::TextToCp866 DECODER;
  size_t NEXT_FAULT;  // the first of DECODER's faults not yet passed in BLOCK
};

extern INPUT_FILE QEV_FILE;
extern INPUT_FILE CHANGE_FILE;

void OPEN_INPUT();
// Checksums of what the first pass read of each file, kept for the second
// pass to compare with.
extern uint64_t FIRST_PASS_SUM[2];
void NOTE_FIRST_PASS();
// The second pass must read exactly what the first read; a file changed
// in between (an editor saving it) ends the run.
void CHECK_INPUT_UNCHANGED();
bool INPUT_LN(INPUT_FILE& f);
// A reading whose messages another reading of the same input shows: the
// reports made in every pass (a line too long, a module name too long)
// are not made then.
extern bool QUIET_READING;
void CLOSE_INPUT_FILES();
// Opens an input file for reading from its start; false when it cannot.
// A UTF-8 file's byte-order mark is passed over.
bool OPEN_INPUT_FILE(INPUT_FILE& f, const FILE_NAME& name, encoding::Encoding e);

// ---------------------------------------------------------------- merging
extern bool CHANGING;
extern int32_t LINE;
extern int32_t OTHER_LINE;
extern int32_t TEMP_LINE;
extern bool CHANGE_PENDING;
extern ASCII_CODE CHANGE_BUFFER[BUF_SIZE + 1];
extern int CHANGE_LIMIT;
extern bool INPUT_HAS_ENDED;
extern bool CHANGED_MODULE[MAX_MODULES + 1];
// While the Pascal text inside a module name is typeset, the collected text
// is all there is to read: GET_LINE reads nothing and reports the end.
extern bool INPUT_FROZEN;

void RESET_INPUT();
void GET_LINE();
void PRIME_THE_CHANGE_BUFFER();
void CHECK_CHANGE();
bool LINES_DONT_MATCH();
// At the end of the input: a change that never matched the source is an
// error, shown at the change file's line.
void CHECK_CHANGES_APPLIED();
