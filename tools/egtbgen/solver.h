// Retrograde distance-to-mate solver for small tablebase classes.
#pragma once

#include <cstdint>
#include <string>

// The men of a class the solver can make, kings included: 3-man and 4-man.
constexpr int kMostSolvableMen = 4;

// The id of a class of at most kMostSolvableMen men, or 0.
int SolvableClassId(const char* name);

// Writes dir/NAME.nbw (and .nbb unless Symmetric); false with a message on stderr on failure.
bool SolvePlainClass(const std::string& dir, const char* name);
