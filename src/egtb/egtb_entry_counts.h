// Entries of every class side: 1 + the largest index of a legal position (not derived yet).
#pragma once

#include <cstdint>

inline constexpr uint64_t kEgtbEntryCounts[441][2] = {}; 
