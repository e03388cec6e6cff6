/* An application outside the tree: built against the installed header and library only, it
 * prints the stored form of the password "abc". */
#include <stdio.h>

#include <vlmdef.h>

int main(void)
{
    char stored[65] = "";
    uint16_t code = VLMDEF_10("abc", stored, sizeof stored);
    if (code != VLM_OK) {
        fprintf(stderr, "ScramblePassword failed with %u\n", (unsigned)code);
        return 1;
    }
    printf("%s\n", stored);
    return 0;
}
