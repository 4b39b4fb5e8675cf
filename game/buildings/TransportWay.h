// A transport way of a stable.
#pragma once

namespace QNL {

struct TransportWay {
};

} // namespace QNL
