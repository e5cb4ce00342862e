#include "picture/colourmatch.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace pictone {

namespace {

// Looks for a multiplier that sends the `count` words to different slots; leaves the multiplier 0
// when none of a few thousand does (unlikely: for 17 words about one multiplier in 70 does).
void FindHash(const std::uint32_t* words, std::size_t count, MatchList::Hash& hash) {
    hash.multiplier = 0;
    std::uint64_t state = 0x243F6A8885A308D3ull;
    for (int attempt = 0; attempt < 4096; ++attempt) {
        // splitmix64, odd
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        const auto multiplier = static_cast<std::uint32_t>(z ^ (z >> 31)) | 1u;
        std::uint32_t used = 0;
        bool distinct = true;
        for (std::size_t k = 0; k < count && distinct; ++k) {
            const std::uint32_t slot = (words[k] * multiplier) >> 27;
            distinct = (used >> slot & 1) == 0;
            used |= std::uint32_t{1} << slot;
        }
        if (!distinct) {
            continue;
        }
        hash.multiplier = multiplier;
        const std::uint32_t elsewhere = words[0];  // word 0's entry, position 0
        hash.slots.fill(elsewhere);
        for (std::size_t k = 0; k < count; ++k) {
            hash.slots[(words[k] * multiplier) >> 27] = words[k] | static_cast<std::uint32_t>(k)
                                                                       << 24;
        }
        return;
    }
}

}  // namespace

void MatchList::Add(Colour c) {
    plain[count] = c;
    // A value with a top byte matches no 24-bit pixel, whose fourth byte is cleared.
    bgr[count] = (c >> 24) != 0 ? c : ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
    ++count;
    hashable = hashable && (c >> 24) == 0;
    if (hashable) {
        FindHash(bgr.data(), count, bgrHash);
        FindHash(plain.data(), count, plainHash);
    } else {
        bgrHash.multiplier = 0;
        plainHash.multiplier = 0;
    }
}

namespace {

// Blocks of a source of `count` pixels that a kernel may read, given the pixels it needs after
// a block.
std::size_t ReadableBlocks(std::size_t count, std::size_t slack) {
    return count < slack ? 0 : (count - slack) / kMatchBlock;
}

// The plain loops: the position of each pixel found by comparing it with every colour, which
// the compiler may turn into vector code of its own.
template <class Read>
std::size_t MatchPlain(Read read, std::size_t blocks, const std::uint32_t* colours,
                       std::size_t colourCount, std::uint8_t* out) {
    for (std::size_t b = 0; b < blocks; ++b) {
        std::uint8_t found[kMatchBlock];
        bool all = true;
        for (std::size_t i = 0; i < kMatchBlock; ++i) {
            const std::uint32_t pixel = read(b * kMatchBlock + i);
            unsigned tag = 0;  // position + 1, or 0 when no colour matches
            for (std::size_t k = 0; k < colourCount; ++k) {
                tag += pixel == colours[k] ? static_cast<unsigned>(k + 1) : 0u;
            }
            all = all && tag != 0;
            found[i] = static_cast<std::uint8_t>(tag - 1);
        }
        if (!all) {
            return b * kMatchBlock;
        }
        std::memcpy(out + b * kMatchBlock, found, kMatchBlock);
    }
    return blocks * kMatchBlock;
}

std::size_t MatchBgrPlain(const std::uint8_t* in, std::size_t count, const MatchList& list,
                          std::uint8_t* out) {
    const auto read = [in](std::size_t i) {
        const std::uint8_t* p = in + 3 * i;
        return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
               (static_cast<std::uint32_t>(p[2]) << 16);
    };
    return MatchPlain(read, ReadableBlocks(count, kMatchBgrSlack), list.bgr.data(), list.count,
                      out);
}

std::size_t MatchColoursPlain(const Colour* in, std::size_t count, const MatchList& list,
                              std::uint8_t* out) {
    return MatchPlain([in](std::size_t i) { return in[i]; }, ReadableBlocks(count, 0),
                      list.plain.data(), list.count, out);
}

constexpr MatchKernels kPlain{MatchBgrPlain, MatchColoursPlain, "plain"};

// The block loop of the kernels with 128-bit registers of four pixels each: a block in two halves
// of 16 pixels, which load(first, px) puts into four registers, tag(px, colours, count, tags)
// tags by the list's colours and store(tags, out) writes, answering false when a pixel matched
// none; the blocks before that one are kept.
template <class Vector, class Load, class Tag, class Store>
std::size_t MatchBlocks128(std::size_t blocks, const std::uint32_t* colours,
                           std::size_t colourCount, std::uint8_t* out, Load load, Tag tag,
                           Store store) {
    for (std::size_t b = 0; b < blocks; ++b) {
        std::uint8_t found[kMatchBlock];
        for (std::size_t half = 0; half < 2; ++half) {
            Vector px[4];
            load(b * kMatchBlock + half * 16, px);
            Vector tags[4];
            tag(px, colours, colourCount, tags);
            if (!store(tags, found + half * 16)) {
                return b * kMatchBlock;
            }
        }
        std::memcpy(out + b * kMatchBlock, found, kMatchBlock);
    }
    return blocks * kMatchBlock;
}

#if defined(__x86_64__)

// SSE2: four pixels to a register. Each pixel's tag (position + 1, 0 when no colour matches) is
// the sum over the colours of the equality mask and-ed with the colour's tag; distinct colours
// match a pixel at most once.

// Tags of the 16 pixels in px by the list's colours.
void TagsSse2(const __m128i (&px)[4], const std::uint32_t* colours, std::size_t colourCount,
              __m128i (&tags)[4]) {
    for (auto& t : tags) {
        t = _mm_setzero_si128();
    }
    __m128i tag = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi32(1);
    for (std::size_t k = 0; k < colourCount; ++k) {
        const __m128i colour = _mm_set1_epi32(static_cast<int>(colours[k]));
        tag = _mm_add_epi32(tag, one);
        for (std::size_t g = 0; g < 4; ++g) {
            tags[g] = _mm_add_epi32(tags[g], _mm_and_si128(_mm_cmpeq_epi32(px[g], colour), tag));
        }
    }
}

// Writes the 16 positions of four registers of tags to out; answers false when a pixel had none.
bool StoreSse2(const __m128i (&tags)[4], std::uint8_t* out) {
    const __m128i bytes =
        _mm_packus_epi16(_mm_packs_epi32(tags[0], tags[1]), _mm_packs_epi32(tags[2], tags[3]));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())) != 0) {
        return false;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_sub_epi8(bytes, _mm_set1_epi8(1)));
    return true;
}

std::size_t MatchBgrSse2(const std::uint8_t* in, std::size_t count, const MatchList& list,
                         std::uint8_t* out) {
    // Four pixels from the 16 bytes at p: pixel i's bytes 3i..3i+2 moved up to word i.
    const __m128i keep0 = _mm_setr_epi32(0xFFFFFF, 0, 0, 0);
    const __m128i keep1 = _mm_setr_epi32(0, 0xFFFFFF, 0, 0);
    const __m128i keep2 = _mm_setr_epi32(0, 0, 0xFFFFFF, 0);
    const __m128i keep3 = _mm_setr_epi32(0, 0, 0, 0xFFFFFF);
    const auto load4 = [&](const std::uint8_t* p) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        return _mm_or_si128(
            _mm_or_si128(_mm_and_si128(v, keep0), _mm_and_si128(_mm_slli_si128(v, 1), keep1)),
            _mm_or_si128(_mm_and_si128(_mm_slli_si128(v, 2), keep2),
                         _mm_and_si128(_mm_slli_si128(v, 3), keep3)));
    };
    const auto load = [&](std::size_t first, __m128i(&px)[4]) {
        for (std::size_t g = 0; g < 4; ++g) {
            px[g] = load4(in + 3 * (first + 4 * g));
        }
    };
    return MatchBlocks128<__m128i>(ReadableBlocks(count, kMatchBgrSlack), list.bgr.data(),
                                   list.count, out, load, TagsSse2, StoreSse2);
}

std::size_t MatchColoursSse2(const Colour* in, std::size_t count, const MatchList& list,
                             std::uint8_t* out) {
    const auto load = [in](std::size_t first, __m128i(&px)[4]) {
        const auto* p = reinterpret_cast<const __m128i*>(in + first);
        for (std::size_t g = 0; g < 4; ++g) {
            px[g] = _mm_loadu_si128(p + g);
        }
    };
    return MatchBlocks128<__m128i>(ReadableBlocks(count, 0), list.plain.data(), list.count, out,
                                   load, TagsSse2, StoreSse2);
}

constexpr MatchKernels kSse2{MatchBgrSse2, MatchColoursSse2, "sse2"};

// AVX2: eight pixels to a register, the whole block of 32 at once.

// Writes the 32 positions of four registers of tags to out; answers false when a pixel had none.
__attribute__((target("avx2"), always_inline)) inline bool StoreTagsAvx2(const __m256i (&tags)[4],
                                                                         std::uint8_t* out) {
    // Packing works within each 128-bit half: the words come out as pixels 0-3, 8-11, 16-19,
    // 24-27, 4-7, 12-15, 20-23, 28-31, and the permutation puts them back in order.
    const __m256i packed = _mm256_packus_epi16(_mm256_packs_epi32(tags[0], tags[1]),
                                               _mm256_packs_epi32(tags[2], tags[3]));
    const __m256i bytes =
        _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, _mm256_setzero_si256())) != 0) {
        return false;
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        _mm256_sub_epi8(bytes, _mm256_set1_epi8(1)));
    return true;
}

__attribute__((target("avx2"), always_inline)) inline bool MatchBlockAvx2(
    const __m256i (&px)[4], const std::uint32_t* colours, std::size_t colourCount,
    std::uint8_t* out) {
    __m256i tags[4] = {_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256(),
                       _mm256_setzero_si256()};
    __m256i tag = _mm256_setzero_si256();
    const __m256i one = _mm256_set1_epi32(1);
    for (std::size_t k = 0; k < colourCount; ++k) {
        const __m256i colour = _mm256_set1_epi32(static_cast<int>(colours[k]));
        tag = _mm256_add_epi32(tag, one);
        for (std::size_t g = 0; g < 4; ++g) {
            // A pixel matches one colour at most: take that colour's tag where it matches.
            tags[g] = _mm256_blendv_epi8(tags[g], tag, _mm256_cmpeq_epi32(px[g], colour));
        }
    }
    return StoreTagsAvx2(tags, out);
}

// Eight 24-bit pixels: four from each half of the register, the 12 bytes at p and at p + 12, each
// pixel's three bytes spread to a word of its own. Reads 16 bytes at p + 12.
__attribute__((target("avx2"))) inline __m256i LoadBgrAvx2(const std::uint8_t* p) {
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0,
                                            1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12));
    return _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1),
                               spread);
}

// The same through the list's perfect hash: each pixel's slot is read from the 32 slots with
// four in-register table lookups, and the pixel matches when the slot holds its word; the slot
// then gives its position. Several times fewer operations than comparing with every colour.
__attribute__((target("avx2"), always_inline)) inline bool MatchBlockHashAvx2(
    const __m256i (&px)[4], const MatchList::Hash& hash, std::uint8_t* out) {
    const auto* slots = reinterpret_cast<const __m256i*>(hash.slots.data());
    const __m256i table[4] = {_mm256_loadu_si256(slots), _mm256_loadu_si256(slots + 1),
                              _mm256_loadu_si256(slots + 2), _mm256_loadu_si256(slots + 3)};
    const __m256i multiplier = _mm256_set1_epi32(static_cast<int>(hash.multiplier));
    const __m256i word = _mm256_set1_epi32(0xFFFFFF);
    const __m256i one = _mm256_set1_epi32(1);
    __m256i tags[4];
    for (std::size_t g = 0; g < 4; ++g) {
        const __m256i slot = _mm256_srli_epi32(_mm256_mullo_epi32(px[g], multiplier), 27);
        // Lookups use the slot's low three bits; bits 3 and 4, moved to the sign bit, pick the
        // table.
        const __m256 by3 = _mm256_castsi256_ps(_mm256_slli_epi32(slot, 28));
        const __m256 by4 = _mm256_castsi256_ps(_mm256_slli_epi32(slot, 27));
        const __m256 low =
            _mm256_blendv_ps(_mm256_castsi256_ps(_mm256_permutevar8x32_epi32(table[0], slot)),
                             _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(table[1], slot)), by3);
        const __m256 high =
            _mm256_blendv_ps(_mm256_castsi256_ps(_mm256_permutevar8x32_epi32(table[2], slot)),
                             _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(table[3], slot)), by3);
        const __m256i entry = _mm256_castps_si256(_mm256_blendv_ps(low, high, by4));
        const __m256i match = _mm256_cmpeq_epi32(_mm256_and_si256(entry, word), px[g]);
        // The tag: position + 1 where the pixel matches, 0 where it does not.
        tags[g] = _mm256_and_si256(match, _mm256_add_epi32(_mm256_srli_epi32(entry, 24), one));
    }
    return StoreTagsAvx2(tags, out);
}

__attribute__((target("avx2"))) std::size_t MatchBgrAvx2(const std::uint8_t* in, std::size_t count,
                                                         const MatchList& list, std::uint8_t* out) {
    const std::size_t blocks = ReadableBlocks(count, kMatchBgrSlack);
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::uint8_t* p = in + 3 * b * kMatchBlock;
        const __m256i px[4] = {LoadBgrAvx2(p), LoadBgrAvx2(p + 24), LoadBgrAvx2(p + 48),
                               LoadBgrAvx2(p + 72)};
        const bool found =
            list.bgrHash.multiplier != 0
                ? MatchBlockHashAvx2(px, list.bgrHash, out + b * kMatchBlock)
                : MatchBlockAvx2(px, list.bgr.data(), list.count, out + b * kMatchBlock);
        if (!found) {
            return b * kMatchBlock;
        }
    }
    return blocks * kMatchBlock;
}

__attribute__((target("avx2"))) std::size_t MatchColoursAvx2(const Colour* in, std::size_t count,
                                                             const MatchList& list,
                                                             std::uint8_t* out) {
    const std::size_t blocks = ReadableBlocks(count, 0);
    for (std::size_t b = 0; b < blocks; ++b) {
        const auto* p = reinterpret_cast<const __m256i*>(in + b * kMatchBlock);
        const __m256i px[4] = {_mm256_loadu_si256(p), _mm256_loadu_si256(p + 1),
                               _mm256_loadu_si256(p + 2), _mm256_loadu_si256(p + 3)};
        const bool found =
            list.plainHash.multiplier != 0
                ? MatchBlockHashAvx2(px, list.plainHash, out + b * kMatchBlock)
                : MatchBlockAvx2(px, list.plain.data(), list.count, out + b * kMatchBlock);
        if (!found) {
            return b * kMatchBlock;
        }
    }
    return blocks * kMatchBlock;
}

constexpr MatchKernels kAvx2{MatchBgrAvx2, MatchColoursAvx2, "avx2"};

bool HasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}

#elif defined(__wasm_simd128__)

// WebAssembly's 128-bit vectors, as the SSE2 kernels: four pixels to a register, each pixel's tag
// (position + 1, 0 when no colour matches) the sum over the colours of the equality mask and-ed
// with the colour's tag.

// Tags of the 16 pixels in px by the list's colours.
void TagsSimd128(const v128_t (&px)[4], const std::uint32_t* colours, std::size_t colourCount,
                 v128_t (&tags)[4]) {
    for (auto& t : tags) {
        t = wasm_i32x4_splat(0);
    }
    v128_t tag = wasm_i32x4_splat(0);
    const v128_t one = wasm_i32x4_splat(1);
    for (std::size_t k = 0; k < colourCount; ++k) {
        const v128_t colour = wasm_i32x4_splat(static_cast<std::int32_t>(colours[k]));
        tag = wasm_i32x4_add(tag, one);
        for (std::size_t g = 0; g < 4; ++g) {
            tags[g] = wasm_i32x4_add(tags[g], wasm_v128_and(wasm_i32x4_eq(px[g], colour), tag));
        }
    }
}

// Writes the 16 positions of four registers of tags to out; answers false when a pixel had none.
bool StoreSimd128(const v128_t (&tags)[4], std::uint8_t* out) {
    const v128_t bytes = wasm_u8x16_narrow_i16x8(wasm_i16x8_narrow_i32x4(tags[0], tags[1]),
                                                 wasm_i16x8_narrow_i32x4(tags[2], tags[3]));
    if (wasm_v128_any_true(wasm_i8x16_eq(bytes, wasm_i8x16_splat(0)))) {
        return false;
    }
    wasm_v128_store(out, wasm_i8x16_sub(bytes, wasm_i8x16_splat(1)));
    return true;
}

std::size_t MatchBgrSimd128(const std::uint8_t* in, std::size_t count, const MatchList& list,
                            std::uint8_t* out) {
    // Four pixels from the 16 bytes at p: pixel i's bytes 3i..3i+2 moved to word i, its fourth
    // byte taken from a zero register.
    const v128_t zero = wasm_i32x4_splat(0);
    const auto load4 = [&](const std::uint8_t* p) {
        return wasm_i8x16_shuffle(wasm_v128_load(p), zero, 0, 1, 2, 16, 3, 4, 5, 16, 6, 7, 8, 16, 9,
                                  10, 11, 16);
    };
    const auto load = [&](std::size_t first, v128_t(&px)[4]) {
        for (std::size_t g = 0; g < 4; ++g) {
            px[g] = load4(in + 3 * (first + 4 * g));
        }
    };
    return MatchBlocks128<v128_t>(ReadableBlocks(count, kMatchBgrSlack), list.bgr.data(),
                                  list.count, out, load, TagsSimd128, StoreSimd128);
}

std::size_t MatchColoursSimd128(const Colour* in, std::size_t count, const MatchList& list,
                                std::uint8_t* out) {
    const auto load = [in](std::size_t first, v128_t(&px)[4]) {
        for (std::size_t g = 0; g < 4; ++g) {
            px[g] = wasm_v128_load(in + first + 4 * g);
        }
    };
    return MatchBlocks128<v128_t>(ReadableBlocks(count, 0), list.plain.data(), list.count, out,
                                  load, TagsSimd128, StoreSimd128);
}

constexpr MatchKernels kSimd128{MatchBgrSimd128, MatchColoursSimd128, "simd128"};

#endif

}  // namespace

const MatchKernels& BestMatchKernels() {
#if defined(__x86_64__)
    static const MatchKernels& best = HasAvx2() ? kAvx2 : kSse2;
    return best;
#elif defined(__wasm_simd128__)
    return kSimd128;
#else
    return kPlain;
#endif
}

std::span<const MatchKernels> RunnableMatchKernels() {
#if defined(__x86_64__)
    static const MatchKernels all[] = {kPlain, kSse2, kAvx2};
    return std::span<const MatchKernels>(all, HasAvx2() ? 3 : 2);
#elif defined(__wasm_simd128__)
    static const MatchKernels all[] = {kPlain, kSimd128};
    return all;
#else
    static const MatchKernels all[] = {kPlain};
    return all;
#endif
}

}  // namespace pictone
