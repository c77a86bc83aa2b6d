// Loading a personality file: its `personality` lines run through the
// interpreter; comments are skipped and its closing `exit` ends the file.
#pragma once

// name gets ".cpf" appended when it does not contain it.
void LoadPersonalityFile(const char* name);
