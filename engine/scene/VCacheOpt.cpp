#include "engine/scene/VCacheOpt.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace QNL {

namespace {

constexpr float cacheDecayPower = 1.5f;
constexpr float lastTriangleScore = 0.75f;
constexpr float valenceBoostScale = 2.0f;
constexpr float valenceBoostPower = 0.5f;
constexpr int scoredCacheSize = 32;
constexpr int simulatedCacheSize = 40;

struct OptVertex {
    int cachePosition = -1;
    float score = 0.0f;
    int total = 0;
    int remaining = 0;
    std::vector<int> triangles;
    bool current = false;
};

struct OptTriangle {
    bool emitted = false;
    float score = 0.0f;
    int32_t index[3] = {};
    bool current = false;
};

class Optimiser {
public:
    Optimiser(const int32_t* indices, int32_t triangleCount, int vertexCount)
        : vertices_(static_cast<size_t>(vertexCount)), triangles_(static_cast<size_t>(triangleCount)) {
        for (int t = 0; t < triangleCount; ++t)
            for (int k = 0; k < 3; ++k) {
                const int32_t v = indices[t * 3 + k];
                triangles_[t].index[k] = v;
                vertices_[v].triangles.push_back(t);
                ++vertices_[v].total;
                ++vertices_[v].remaining;
            }
        std::fill(std::begin(cache_), std::end(cache_), -1);
    }

    void run(int32_t* indices) {
        for (OptVertex& v : vertices_)
            scoreVertex(v);
        int best = 0;
        for (size_t t = 0; t < triangles_.size(); ++t) {
            scoreTriangle(static_cast<int>(t));
            if (triangles_[t].score > triangles_[best].score)
                best = static_cast<int>(t);
        }
        while (order_.size() < triangles_.size()) {
            emit(best);
            if (order_.size() < triangles_.size())
                best = chooseNext();
        }
        for (size_t i = 0; i < order_.size(); ++i)
            std::copy(triangles_[order_[i]].index, triangles_[order_[i]].index + 3, indices + i * 3);
    }

private:
    void scoreVertex(OptVertex& v) {
        v.current = true;
        if (v.remaining == 0) {
            v.score = -1.0f;
            return;
        }
        float score = 0.0f;
        if (v.cachePosition >= 0)
            score = v.cachePosition < 3
                        ? lastTriangleScore
                        : std::pow(1.0f - static_cast<float>(v.cachePosition - 3) / 29.0f, cacheDecayPower);
        v.score = score + valenceBoostScale * std::pow(static_cast<float>(v.remaining), -valenceBoostPower);
    }

    void scoreTriangle(int t) {
        OptTriangle& tri = triangles_[t];
        float score = 0.0f;
        for (int32_t v : tri.index) {
            if (!vertices_[v].current)
                scoreVertex(vertices_[v]);
            score += vertices_[v].score;
        }
        tri.score = score;
        tri.current = true;
    }

    void addToCache(int32_t v) {
        for (int s = 0; s < scoredCacheSize; ++s)
            if (cache_[s] == v) {
                if (s < simulatedCacheSize - 2)
                    std::copy(cache_ + s + 1, cache_ + simulatedCacheSize - 1, cache_ + s);
                break;
            }
        std::copy_backward(cache_, cache_ + simulatedCacheSize - 1, cache_ + simulatedCacheSize);
        cache_[0] = v;
    }

    void emit(int t) {
        for (int s = 0; s < scoredCacheSize; ++s)
            if (cache_[s] >= 0)
                vertices_[cache_[s]].cachePosition = -1;
        OptTriangle& tri = triangles_[t];
        if (!tri.emitted) {
            for (int32_t v : tri.index) {
                addToCache(v);
                OptVertex& vertex = vertices_[v];
                --vertex.remaining;
                const auto found = std::find(vertex.triangles.begin(), vertex.triangles.end(), t);
                if (found == vertex.triangles.end())
                    QLOG_STOP << "vertex index must be positive or zero! FAILED";
                vertex.triangles.erase(found);
                vertex.triangles.push_back(t);
            }
            order_.push_back(t);
            tri.emitted = true;
        }
        for (int s = 0; s < scoredCacheSize; ++s)
            if (cache_[s] >= 0)
                vertices_[cache_[s]].cachePosition = s;
    }

    int chooseNext() {
        bool anyRemaining = false;
        for (int s = 0; s < scoredCacheSize; ++s) {
            if (cache_[s] < 0)
                continue;
            const OptVertex& v = vertices_[cache_[s]];
            anyRemaining = anyRemaining || v.remaining > 0;
            for (int i = 0; i < v.remaining; ++i) {
                OptTriangle& tri = triangles_[v.triangles[i]];
                tri.current = false;
                for (int32_t w : tri.index)
                    vertices_[w].current = false;
            }
        }
        int best = -1;
        if (anyRemaining) {
            for (int s = 0; s < scoredCacheSize; ++s) {
                if (cache_[s] < 0)
                    continue;
                const OptVertex& v = vertices_[cache_[s]];
                for (int i = 0; i < v.remaining; ++i) {
                    const int t = v.triangles[i];
                    if (!triangles_[t].current)
                        scoreTriangle(t);
                    if (best < 0 || triangles_[t].score > triangles_[best].score)
                        best = t;
                }
            }
            return best;
        }
        for (OptVertex& v : vertices_)
            scoreVertex(v);
        for (size_t t = 0; t < triangles_.size(); ++t) {
            if (triangles_[t].emitted)
                continue;
            scoreTriangle(static_cast<int>(t));
            if (best < 0 || triangles_[t].score > triangles_[best].score)
                best = static_cast<int>(t);
        }
        return best;
    }

    std::vector<OptVertex> vertices_;
    std::vector<OptTriangle> triangles_;
    std::vector<int> order_;
    int32_t cache_[simulatedCacheSize];
};

} // namespace

int VCacheOpt::optimize(int32_t* indices, int32_t triangleCount) {
    if (triangleCount <= 0)
        return resultNothingToDo;
    const int32_t* begin = indices;
    const int32_t* end = begin + static_cast<size_t>(triangleCount) * 3;
    const int32_t largest = *std::max_element(begin, end);
    if (largest < 0)
        return resultNothingToDo;
    if (std::any_of(begin, end, [](int32_t i) { return i < 0; }))
        return resultNegativeIndex;
    Optimiser(indices, triangleCount, largest + 1).run(indices);
    return resultOk;
}

} // namespace QNL
