#pragma once
// What the fiscal benchmark's parts share: alternated rounds of two sides and their medians.

#include <chrono>
#include <functional>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> v);
// Milliseconds of CPU the calling thread has used.
double threadCpuMs();

// Milliseconds per call of each side, round by round: wall time, and the CPU time of the
// calling thread (steadier on a busy machine; what a peer thread such as the fake
// authority spends is not in it).
struct Alternated {
    std::vector<double> ours, theirs;
    std::vector<double> oursCpu, theirsCpu;
    double ratio() const;      // the median of the rounds' ratios
    double cpuRatio() const;
};

// `rounds` rounds of `batch` calls of one side then of the other, the first side
// alternating from round to round.
Alternated alternate(int rounds, int batch, const std::function<void()>& ours, const std::function<void()>& theirs);

// The signing comparison (bench_nfe_xml.cpp).
void signing(int rounds);
// Batches of 1, 10 and 50 notes signed in one document (bench_nfe_xml.cpp).
void batchSigning(int rounds);
// Converting and signing a CT-e of 50 carried documents (bench_cte_xml.cpp).
void cte(int rounds);

}  // namespace bench
