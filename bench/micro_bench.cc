// Micro-benchmarks of the two inner operations: an offer to a table and the
// rendering of one data row.

#include <benchmark/benchmark.h>

#include <vector>

#include "bulletin/bulletin_writer.h"
#include "bulletin/row_template.h"
#include "ranking/top_table.h"

namespace {

using namespace quillory;

void BM_OfferRejected(benchmark::State& state) {
  TopTable table;
  // These 15 offers, 1000 down to 986, all lie above the values 0 to 511 offered in the timed
  // loop.
  for (int v = 1000; v > 985; --v) offer(table, "Someone Somewhere", v);
  std::int32_t value = 0;
  for (auto _ : state) {
    offer(table, "Rejected Caller", value++ & 511);
    // Makes the table count as used, so that the compiler cannot drop the offers.
    benchmark::DoNotOptimize(table);
  }
}
BENCHMARK(BM_OfferRejected);

void BM_OfferIntoSlotOne(benchmark::State& state) {
  TopTable table;
  std::int32_t value = 1;
  for (auto _ : state) {
    // Each value is one higher than the last, so every offer beats all earlier ones.
    offer(table, "Rising Caller Name", value++);
    benchmark::DoNotOptimize(table);
  }
}
BENCHMARK(BM_OfferIntoSlotOne);

void BM_RenderSecondRow(benchmark::State& state) {
  std::vector<RowItem> items;
  // Three columns of five items and the closing code make 16 items, built before the loop so that
  // their construction is not timed.
  for (int column = 0; column < 3; ++column) items.insert(items.end(), {"@X09", "@X0B", "Ann Smith", "@X0F", 1234.5f});
  items.push_back("@X09");
  for (auto _ : state) benchmark::DoNotOptimize(renderRow(secondRowTemplate(), items));
}
BENCHMARK(BM_RenderSecondRow);

}  // namespace

BENCHMARK_MAIN();
