// The keyboard fuzzers' command line made absolute: the host makes the build
// tree the working directory on its first input.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// The command line's paths made absolute: the corpus folders and inputs, and
// the values of the options that name files.
std::string Absolute(const std::string& here, const std::string& path)
{
    return path.empty() || path[0] == '/' ? path : here + "/" + path;
}

std::string AbsoluteArgument(const std::string& here, const std::string& arg)
{
    if (arg.empty() || arg[0] != '-')
        return Absolute(here, arg);
    static const char* const kFileOptions[] = {
        "-artifact_prefix=",    "-exact_artifact_path=", "-dict=",
        "-merge_control_file=", "-features_dir=",        "-stop_file=",
        "-mutation_graph_file="};
    for (const char* option : kFileOptions) {
        size_t n = strlen(option);
        if (arg.compare(0, n, option) == 0)
            return option + Absolute(here, arg.substr(n));
    }
    return arg;
}

} // namespace

// The keyboard reads its dictionaries from the working directory, which the
// host makes the build tree on first use. The paths of the command line are
// made absolute (and crash inputs still land in the folder the fuzzer was
// started in), so that libFuzzer finds the corpus it was given.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static std::vector<std::string> args;
    static std::vector<char*> pointers;
    char here[PATH_MAX];
    if (getcwd(here, sizeof here) == nullptr) {
        perror("getcwd");
        abort();
    }
    bool artifactPrefix = false;
    for (int i = 0; i < *argc; ++i) {
        std::string arg = (*argv)[i];
        artifactPrefix = artifactPrefix || arg.compare(0, 17, "-artifact_prefix=") == 0;
        args.push_back(i == 0 ? arg : AbsoluteArgument(here, arg));
    }
    if (!artifactPrefix)
        args.push_back(std::string("-artifact_prefix=") + here + "/");
    for (std::string& arg : args)
        pointers.push_back(&arg[0]);
    pointers.push_back(nullptr);
    *argc = static_cast<int>(args.size());
    *argv = pointers.data();
    return 0;
}
