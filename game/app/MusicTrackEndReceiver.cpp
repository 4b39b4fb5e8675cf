#include "game/app/MusicTrackEndReceiver.h"

#include "game/app/Brackenmoor.h"

namespace QNL {

namespace {
MusicTrackEndReceiver theReceiver;
}

MusicTrackEndReceiver* musicTrackEndReceiver = &theReceiver;

MusicTrackEndReceiver::~MusicTrackEndReceiver() = default;

void MusicTrackEndReceiver::OnSoundStopped(irrklang::ISound*, irrklang::E_STOP_EVENT_CAUSE reason, void*) {
    if (reason == irrklang::ESEC_SOUND_FINISHED_PLAYING)
        playNextSoundtrack();
}

} // namespace QNL
