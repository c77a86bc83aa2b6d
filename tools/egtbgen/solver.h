// Retrograde distance-to-mate solver for small tablebase classes.
#pragma once

#include <cstdint>
#include <string>

// Writes dir/NAME.nbw (and .nbb unless Symmetric); false with a message on stderr on failure.
bool SolvePlainClass(const std::string& dir, const char* name);
