// blockRegistry: the process-wide map from block key to its buffer, under its own mutex.
// Buffers live until freeBlockBuffers() or the end of the process.
#pragma once

#include "saver/BlockBuffer.h"
#include "saver/KeyType.h"

// The buffer registered for the key; a new empty one named blockName(key) when there is none.
BlockBuffer& getBlockBuffer(KeyType key);

// Frees every registered buffer and empties the registry.
void freeBlockBuffers();
