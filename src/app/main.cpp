#include <cstdio>
#include <cstring>

namespace {

constexpr const char* usage =
    "Usage: lumeto [--headless] [--help] [--version]\n"
    "\n"
    "Keeps this computer awake and you shown as present in chat apps while you read,\n"
    "think or step away.\n"
    "\n"
    "  --headless   run the engine alone, logging to standard output\n"
    "  --help       show this text\n"
    "  --version    show the version\n";

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            std::fputs(usage, stdout);
            return 0;
        }
        if (std::strcmp(arg, "--version") == 0) {
            std::printf("lumeto %s\n", LUMETO_VERSION);
            return 0;
        }
        if (std::strcmp(arg, "--headless") != 0) {
            std::fprintf(stderr, "lumeto: unknown option '%s'\n\n%s", arg, usage);
            return 2;
        }
    }
    std::fputs(
        "lumeto: the engine is built and tested, but the Linux system adapters (idle time, input,\n"
        "sleep inhibitors, lock events) are not there yet, so there is nothing to run on this\n"
        "desktop. Run the tests with: bash scripts/test.sh\n",
        stderr);
    return 1;
}
