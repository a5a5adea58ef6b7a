// Times our side and its peer interleaved within each repetition of a
// Google Benchmark case, alternating which runs first, and reports the mean
// of each side and the ratio ours / peer.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace bench
{

// Runs ours() and peer() once per iteration each; the iteration's manual
// time is ours. Counters <oursName>_us, <peerName>_us and ratio.
template <class Ours, class Peer>
void Interleaved(benchmark::State& state, const std::string& oursName, Ours ours,
                 const std::string& peerName, Peer peer)
{
    using Clock = std::chrono::steady_clock;
    auto timed = [](auto& call) {
        auto t0 = Clock::now();
        call();
        return std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
    };
    double oursNs = 0, peerNs = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        // Alternate the order so neither side always meets the warmer cache.
        double o, p;
        if (oursFirst) {
            o = timed(ours);
            p = timed(peer);
        } else {
            p = timed(peer);
            o = timed(ours);
        }
        oursFirst = !oursFirst;
        oursNs += o;
        peerNs += p;
        state.SetIterationTime(o * 1e-9);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters[oursName + "_us"] = oursNs / n / 1000;
    state.counters[peerName + "_us"] = peerNs / n / 1000;
    state.counters["ratio"] = peerNs > 0 ? oursNs / peerNs : 0;
}

} // namespace bench
