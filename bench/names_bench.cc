// Times building the set of excluded names and looking records up in it,
// for names built to crowd one cluster of slots under a fixed multiplier
// (as a list made against an unseeded hash would) and for plain names.
//
//   quillory-bench-names [NAMES] [RECORDS]     (default 60000 and 100000)
//
// Each line is the median of 5 builds, then of 5 passes over the records,
// whose aliases are the names themselves, in turn (once for the last line).

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "userfile/excluded_names.h"
#include "userfile/user_record.h"

namespace {

using quillory::ExcludedNames;

constexpr std::uint64_t kFixed = 0x9E3779B97F4A7C15ull;
constexpr size_t kCluster = 1024;  // the slots the crowded names fall in

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

template <typename F>
double secondsOf(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Names of at most 7 bytes, so that 60,000 lines of "EXCLUDE name" fit the
// 1 MiB a configuration may hold.
std::vector<std::string> namesOf(size_t count, bool crowded) {
  const int slotBits = std::countr_zero(std::bit_ceil(std::max<size_t>(64, 4 * count)));
  std::vector<std::string> names;
  for (std::uint64_t i = 0; names.size() < count; ++i) {
    std::string name = std::to_string(i);
    if (!crowded || ((quillory::ExcludedNames::prefixKeyOf(name) * kFixed) >> (64 - slotBits)) < kCluster) names.push_back(name);
  }
  return names;
}

std::string recordsOf(const std::vector<std::string>& names, size_t count) {
  std::string bytes(count * quillory::kUserRecordSize, '\0');
  for (size_t r = 0; r < count; ++r) {
    const std::string& name = names[r % names.size()];
    std::copy(name.begin(), name.end(), bytes.begin() + static_cast<std::ptrdiff_t>(r * quillory::kUserRecordSize + quillory::kAliasOffset));
    bytes[r * quillory::kUserRecordSize] = 'x';  // a full name no list has
  }
  return bytes;
}

void measure(const char* label, const std::vector<std::string>& names, const std::string& records, bool fixed) {
  std::vector<double> builds, passes;
  ExcludedNames excluded;
  // The crowded build under its own multiplier takes seconds: once is enough.
  for (int round = 0; round < (fixed ? 1 : 5); ++round) {
    builds.push_back(secondsOf([&] { excluded = fixed ? ExcludedNames(names, kFixed) : ExcludedNames(names); }));
    size_t found = 0;
    passes.push_back(secondsOf([&] {
      for (size_t at = 0; at < records.size(); at += quillory::kUserRecordSize) {
        found += excluded.leavesOut(quillory::UserRecord{records.data() + at});
      }
    }));
    if (found != records.size() / quillory::kUserRecordSize) std::fprintf(stderr, "quillory-bench-names: a name was missed\n");
  }
  std::printf("%-44s build %8.4f s   look up %8.4f s   slots stepped %zu\n", label, median(builds), median(passes),
              excluded.stepsToBuild());
}

}  // namespace

int main(int argc, char** argv) {
  const size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 60000;
  const size_t recordCount = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 100000;
  const std::vector<std::string> plain = namesOf(count, false);
  const std::vector<std::string> crowded = namesOf(count, true);
  const std::string plainRecords = recordsOf(plain, recordCount);
  const std::string crowdedRecords = recordsOf(crowded, recordCount);
  std::printf("%zu names, %zu records\n", count, recordCount);
  measure("plain names, drawn multiplier", plain, plainRecords, false);
  measure("crowded names, drawn multiplier (a run)", crowded, crowdedRecords, false);
  measure("crowded names, the multiplier they crowd", crowded, crowdedRecords, true);
  return 0;
}
