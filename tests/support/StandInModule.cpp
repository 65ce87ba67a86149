// A stand-in for an installed module on Windows: each start appends one line, "started" and the
// number of arguments it was given, to a log beside its executable (<program>.log).
#include <cstdio>
#include <string>

int main(int argc, char* argv[])
{
    std::FILE* log = std::fopen((std::string(argv[0]) + ".log").c_str(), "ab");
    if (!log)
        return 1;
    std::fprintf(log, "started %d\n", argc - 1);
    return std::fclose(log) == 0 ? 0 : 1;
}
