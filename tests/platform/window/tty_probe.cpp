// Runs the sign-in dialog with the dialog host that VLM_UI chooses, then writes what
// came of it to the file named by the first argument:
//   result=<DialogBoxParam's result>  name=<name field>  password=<password field>
//   answer=<message box answer>       restored=<1 when the terminal echoes again>
// With the second argument "ask", OK asks "Really?" first. With "account" it runs the
// Account dialog instead and writes result=, directory=, comment= and extra= (the field
// texts as the dialog holds them, in code page 1252).
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "test_dialogs.h"

namespace {

int TerminalRestored()
{
    int terminal = open("/dev/tty", O_RDWR | O_NOCTTY);
    if (terminal < 0)
        return -1;
    struct termios mode;
    int restored = tcgetattr(terminal, &mode) == 0 && (mode.c_lflag & ECHO) != 0 && (mode.c_lflag & ICANON) != 0;
    close(terminal);
    return restored;
}

}

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    bool ask = argc > 2 && std::strcmp(argv[2], "ask") == 0;
    if (argc > 2 && std::strcmp(argv[2], "account") == 0) {
        int result = wintest::RunAccount();
        FILE* out = std::fopen(argv[1], "w");
        if (out == nullptr)
            return 3;
        const wintest::Account& last = wintest::LastAccount();
        std::fprintf(out, "result=%d\ndirectory=%s\ncomment=%s\nextra=%s\n", result, last.directory.c_str(),
                     last.comment.c_str(), last.extra.c_str());
        std::fclose(out);
        return 0;
    }
    int result = wintest::RunSignIn(ask ? 1 : 0);
    FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr)
        return 3;
    const wintest::SignIn& last = wintest::LastSignIn();
    std::fprintf(out, "result=%d\nname=%s\npassword=%s\nanswer=%d\nrestored=%d\n", result, last.name.c_str(),
                 last.password.c_str(), last.boxAnswer, TerminalRestored());
    std::fclose(out);
    return 0;
}
