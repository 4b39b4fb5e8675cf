#include "audio/Decoder.h"

#include <sndfile.h>

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace plat::audio {

namespace {

uint32_t le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// RIFF/WAVE with integer PCM of 8, 16, 24 or 32 bits, or 32-bit float.
class WavStream : public PcmStream {
public:
    bool open(const std::string& path) {
        in_.open(path, std::ios::binary);
        unsigned char header[12];
        if (!in_.read(reinterpret_cast<char*>(header), 12) || std::memcmp(header, "RIFF", 4) != 0 ||
            std::memcmp(header + 8, "WAVE", 4) != 0)
            return false;
        bool haveFormat = false;
        for (;;) {
            unsigned char chunk[8];
            if (!in_.read(reinterpret_cast<char*>(chunk), 8))
                return false;
            const uint32_t size = le32(chunk + 4);
            if (std::memcmp(chunk, "fmt ", 4) == 0) {
                if (size < 16 || size > 1024)
                    return false;
                std::vector<unsigned char> fmt(size);
                if (!in_.read(reinterpret_cast<char*>(fmt.data()), size))
                    return false;
                uint16_t tag = le16(&fmt[0]);
                channels_ = le16(&fmt[2]);
                rate_ = static_cast<int>(le32(&fmt[4]));
                bits_ = le16(&fmt[14]);
                if (tag == 0xFFFE && size >= 26)
                    tag = le16(&fmt[24]);
                isFloat_ = tag == 3;
                if ((tag != 1 && tag != 3) || channels_ < 1 || channels_ > 8 || rate_ <= 0)
                    return false;
                if (isFloat_ ? bits_ != 32 : (bits_ != 8 && bits_ != 16 && bits_ != 24 && bits_ != 32))
                    return false;
                haveFormat = true;
                if (size & 1)
                    in_.seekg(1, std::ios::cur);
            } else if (std::memcmp(chunk, "data", 4) == 0) {
                if (!haveFormat)
                    return false;
                frameBytes_ = static_cast<size_t>(channels_) * (bits_ / 8);
                dataStart_ = in_.tellg();
                in_.seekg(0, std::ios::end);
                const uint64_t available = static_cast<uint64_t>(in_.tellg() - dataStart_);
                frames_ = std::min<uint64_t>(size, available) / frameBytes_;
                return rewind();
            } else {
                in_.seekg(static_cast<std::streamoff>(size) + (size & 1), std::ios::cur);
            }
        }
    }

    size_t read(int16_t* out, size_t frames) override {
        frames = static_cast<size_t>(std::min<uint64_t>(frames, frames_ - position_));
        if (frames == 0)
            return 0;
        buffer_.resize(frames * frameBytes_);
        if (!in_.read(reinterpret_cast<char*>(buffer_.data()), static_cast<std::streamsize>(buffer_.size())))
            return 0;
        const size_t samples = frames * static_cast<size_t>(channels_);
        const unsigned char* p = buffer_.data();
        for (size_t i = 0; i < samples; ++i) {
            switch (bits_) {
            case 8: out[i] = static_cast<int16_t>((p[i] - 128) * 256); break;
            case 16: out[i] = static_cast<int16_t>(le16(p + i * 2)); break;
            case 24: out[i] = static_cast<int16_t>(le16(p + i * 3 + 1)); break;
            default:
                if (isFloat_) {
                    float f;
                    uint32_t u = le32(p + i * 4);
                    std::memcpy(&f, &u, 4);
                    // NaN is silence.
                    f = std::isnan(f) ? 0.0f : std::clamp(f, -1.0f, 1.0f);
                    out[i] = static_cast<int16_t>(f * 32767.0f);
                } else {
                    out[i] = static_cast<int16_t>(le16(p + i * 4 + 2));
                }
            }
        }
        position_ += frames;
        return frames;
    }

    bool rewind() override {
        in_.clear();
        in_.seekg(dataStart_);
        position_ = 0;
        return static_cast<bool>(in_);
    }

private:
    std::ifstream in_;
    std::streampos dataStart_ = 0;
    int bits_ = 0;
    bool isFloat_ = false;
    size_t frameBytes_ = 0;
    uint64_t position_ = 0;
    std::vector<unsigned char> buffer_;
};

class VorbisStream : public PcmStream {
public:
    // An hour at 48 kHz.
    static constexpr uint64_t maxCountedFrames = 3600ull * 48000;

    ~VorbisStream() override {
        if (file_)
            sf_close(file_);
    }

    bool open(const std::string& path) {
        SF_INFO info{};
        file_ = sf_open(path.c_str(), SFM_READ, &info);
        if (!file_ || (info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_OGG || info.channels < 1 || info.samplerate <= 0)
            return false;
        rate_ = info.samplerate;
        channels_ = info.channels;
        if (info.frames >= 0 && info.frames != SF_COUNT_MAX) {
            frames_ = static_cast<uint64_t>(info.frames);
            return true;
        }
        // A damaged end hides the length: it is what decodes, up to a bound.
        std::vector<int16_t> scratch(4096 * static_cast<size_t>(channels_));
        for (sf_count_t got; (got = sf_readf_short(file_, scratch.data(), 4096)) > 0;) {
            frames_ += static_cast<uint64_t>(got);
            if (frames_ > maxCountedFrames)
                return false;
        }
        return rewind();
    }

    size_t read(int16_t* out, size_t frames) override {
        sf_count_t n = sf_readf_short(file_, out, static_cast<sf_count_t>(frames));
        return n > 0 ? static_cast<size_t>(n) : 0;
    }

    bool rewind() override { return sf_seek(file_, 0, SEEK_SET) == 0; }

private:
    SNDFILE* file_ = nullptr;
};

bool isFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The entry of folder whose name equals name without regard to case.
std::string matchEntry(const std::string& folder, const std::string& name) {
    std::string found;
    if (DIR* dir = opendir(folder.empty() ? "." : folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            if (strcasecmp(entry->d_name, name.c_str()) == 0) {
                found = entry->d_name;
                break;
            }
        }
        closedir(dir);
    }
    return found;
}

} // namespace

std::string resolveSoundPath(const std::string& name) {
    // Sounds are files below the game's folder: no absolute path, drive or ".." reaches out.
    if (name.empty() || name[0] == '/' || name[0] == '\\' || name.find(':') != std::string::npos)
        return std::string();
    std::vector<std::string> parts;
    std::string part;
    for (size_t i = 0; i <= name.size(); ++i) {
        const char c = i < name.size() ? name[i] : '/';
        if (c == '/' || c == '\\') {
            if (part == "..")
                return std::string();
            if (!part.empty() && part != ".")
                parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (parts.empty())
        return std::string();
    std::string path = ".";
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string next = path + "/" + parts[i];
        const bool last = i + 1 == parts.size();
        if (!(last ? isFile(next) : isDirectory(next))) {
            const std::string match = matchEntry(path, parts[i]);
            if (match.empty())
                return std::string();
            next = path + "/" + match;
        }
        path = next;
    }
    path.erase(0, 2);
    return isFile(path) ? path : std::string();
}

std::unique_ptr<PcmStream> openPcmStream(const std::string& path) {
    char magic[4] = {};
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        size_t n = std::fread(magic, 1, 4, f);
        std::fclose(f);
        if (n != 4)
            return nullptr;
    } else {
        return nullptr;
    }
    if (std::memcmp(magic, "RIFF", 4) == 0) {
        auto wav = std::make_unique<WavStream>();
        return wav->open(path) ? std::move(wav) : nullptr;
    }
    if (std::memcmp(magic, "OggS", 4) == 0) {
        auto ogg = std::make_unique<VorbisStream>();
        return ogg->open(path) ? std::move(ogg) : nullptr;
    }
    return nullptr;
}

} // namespace plat::audio
