// How the map splits its object batches into jobs: each batch kind has a grain, the fewest
// objects whose work is worth a job of its own (a hand-over to a worker costs some
// microseconds: a post, a wake-up, a wait). A batch becomes one job per grain of objects, at
// most one per worker; a batch of less than two grains in all runs on the posting thread, as
// its one job handed over would only keep the poster waiting for a worker.
//
// The grains were measured in the map step's benchmark (a settlement of 1,000 citizens and
// 1,000 livestock; bench_map_step prints each batch's time on one worker): the objects of a
// kind that take some 20 to 50 us on one thread. The visual grain was measured in the script
// step's benchmark (192 citizens at work: about 0.3 us a citizen).
#pragma once

#include <engine/jobs/JobTemplates.h>

#include <cstddef>

namespace QNL {

class BatchWork {
public:
    static constexpr std::size_t buildingsGrain = 16;
    static constexpr std::size_t roadsGrain = 128;
    static constexpr std::size_t storagesGrain = 128;
    static constexpr std::size_t liveUpdateGrain = 16;
    static constexpr std::size_t liveExecGrain = 64;
    static constexpr std::size_t livePlanGrain = 64;
    static constexpr std::size_t agentsGrain = 16;
    static constexpr std::size_t preRenderGrain = 128;
    static constexpr std::size_t visualGrain = 128;
    // Citizens below which the map jobs and the map tasks of a slice run on its thread.
    static constexpr std::size_t settlementGrain = 16;

    explicit BatchWork(unsigned workers) : workers_(workers) {}

    // The jobs for a part of the batch of `count` objects of the given grain; counts its work.
    unsigned jobs(std::size_t count, std::size_t grain) {
        grains_ += static_cast<double>(count) / static_cast<double>(grain == 0 ? 1 : grain);
        return batchJobCount(count, grain, workers_);
    }

    // Counts a job that is not split and takes about a grain.
    void wholeJob() { grains_ += 1.0; }

    // Whether the batch's parts counted so far come to less than two grains: then no split
    // gives two jobs a grain each, and a hand-over to a worker costs more than it saves.
    bool runsOnPoster() const { return grains_ < 2.0; }

private:
    unsigned workers_;
    double grains_ = 0.0;
};

} // namespace QNL
