// execute infile outfile: reads a command number and its parameters from the
// section MAIN of the command file and writes the answer file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "Mvt_Ini.h"

namespace
{

char kMain[] = "MAIN";
char kCommand[] = "COMMAND";
char kNum[] = "num";

// A parameter's text: between the first and last quote when it holds a pair
// of them, else a copy of it. Null when the parameter is missing or has no value.
char* readParameter(Mvt_Ini& ini, const char* name)
{
    char* text = ini.getStrValue(kMain, const_cast<char*>(name));
    if (!text)
        return nullptr;
    char* out = nullptr;
    if (ini.removeStrMark_needfree(text, &out) == 0)
        return out;
    return strdup(text);
}

} // namespace

int main(int argc, char** argv)
{
    Mvt_Ini command;
    Mvt_Ini answer;
    if (argc != 3) {
        std::printf("Usage : execute infile outfile\n");
        return 255;
    }
    command.loadFile(argv[1]);

    int code = 0;
    if (command.getIntValue(kMain, kCommand, &code) != 0)
        code = 0; // missing: unknown

    switch (code) {
    case 1:
    case 3: {
        char* p1 = readParameter(command, "P1");
        if (!p1)
            answer.setIntValue(kMain, kNum, 0);
        std::free(p1);
        break;
    }
    case 2:
        break;
    case 4:
        for (const char* name : {"P1", "P2", "P3", "P4"})
            std::free(readParameter(command, name));
        break;
    default:
        return 0; // unknown command: no answer file
    }
    answer.saveFile(argv[2]);
    return 0;
}
