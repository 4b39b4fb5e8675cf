#include "engine/post/CubeTableReader.h"

#include "engine/core/FS.h"
#include "engine/core/Log.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace QNL {

namespace {

constexpr uint32_t smallestLutFile = 100;
// The largest "LUT_3D_SIZE" read: the .cube format's own limit, above every real table. A
// larger size is refused before its N^3 rows are allocated.
constexpr int largestLutSize = 256;

// Log lines show a path with each character cut to its low byte.
std::string narrowPath(const std::wstring& path) {
    std::string narrow(path.size(), '\0');
    for (size_t i = 0; i < path.size(); ++i)
        narrow[i] = static_cast<char>(path[i] & 0xFF);
    return narrow;
}

bool endsWithCube(const std::wstring& path) {
    static const wchar_t extension[] = L".cube";
    if (path.size() < 5)
        return false;
    for (size_t i = 0; i < 5; ++i) {
        wchar_t c = path[path.size() - 5 + i];
        if (c >= L'A' && c <= L'Z')
            c = c - L'A' + L'a';
        if (c != extension[i])
            return false;
    }
    return true;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::vector<std::string> tokensOf(std::string_view line) {
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        const size_t start = i;
        while (i < line.size() && !isBlank(line[i]))
            ++i;
        if (i > start)
            tokens.emplace_back(line.substr(start, i - start));
    }
    return tokens;
}

// A malformed number in a table file: the file is refused, the game goes on.
struct LutNumberError {
    const char* what;
};

// A decimal integer prefix, as std::stoi reads it.
int readSize(const std::string& token) {
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(token.c_str(), &end, 10);
    if (end == token.c_str())
        throw LutNumberError{"invalid stoi argument"};
    if (errno == ERANGE || value > INT_MAX || value < INT_MIN)
        throw LutNumberError{"stoi argument out of range"};
    return static_cast<int>(value);
}

// The longest float prefix, as std::stof reads it.
float readValue(const std::string& token) {
    errno = 0;
    char* end = nullptr;
    const float value = std::strtof(token.c_str(), &end);
    if (end == token.c_str())
        throw LutNumberError{"invalid stof argument"};
    if (errno == ERANGE)
        throw LutNumberError{"stof argument out of range"};
    return value;
}

struct CubeRows {
    int size = 0;
    size_t count = 0; // rows read, also those beyond size^3
    std::vector<float> rows; // size^3 rows of red, green, blue
};

// Header lines until a size and an input range with max > min are known, then data rows
// of exactly three tokens, red fastest.
CubeRows parseCube(const std::string& text) {
    CubeRows cube;
    float rangeMin = 1.0f, rangeMax = -1.0f;
    bool header = true;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line(text.data() + start, end - start);
        start = end + 1;
        if (line.empty() || line[0] == '#')
            continue;
        const std::vector<std::string> tokens = tokensOf(line);
        if (tokens.empty())
            continue;
        if (header) {
            if (tokens[0] == "LUT_3D_SIZE" && tokens.size() >= 2) {
                const int size = readSize(tokens[1]);
                if (size > largestLutSize)
                    throw LutNumberError{"LUT_3D_SIZE above 256"};
                cube.size = size >= 1 ? size : 0;
                // The rows grow as they are read: a short file claiming 256 allocates no 200 MB.
                cube.rows.clear();
            } else if (tokens[0] == "LUT_3D_INPUT_RANGE" && tokens.size() >= 3) {
                rangeMin = readValue(tokens[1]);
                rangeMax = readValue(tokens[2]);
            }
            header = !(cube.size >= 1 && rangeMax > rangeMin);
            continue;
        }
        if (tokens.size() != 3)
            continue;
        float row[3];
        for (int c = 0; c < 3; ++c)
            row[c] = readValue(tokens[c]);
        if (cube.count < size_t(cube.size) * cube.size * cube.size)
            cube.rows.insert(cube.rows.end(), row, row + 3);
        ++cube.count;
    }
    return cube;
}

// Trilinear resampling of an n^3 table onto the 16^3 grid, channels truncated to bytes.
void resampleLUT(const std::vector<float>& rows, int n, PostEffectColorGrading::Table& out) {
    const int side = PostEffectColorGrading::lutSide;
    auto at = [&](int r, int g, int b, int c) { return rows[(size_t(r) + size_t(n) * (g + size_t(n) * b)) * 3 + c]; };
    struct Axis {
        int i0, i1;
        float f;
    };
    auto axis = [n](int c) {
        const float p = float(c) * float(n - 1) * (1.0f / 15.0f);
        int i0 = static_cast<int>(p);
        i0 = i0 < 0 ? 0 : (i0 > n - 1 ? n - 1 : i0);
        return Axis{i0, i0 + 1 < n - 1 ? i0 + 1 : n - 1, p - float(i0)};
    };
    for (int b = 0; b < side; ++b)
        for (int g = 0; g < side; ++g)
            for (int r = 0; r < side; ++r) {
                const Axis ar = axis(r), ag = axis(g), ab = axis(b);
                uint8_t* texel = &out[size_t(r + side * g + side * side * b) * 4];
                for (int c = 0; c < 3; ++c) {
                    auto alongRed = [&](int gi, int bi) {
                        return at(ar.i0, gi, bi, c) + (at(ar.i1, gi, bi, c) - at(ar.i0, gi, bi, c)) * ar.f;
                    };
                    const float g0 = alongRed(ag.i0, ab.i0) + (alongRed(ag.i1, ab.i0) - alongRed(ag.i0, ab.i0)) * ag.f;
                    const float g1 = alongRed(ag.i0, ab.i1) + (alongRed(ag.i1, ab.i1) - alongRed(ag.i0, ab.i1)) * ag.f;
                    const float v = (g0 + (g1 - g0) * ab.f) * 255.0f;
                    const float truncated = std::isnan(v) ? 0.0f : std::trunc(v);
                    texel[c] = static_cast<uint8_t>(truncated < 0.0f ? 0.0f : (truncated > 255.0f ? 255.0f : truncated));
                }
                texel[3] = 255;
            }
}

bool identityRows(const std::vector<float>& rows, int n) {
    if (n < 2)
        return false;
    const float step = 1.0f / float(n - 1);
    size_t at = 0;
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r) {
                const float expected[3] = {float(r) * step, float(g) * step, float(b) * step};
                for (const float e : expected)
                    if (!(std::fabs(rows[at++] - e) <= 1e-5f))
                        return false;
            }
    return true;
}

} // namespace

bool readCubeTable(const std::wstring& path, PostEffectColorGrading::Table& table, bool* identity) {
    const FileData file = FS::readFile(path);
    const std::string shown = narrowPath(path);
    if (file.size < smallestLutFile) {
        QLOG(2) << "Loading LUT failed (file[" << shown << "] size to small)";
        return false;
    }
    QLOG(0) << "Loading LUT file[" << shown << "] fileSize =\t\t" << file.size;
    if (!endsWithCube(path))
        return false;
    CubeRows cube;
    try {
        cube = parseCube(file.toString());
    } catch (const LutNumberError& error) {
        QLOG(2) << "Loading LUT failed (file[" << shown << "] " << error.what << "), the previous table is kept";
        return false;
    }
    const size_t expected = size_t(cube.size) * cube.size * cube.size;
    if (cube.size < 1 || cube.count != expected) {
        QLOG(2) << "Loading LUT failed (file[" << shown << "] has " << cube.count << " rows for size " << cube.size
                << "), the previous table is kept";
        return false;
    }
    resampleLUT(cube.rows, cube.size, table);
    if (identity)
        *identity = identityRows(cube.rows, cube.size);
    return true;
}

} // namespace QNL
