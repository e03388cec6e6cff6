/* The header's names of the exports, used as an application that links the library uses
 * them: each name must be its export itself (the same function, of the same type) for
 * every export of the library's list, in C and, compiled as names_test.cpp, in C++. */
#include <stdio.h>

#include "vlmdef.h"

int main(void)
{
    int wrong = 0;
#ifndef VLMDEF_NAMES
    fputs("the header declares no names of the exports with this compiler\n", stderr);
    return 1;
#else
    /* A pointer of the export's own type initialised from the name: a name of another
     * type does not compile (-Werror); one bound to another symbol compares unequal. */
#define VLMDEF_EXPORT(ordinal, operation, result, parameters, arguments)   \
    {                                                                      \
        result(*byName) parameters = &operation;                           \
        if (byName != &VLMDEF_##ordinal) {                                 \
            fprintf(stderr, "%s is not VLMDEF_%d\n", #operation, ordinal); \
            ++wrong;                                                       \
        }                                                                  \
    }
#include "vlmdef_exports.def"
    {
        char stored[VLM_STORED_FORM_SIZE] = "";
        if (ScramblePassword("abc", stored, sizeof stored) != VLM_OK ||
            stored[0] != 'E' || stored[63] != 'B') {
            fprintf(stderr, "ScramblePassword(\"abc\") gave %s\n", stored);
            ++wrong;
        }
    }
    if (wrong == 0)
        puts("every name is its export");
    return wrong == 0 ? 0 : 1;
#endif
}
