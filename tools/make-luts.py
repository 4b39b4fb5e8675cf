#!/usr/bin/env python3
"""Writes the shipped colour-grading tables into data/cfg/LUT (run from the repository root).

Default.cube and Off.cube are the identity; Contrast.cube steepens the mid-tones with a
smooth S-curve around 0.5, keeping black and white.
"""
import os

def write(path, title, size, curve):
    with open(path, "w", newline="\n") as out:
        out.write(f'TITLE "{title}"\n')
        out.write(f"LUT_3D_SIZE {size}\n")
        out.write("LUT_3D_INPUT_RANGE 0.0 1.0\n")
        for b in range(size):
            for g in range(size):
                for r in range(size):
                    out.write(" ".join(f"{curve(c / (size - 1)):.6f}" for c in (r, g, b)) + "\n")

def contrast(x):
    s = x * x * (3.0 - 2.0 * x)
    return 0.4 * x + 0.6 * s

folder = os.path.join("data", "cfg", "LUT")
os.makedirs(folder, exist_ok=True)
write(os.path.join(folder, "Default.cube"), "Default", 16, lambda x: x)
write(os.path.join(folder, "Off.cube"), "Off", 16, lambda x: x)
write(os.path.join(folder, "Contrast.cube"), "Contrast", 17, contrast)
