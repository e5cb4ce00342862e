// The column walk's search for a track's rows, with each vector kernel this processor runs: the
// rows the plain loop finds, on every height, and no byte read outside the columns.
#include "engine/columnwalk.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace pictone {
namespace {

using walk_detail::IndexRowsKernel;
using walk_detail::RunnableIndexRowsKernels;

class IndexRowsKernels : public testing::TestWithParam<std::size_t> {
  protected:
    const IndexRowsKernel& Kernel() const { return RunnableIndexRowsKernels()[GetParam()]; }
};

TEST_P(IndexRowsKernels, findTheRowsThePlainLoopFindsOnEveryHeight) {
    // The columns end where an unreadable page starts: a read past them is a crash.
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    constexpr int kColumns = 40;
    std::mt19937 random(75);
    for (int height = 1; height <= 128; ++height) {
        const std::size_t bytes = static_cast<std::size_t>(height) * kColumns;
        const std::size_t pages = (bytes + page - 1) / page + 1;
        void* area =
            mmap(nullptr, pages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(area, MAP_FAILED);
        auto* end = static_cast<std::uint8_t*>(area) + (pages - 1) * page;
        ASSERT_EQ(mprotect(end, page, PROT_NONE), 0);
        std::uint8_t* base = end - bytes;
        for (std::size_t i = 0; i < bytes; ++i) {
            base[i] = static_cast<std::uint8_t>(random() % 4);
        }
        // Every column, the first and the last among them, in a scattered order.
        std::vector<int> ks(kColumns);
        for (int k = 0; k < kColumns; ++k) {
            ks[static_cast<std::size_t>(k)] = (k * 17) % kColumns;
        }
        for (std::uint8_t wanted = 0; wanted < 5; ++wanted) {
            std::vector<RowSet> expected(kColumns);
            std::vector<RowSet> found(kColumns);
            RunnableIndexRowsKernels()[0].rows(base, height, kColumns, ks.data(), kColumns, wanted,
                                               expected.data());
            Kernel().rows(base, height, kColumns, ks.data(), kColumns, wanted, found.data());
            for (int i = 0; i < kColumns; ++i) {
                const auto at = static_cast<std::size_t>(i);
                ASSERT_EQ(found[at], expected[at])
                    << "height " << height << ", column " << ks[at] << ", index " << int{wanted};
            }
            if (wanted == 0) {
                // The plain loop itself, against the bytes.
                const std::uint8_t* column =
                    base + static_cast<std::size_t>(ks[5]) * static_cast<std::size_t>(height);
                for (int y = 0; y < height; ++y) {
                    const std::uint64_t word = y < 64 ? expected[5].low : expected[5].high;
                    EXPECT_EQ((word >> (y % 64) & 1) != 0, column[y] == 0) << height << " " << y;
                }
            }
        }
        munmap(area, pages * page);
    }
}

INSTANTIATE_TEST_SUITE_P(EachKernel, IndexRowsKernels,
                         testing::Range(std::size_t{0}, RunnableIndexRowsKernels().size()),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                             return std::string(RunnableIndexRowsKernels()[info.param].name);
                         });

}  // namespace
}  // namespace pictone
