// The sound kit: sources, the silent mixer, stop events, the loopback device, no device.
#include "platform/audio/Decoder.h"

#include <plat/sound.h>
#include <plat/testing/audio.h>
#include <plat/testing/config.h>
#include <plat/testing/faults.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace irrklang;
namespace audio = plat::testing::audio;

// libsndfile keeps the Vorbis codec set-up that its open of an Ogg file cut short made
// (inside sf_open, whatever it returns); the kit closes every file that opened.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:vorbis_info_init\n";
}

namespace {

struct StopRecord {
    ISound* sound;
    E_STOP_EVENT_CAUSE reason;
    void* userData;
    std::thread::id thread;
};

class Receiver : public ISoundStopEventReceiver {
public:
    void OnSoundStopped(ISound* sound, E_STOP_EVENT_CAUSE reason, void* userData) override {
        std::lock_guard<std::mutex> lock(mutex);
        records.push_back({sound, reason, userData, std::this_thread::get_id()});
    }
    std::vector<StopRecord> taken() {
        std::lock_guard<std::mutex> lock(mutex);
        return records;
    }

private:
    std::mutex mutex;
    std::vector<StopRecord> records;
};

class SoundKit : public ::testing::Test {
protected:
    void SetUp() override {
        // The loopback device needs no output driver; keep OpenAL from probing sound servers.
        setenv("ALSOFT_DRIVERS", "null", 1);
        fs::create_directories("sounds/Effects");
        audio::writeToneWav("sounds/Effects/Beep.wav", 22050, 500, 440.0);
    }
    void TearDown() override {
        plat::testing::resetConfig();
        plat::testing::clearFaults();
    }

    ISoundEngine* open(const char* backend) {
        plat::testing::setConfig("BRK_AUDIO", backend);
        return createIrrKlangDevice(ESOD_AUTO_DETECT, 0x3D, 0, "1.5.0");
    }

    plat::testing::ManualClock clock;
};

TEST_F(SoundKit, sourcesResolvePathsWithoutRegardToCaseAndAreMadeOnce) {
    ISoundEngine* engine = open("silent");
    ASSERT_NE(engine, nullptr);
    EXPECT_STREQ(engine->getDriverName(), "silent");
    ISoundSource* source = engine->addSoundSourceFromFile("SOUNDS\\effects\\beep.WAV", ESM_AUTO_DETECT, false);
    ASSERT_NE(source, nullptr);
    EXPECT_STREQ(source->getName(), "SOUNDS\\effects\\beep.WAV");
    EXPECT_EQ(source->getPlayLength(), 500u);
    EXPECT_EQ(engine->addSoundSourceFromFile("SOUNDS\\effects\\beep.WAV"), source);
    EXPECT_NE(engine->addSoundSourceFromFile("./sounds//Effects/Beep.wav"), nullptr);
    EXPECT_EQ(engine->getSoundSourceCount(), 2);

    EXPECT_EQ(engine->addSoundSourceFromFile("sounds/missing.wav"), nullptr);
    EXPECT_EQ(engine->addSoundSourceFromFile(""), nullptr);
    // A path that could leave the working folder finds nothing, even where the file lies.
    const std::string here = fs::current_path().filename().string();
    for (const std::string& outside :
         {"../" + here + "/sounds/effects/beep.wav", std::string("sounds/../sounds/effects/beep.wav"),
          std::string("sounds\\..\\sounds\\effects\\beep.wav"),
          (fs::current_path() / "sounds/effects/beep.wav").string(),
          std::string("C:/sounds/effects/beep.wav")})
        EXPECT_EQ(engine->addSoundSourceFromFile(outside.c_str()), nullptr) << outside;
    std::ofstream("sounds/garbage.wav") << "RIFF not really";
    EXPECT_EQ(engine->addSoundSourceFromFile("sounds/garbage.wav"), nullptr);
    EXPECT_EQ(engine->getSoundSourceCount(), 2);
    engine->drop();
}

// A WAV file of one channel holding the given sample bytes.
std::string wavOf(uint16_t tag, uint16_t bits, const std::vector<uint8_t>& samples) {
    std::string out;
    auto put = [&out](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>(value >> (8 * i));
    };
    out += "RIFF";
    put(36 + static_cast<uint32_t>(samples.size()), 4);
    out += "WAVEfmt ";
    put(16, 4);
    put(tag, 2);
    put(1, 2);
    put(8000, 4);
    put(8000u * bits / 8, 4);
    put(bits / 8u, 2);
    put(bits, 2);
    out += "data";
    put(static_cast<uint32_t>(samples.size()), 4);
    out.append(samples.begin(), samples.end());
    return out;
}

std::vector<uint8_t> floatBytes(std::vector<float> values) {
    std::vector<uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

TEST(SoundDecoder, everyWavSampleFormBecomesSixteenBitsAndNanIsSilence) {
    struct Case {
        const char* name;
        uint16_t tag;
        uint16_t bits;
        std::vector<uint8_t> bytes;
        std::vector<int16_t> expected;
    };
    const std::vector<Case> cases{
        {"u8", 1, 8, {0x00, 0x7F, 0x80, 0xFF}, {-32768, -256, 0, 32512}},
        {"s16", 1, 16, {0x00, 0x80, 0xFF, 0x7F, 0x01, 0x00, 0xFF, 0xFF}, {-32768, 32767, 1, -1}},
        {"s24", 1, 24, {0x12, 0x00, 0x80, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF}, {-32768, 32767, -1}},
        {"s32", 1, 32, {0, 0, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0x7F}, {-32768, 32767}},
        {"float", 3, 32, floatBytes({1.5f, -0.5f, -2.0f, std::nanf(""), 0.25f}), {32767, -16383, -32767, 0, 8191}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string("decoded-") + c.name + ".wav";
        std::ofstream(path, std::ios::binary) << wavOf(c.tag, c.bits, c.bytes);
        std::unique_ptr<plat::audio::PcmStream> stream = plat::audio::openPcmStream(path);
        ASSERT_NE(stream, nullptr);
        ASSERT_EQ(stream->frames(), c.expected.size());
        std::vector<int16_t> pcm(c.expected.size() + 1, 123);
        EXPECT_EQ(stream->read(pcm.data(), pcm.size()), c.expected.size());
        pcm.pop_back();
        EXPECT_EQ(pcm, c.expected);
    }
}

// Chunks before the format are skipped by their sizes, padded to even; one whose size runs
// past the end of the file ends it, whatever its bytes look like.
TEST(SoundDecoder, chunksAreSkippedByTheirPaddedSizeAndOneRunningPastTheEndEndsTheFile) {
    const std::string sound = wavOf(1, 16, {0x01, 0x00, 0x02, 0x00});
    const std::string body = sound.substr(12); // "fmt " and "data"
    const std::string riff("RIFF\0\0\0\0WAVE", 12);
    auto chunk = [](const std::string& size, const std::string& bytes) { return "junk" + size + bytes; };
    struct Case {
        const char* name;
        std::string file;
        bool opens;
    };
    const std::vector<Case> cases{
        {"plain", sound, true},
        {"odd chunk, padded", riff + chunk(std::string("\3\0\0\0", 4), std::string("abc\0", 4)) + body, true},
        {"chunk of 2^32-1 bytes holding the sound", riff + chunk("\xFF\xFF\xFF\xFF", body), false},
        {"chunk of 2^32-2 bytes holding the sound", riff + chunk("\xFE\xFF\xFF\xFF", body), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream("chunks.wav", std::ios::binary | std::ios::trunc) << c.file;
        std::unique_ptr<plat::audio::PcmStream> stream = plat::audio::openPcmStream("chunks.wav");
        ASSERT_EQ(stream != nullptr, c.opens);
        if (stream) {
            EXPECT_EQ(stream->frames(), 2u);
        }
    }
}

TEST_F(SoundKit, oggVorbisSourcesDecode) {
    if (!audio::writeToneOgg("sounds/tone.ogg", 44100, 300, 440.0))
        GTEST_SKIP() << "no Vorbis encoder in libsndfile";
    ISoundEngine* engine = open("silent");
    ISoundSource* source = engine->addSoundSourceFromFile("sounds/TONE.ogg");
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->getPlayLength(), 300u);
    engine->drop();
}

// An Ogg file whose last page is damaged (its checksum no longer matches) hides its length
// from libsndfile: the length is what decodes, and the source is made without a huge buffer.
TEST_F(SoundKit, anOggFileWithADamagedEndIsAsLongAsWhatDecodes) {
    if (!audio::writeToneOgg("sounds/damaged.ogg", 44100, 10000, 440.0))
        GTEST_SKIP() << "no Vorbis encoder in libsndfile";
    std::string bytes;
    {
        std::ifstream in("sounds/damaged.ogg", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    size_t last = 0;
    for (size_t at = 0; at + 27 <= bytes.size() && bytes.compare(at, 4, "OggS") == 0;) {
        last = at;
        const size_t segments = static_cast<uint8_t>(bytes[at + 26]);
        size_t length = 27 + segments;
        for (size_t i = 0; i < segments; ++i)
            length += static_cast<uint8_t>(bytes[at + 27 + i]);
        at += length;
    }
    ASSERT_GT(last, 0u);
    ASSERT_LT(last, bytes.size() - 8);
    bytes[bytes.size() - 8] = static_cast<char>(bytes[bytes.size() - 8] ^ 0x5A);
    std::ofstream("sounds/damaged.ogg", std::ios::binary | std::ios::trunc) << bytes;

    std::unique_ptr<plat::audio::PcmStream> stream = plat::audio::openPcmStream("sounds/damaged.ogg");
    ASSERT_NE(stream, nullptr);
    std::vector<int16_t> pcm(4096);
    uint64_t decoded = 0;
    while (size_t got = stream->read(pcm.data(), pcm.size()))
        decoded += got;
    EXPECT_EQ(stream->frames(), decoded);
    EXPECT_GT(decoded, 0u);
    // The pages before the damaged one.
    EXPECT_LT(decoded, 441000u);

    ISoundEngine* engine = open("silent");
    ISoundSource* source = engine->addSoundSourceFromFile("sounds/damaged.ogg");
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->getPlayLength(), static_cast<ik_u32>(decoded * 1000 / 44100));
    engine->drop();
}

// A file cut short (a broken download, a full disk) claims a length it does not hold: the
// source gets what decodes, or none, and never an allocation sized by the claim.
TEST_F(SoundKit, oggVorbisFilesCutShortGiveWhatDecodesOrNoSource) {
    if (!audio::writeToneOgg("sounds/whole.ogg", 44100, 2000, 440.0))
        GTEST_SKIP() << "no Vorbis encoder in libsndfile";
    const uintmax_t size = fs::file_size("sounds/whole.ogg");
    ISoundEngine* engine = open("silent");
    ASSERT_NE(engine, nullptr);
    for (const uintmax_t kept : {size * 3 / 4, size / 2, size / 4, uintmax_t{5000}, uintmax_t{200}}) {
        SCOPED_TRACE(kept);
        const std::string name = "sounds/cut" + std::to_string(kept) + ".ogg";
        fs::copy_file("sounds/whole.ogg", name, fs::copy_options::overwrite_existing);
        fs::resize_file(name, kept);
        ISoundSource* source = nullptr;
        EXPECT_NO_THROW(source = engine->addSoundSourceFromFile(name.c_str()));
        if (source)
            EXPECT_LE(source->getPlayLength(), 2000u);
    }
    engine->drop();
}

TEST_F(SoundKit, silentSoundFinishesAfterItsLengthWithTheFinishedReason) {
    ISoundEngine* engine = open("silent");
    ISoundSource* source = engine->addSoundSourceFromFile("sounds/Effects/Beep.wav");
    Receiver receiver;
    int tag = 7;
    ISound* sound = engine->play2D(source, false, false, true, false);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->getSoundSource(), source);
    EXPECT_EQ(sound->getPlayLength(), 500u);
    EXPECT_FLOAT_EQ(sound->getPlaybackSpeed(), 1.0f);
    EXPECT_TRUE(sound->setSoundStopEventReceiver(&receiver, &tag));

    audio::advance(clock, 200);
    EXPECT_EQ(sound->getPlayPosition(), 200u);
    sound->setIsPaused(true);
    EXPECT_TRUE(sound->getIsPaused());
    audio::advance(clock, 1000); // paused time does not count
    EXPECT_FALSE(sound->isFinished());
    sound->setIsPaused(false);
    audio::advance(clock, 299);
    EXPECT_FALSE(sound->isFinished());
    EXPECT_TRUE(receiver.taken().empty());
    audio::advance(clock, 1);
    EXPECT_TRUE(sound->isFinished());

    auto records = receiver.taken();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].sound, sound);
    EXPECT_EQ(records[0].reason, ESEC_SOUND_FINISHED_PLAYING);
    EXPECT_EQ(records[0].userData, &tag);
    EXPECT_NE(records[0].thread, std::this_thread::get_id());

    // A finished sound stays usable until its last drop.
    EXPECT_STREQ(sound->getSoundSource()->getName(), "sounds/Effects/Beep.wav");
    audio::advance(clock, 1000);
    EXPECT_EQ(receiver.taken().size(), 1u);
    sound->drop();
    engine->drop();
}

TEST_F(SoundKit, stopRaisesTheUserReasonOnTheKitThreadNotInsideStop) {
    ISoundEngine* engine = open("silent");
    ISoundSource* source = engine->addSoundSourceFromFile("sounds/Effects/Beep.wav");
    Receiver receiver;
    ISound* sound = engine->play2D(source, true, false, true, false);
    sound->setSoundStopEventReceiver(&receiver);
    sound->stop();
    EXPECT_TRUE(sound->isFinished());
    audio::advance(clock, 0);
    auto records = receiver.taken();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].reason, ESEC_SOUND_STOPPED_BY_USER);
    EXPECT_NE(records[0].thread, std::this_thread::get_id());
    sound->stop();
    audio::advance(clock, 10);
    EXPECT_EQ(receiver.taken().size(), 1u);
    sound->drop();
    engine->drop();
}

TEST_F(SoundKit, loopedSoundNeverFinishesAndDroppingTheEngineEndsIt) {
    ISoundEngine* engine = open("silent");
    ISoundSource* source = engine->addSoundSourceFromFile("sounds/Effects/Beep.wav");
    Receiver receiver;
    ISound* loop = engine->play3D(source, vec3df(1, 2, 3), true, false, true, false);
    ASSERT_NE(loop, nullptr);
    loop->setMinDistance(3.0f);
    EXPECT_FLOAT_EQ(loop->getMinDistance(), 3.0f);
    EXPECT_EQ(loop->getPosition(), vec3df(1, 2, 3));
    loop->setSoundStopEventReceiver(&receiver);
    engine->setListenerPosition(vec3df(0, 0, 0), vec3df(0, 0, 1));
    for (int i = 0; i < 10; ++i)
        audio::advance(clock, 450);
    EXPECT_FALSE(loop->isFinished());
    EXPECT_EQ(loop->getPlayPosition(), 4500u % 500u);
    EXPECT_TRUE(receiver.taken().empty());

    // Untracked sounds return nothing and play on their own.
    EXPECT_EQ(engine->play2D(source), nullptr);

    engine->drop();
    auto records = receiver.taken();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].reason, ESEC_ENGINE_DROPPED);
    EXPECT_TRUE(loop->isFinished());
    EXPECT_STREQ(loop->getSoundSource()->getName(), "sounds/Effects/Beep.wav");
    loop->stop();
    loop->setVolume(0.5f);
    loop->drop();
}

TEST_F(SoundKit, receiverMayPlayTheNextSoundFromTheStopEvent) {
    ISoundEngine* engine = open("silent");
    ISoundSource* source = engine->addSoundSourceFromFile("sounds/Effects/Beep.wav");
    struct Next : ISoundStopEventReceiver {
        ISoundEngine* engine;
        ISoundSource* source;
        ISound* next = nullptr;
        void OnSoundStopped(ISound*, E_STOP_EVENT_CAUSE reason, void*) override {
            if (reason == ESEC_SOUND_FINISHED_PLAYING)
                next = engine->play2D(source, false, false, true);
        }
    } receiver;
    receiver.engine = engine;
    receiver.source = source;
    ISound* first = engine->play2D(source, false, false, true);
    first->setSoundStopEventReceiver(&receiver);
    audio::advance(clock, 500);
    ASSERT_NE(receiver.next, nullptr);
    EXPECT_FALSE(receiver.next->isFinished());
    audio::advance(clock, 500);
    EXPECT_TRUE(receiver.next->isFinished());
    receiver.next->drop();
    first->drop();
    engine->drop();
}

TEST_F(SoundKit, manyThreadsPlayAndStopAtOnce) {
    ISoundEngine* engine = open("silent");
    ISoundSource* source = engine->addSoundSourceFromFile("sounds/Effects/Beep.wav");
    Receiver receiver;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                ISound* sound = engine->play2D(source, false, false, true);
                sound->setSoundStopEventReceiver(&receiver);
                sound->setVolume(0.5f);
                sound->stop();
                sound->drop();
                engine->addSoundSourceFromFile("sounds/Effects/Beep.wav");
            }
        });
    for (auto& thread : threads)
        thread.join();
    audio::advance(clock, 0);
    EXPECT_EQ(receiver.taken().size(), 200u);
    engine->drop();
}

TEST_F(SoundKit, noneBackendAndTheFaultPointGiveNoDevice) {
    EXPECT_EQ(open("none"), nullptr);
    plat::testing::failNext("createIrrKlangDevice", 1);
    EXPECT_EQ(open("silent"), nullptr);
    ISoundEngine* engine = open("silent");
    ASSERT_NE(engine, nullptr);
    engine->drop();
}

double rms(const std::vector<int16_t>& samples, size_t from, size_t to) {
    double sum = 0;
    to = std::min(to, samples.size());
    for (size_t i = from; i < to; ++i)
        sum += double(samples[i]) * samples[i];
    return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

TEST_F(SoundKit, loopbackRendersTheToneAndEndsIt) {
    ISoundEngine* engine = open("loopback");
    if (!engine)
        GTEST_SKIP() << "no OpenAL loopback device";
    EXPECT_STREQ(engine->getDriverName(), "loopback");
    ISoundSource* source = engine->addSoundSourceFromFile("sounds/effects/beep.wav");
    ASSERT_NE(source, nullptr);
    Receiver receiver;
    ISound* sound = engine->play2D(source, false, false, true);
    ASSERT_NE(sound, nullptr);
    sound->setSoundStopEventReceiver(&receiver);
    audio::advance(clock, 200);
    EXPECT_FALSE(sound->isFinished());
    audio::advance(clock, 400);
    EXPECT_TRUE(sound->isFinished());
    audio::advance(clock, 200);

    const std::vector<int16_t> samples = audio::loopbackSamples();
    ASSERT_EQ(samples.size(), 44100u * 2 * 800 / 1000);
    EXPECT_GT(rms(samples, 0, 44100 * 2 * 4 / 10), 1000.0);           // the first 400 ms
    EXPECT_LT(rms(samples, 44100 * 2 * 6 / 10, samples.size()), 1.0); // after the end

    // Count the periods of the left channel over 400 ms (with hysteresis): 176 at 440 Hz.
    int periods = 0;
    bool high = false;
    for (size_t i = 0; i < 44100 * 2 * 4 / 10; i += 2) {
        if (!high && samples[i] > 2000) {
            high = true;
            ++periods;
        } else if (high && samples[i] < -2000) {
            high = false;
        }
    }
    EXPECT_NEAR(periods, 176, 2);

    auto records = receiver.taken();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].reason, ESEC_SOUND_FINISHED_PLAYING);
    sound->drop();
    engine->drop();
}

TEST_F(SoundKit, loopbackStreamsLargeFilesAndLoopsThem) {
    // Over 1 MiB: streamed in buffers.
    audio::writeToneWav("sounds/music.wav", 44100, 13000, 220.0);
    ASSERT_GT(fs::file_size("sounds/music.wav"), 1024u * 1024u);
    ISoundEngine* engine = open("loopback");
    if (!engine)
        GTEST_SKIP() << "no OpenAL loopback device";
    ISoundSource* source = engine->addSoundSourceFromFile("sounds/music.wav");
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->getPlayLength(), 13000u);
    ISound* sound = engine->play2D(source, false, false, true);
    ISound* loop = engine->play2D(source, true, false, true);
    loop->setVolume(0.0f);
    for (int i = 0; i < 12; ++i)
        audio::advance(clock, 1000);
    EXPECT_FALSE(sound->isFinished());
    const std::vector<int16_t> playing = audio::loopbackSamples();
    EXPECT_GT(rms(playing, playing.size() - 44100, playing.size()), 1000.0);
    audio::advance(clock, 1500);
    EXPECT_TRUE(sound->isFinished());
    EXPECT_FALSE(loop->isFinished());
    sound->drop();
    loop->drop();
    engine->drop();
}

// OpenAL Soft's wave writer stands in for a sound card.
TEST(SoundKitOpenAl, defaultDeviceWritesWhatWasPlayed) {
    const std::string folder = fs::current_path().string();
    {
        std::ofstream conf("alsoft.conf");
        conf << "[general]\ndrivers=wave\nsample-type=int16\n[wave]\nfile=" << folder << "/out.wav\n";
    }
    plat::testing::audio::writeToneWav("tone.wav", 44100, 200, 440.0);
    EXPECT_EXIT(
        {
            unsetenv("ALSOFT_DRIVERS");
            setenv("ALSOFT_CONF", (folder + "/alsoft.conf").c_str(), 1);
            setenv("ALSOFT_LOGLEVEL", "0", 1);
            plat::testing::setConfig("BRK_AUDIO", "openal");
            ISoundEngine* engine = createIrrKlangDevice(ESOD_AUTO_DETECT, 0x3D, 0, "1.5.0");
            if (!engine || std::string(engine->getDriverName()) != "openal")
                std::_Exit(3);
            ISound* sound = engine->play2D(engine->addSoundSourceFromFile("tone.wav"), false, false, true);
            // The wave writer runs at real speed.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!sound->isFinished() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const bool finished = sound->isFinished();
            sound->drop();
            engine->drop();
            std::_Exit(finished ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "");
    size_t played = 0;
    const double peak = plat::testing::audio::loudestWavSample("out.wav", &played);
    ASSERT_GT(played, 44100u * 2 * 2 / 10); // a tenth of a second of stereo 16-bit sound
    EXPECT_GT(peak, 5000.0);
}

} // namespace
