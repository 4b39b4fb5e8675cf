// Blobs of the compiler: byte buffers with an atomic reference count.
#pragma once

#include "plat/d3dcompiler.h"

#include <string>

namespace plat::shader {

ID3DBlob* makeBlob(const void* bytes, size_t size);
// The text and its terminating zero.
ID3DBlob* makeTextBlob(const std::string& text);

} // namespace plat::shader
