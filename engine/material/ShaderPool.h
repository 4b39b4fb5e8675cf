// The cells of every shader object: one process-wide pool whose cells fit the largest stage
// class, refilled 128 KiB at a time, last released first reused. Shader objects are built
// into its cells by the shader factories and give their cell back when deleted.
#pragma once

namespace QNL {

class ShaderPool {
public:
    // A free cell, or null when no cell can be had (nothing may be built into it then).
    static void* allocate();
    // Puts the cell back; it is the next one handed out.
    static void release(void* cell);
    // The bytes of every cell.
    static unsigned long cellSize();
};

} // namespace QNL
