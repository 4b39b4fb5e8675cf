// A grid of width x height cells stored row by row: cell (x, y) has the index x + y * width.
#pragma once

#include <cstddef>
#include <vector>

namespace QNL {

template <class T>
class Array2D {
public:
    Array2D() = default;
    Array2D(int width, int height) : width_(width), height_(height), cells_(static_cast<size_t>(width * height)) {}

    int width() const { return width_; }
    int height() const { return height_; }
    int index(int x, int y) const { return x + y * width_; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    T& value(int x, int y) { return cells_[static_cast<size_t>(index(x, y))]; }
    const T& value(int x, int y) const { return cells_[static_cast<size_t>(index(x, y))]; }
    void setValue(int x, int y, T v) { cells_[static_cast<size_t>(index(x, y))] = v; }
    T* data() { return cells_.data(); }
    std::vector<T>& cells() { return cells_; }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<T> cells_;
};

} // namespace QNL
