#include "solver.h"

#include <cstdio>

bool SolvePlainClass(const std::string&, const char* name) {
  fprintf(stderr, "egtbgen: no solver for %s yet\n", name);
  return false;
}
