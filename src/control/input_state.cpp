#include "control/input_state.h"

FILE* InputStream = stdin;
FILE* ConsoleInput = stdin;
char RawInputBuffer[kInputBufferSize];
char CommandLineBuffer[kInputBufferSize];
namespace {
// The word buffers live for the whole run; static storage spares the allocation.
char WordStorage[kMaxWords][kWordSize];
struct WordTableInit {
  WordTableInit(char** words) {
    for (int i = 0; i < kMaxWords; i++) words[i] = WordStorage[i];
  }
};
}  // namespace
char* CommandWords[kMaxWords];
int CommandWordCount = 0;
static WordTableInit word_table_init(CommandWords);
