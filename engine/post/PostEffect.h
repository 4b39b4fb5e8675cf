// The base of the post effects; deleting one releases what it holds.
#pragma once

namespace QNL {

class PostEffect {
public:
    virtual ~PostEffect() = default;
};

} // namespace QNL
