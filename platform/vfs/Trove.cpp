// The Trove file system over folders and ZIP packs (being written).
#include "plat/trove.h"
