#include "BaseObject.h"

namespace QNL {

std::atomic<ObjectUID> BaseObject::uidCounter{0};

BaseObject::BaseObject(ObjectUID uid) : uid_(uid ? uid : ++uidCounter) {}

} // namespace QNL
