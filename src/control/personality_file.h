// Personality files: saving the parameter table as `personality` lines, and
// loading such a file, whose row-setting lines run through the interpreter.
#pragma once

// The forms of the `personality` command, told apart by its words.
enum class PersonalityForm { kList, kLoad, kSave, kSetRow };
PersonalityForm ClassifyPersonalityWords();

// name gets ".cpf" appended when it does not contain it.
void LoadPersonalityFile(const char* name);

// Writes the table to name (".cpf" appended as for loading); reports an
// unwritable file and answers false.
bool SavePersonalityFile(const char* name);
