// The same check of the names in C++.
#include "names_test.c"
