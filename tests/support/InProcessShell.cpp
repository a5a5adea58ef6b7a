// The platform commands the settings store runs through system(), carried
// out in the calling process for the programs linked with --wrap=system (the
// fuzzers: a shell per command would cost more than the load it is part of). The
// outcome is the shell's: "mv a b" renames (exit status 1 when it cannot),
// "ls -l path" only looks at the path (the listing is a log line; 2 when it is
// missing), "mkdir -p dir" makes the folders (1 when it cannot), and the
// stand-in platform tool "factory" of sim/tools, when it is the one on PATH,
// records its call as that script does. Any other command goes to the real
// system().
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

extern "C" int __real_system(const char* command);

namespace
{

int Exited(int code)
{
    return code << 8; // as waitpid reports a normal exit
}

bool MakeFolders(const std::string& path)
{
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The file the shell would run for a command name, or "".
std::string OnPath(const std::string& name)
{
    const char* path = getenv("PATH");
    std::stringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        std::string file = (folder.empty() ? "." : folder) + "/" + name;
        if (access(file.c_str(), X_OK) == 0)
            return file;
    }
    return "";
}

} // namespace

extern "C" int __wrap_system(const char* command)
{
    if (command == nullptr)
        return __real_system(command);
    // Plain words only: anything the shell would read specially goes to it.
    if (strpbrk(command, "\"'\\$`*?[]{}~;&|<>()#\t\n") != nullptr)
        return __real_system(command);
    std::vector<std::string> word;
    std::stringstream in(command);
    for (std::string w; in >> w;)
        word.push_back(w);
    if (word.size() == 3 && word[0] == "mv" && word[1][0] != '-')
        return Exited(rename(word[1].c_str(), word[2].c_str()) == 0 ? 0 : 1);
    if (word.size() == 3 && word[0] == "ls" && word[1] == "-l") {
        struct stat st;
        return Exited(lstat(word[2].c_str(), &st) == 0 ? 0 : 2);
    }
    if (word.size() == 3 && word[0] == "mkdir" && word[1] == "-p")
        return Exited(MakeFolders(word[2]) ? 0 : 1);
    if (!word.empty() && word[0] == "factory" &&
        OnPath("factory") == VELQUIN_SOURCE_DIR "/sim/tools/factory") {
        mkdir("/tmp/.sim", 0777);
        FILE* log = fopen("/tmp/.sim/tools.log", "a");
        if (log == nullptr)
            return Exited(1);
        fputs("factory", log);
        for (size_t i = 1; i < word.size(); ++i)
            fprintf(log, " %s", word[i].c_str());
        fputc('\n', log);
        return Exited(fclose(log) == 0 ? 0 : 1);
    }
    return __real_system(command);
}
