// Starts the next soundtrack when the current one has played to its end.
#pragma once

#include <plat/sound.h>

namespace QNL {

class MusicTrackEndReceiver : public irrklang::ISoundStopEventReceiver {
public:
    ~MusicTrackEndReceiver() override;
    void OnSoundStopped(irrklang::ISound* sound, irrklang::E_STOP_EVENT_CAUSE reason, void* userData) override;
};

// The one receiver of the process.
extern MusicTrackEndReceiver* musicTrackEndReceiver;

} // namespace QNL
