#include "main/ProgramArgs.h"

#include <plat/text.h>

#include <cstdlib>

namespace plat::win {

namespace {

// Quotes one argument so that the Windows splitting rules give it back unchanged.
std::string quoteArgument(const std::string& arg) {
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos)
        return arg;
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"')
            out.append(backslashes * 2 + 1, '\\');
        else
            out.append(backslashes, '\\');
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, '\\');
    out.push_back('"');
    return out;
}

} // namespace

std::wstring recordProgramArgs(int argc, char** argv) {
    const std::string program = argc > 0 ? argv[0] : "";
    if (const char* verbatim = std::getenv("BRK_WIN_CMDLINE")) {
        std::string text = verbatim;
        unsetenv("BRK_WIN_CMDLINE");
        recordCommandLine(program, base::utf8ToWide(text));
        return base::utf8ToWide(text);
    }
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line.push_back(' ');
        line += quoteArgument(argv[i]);
    }
    recordCommandLine(program, base::utf8ToWide(line));
    return base::utf8ToWide(line);
}

HINSTANCE programInstance() {
    static int instanceTag;
    return reinterpret_cast<HINSTANCE>(&instanceTag);
}

} // namespace plat::win
