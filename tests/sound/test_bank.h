// A small SoundFont 2 bank made in memory for tests: one preset (program 0 of bank 0) whose one
// zone plays one instrument, whose one zone plays one silent sample over keys 21 to 108. Each
// field says one number of the bank, so that a test breaks exactly one thing in a bank that is
// otherwise sound.
#pragma once

#include <cstdint>
#include <string>

namespace pictone::test {

struct TestBank {
    std::uint16_t versionMajor = 2;
    std::string infoChunk = "INAM";  // the INFO list's second chunk (the bank's name)
    std::string sampleData = std::string(256, '\0');  // the smpl chunk: 128 silent samples
    std::uint32_t sampleStart = 0, sampleEnd = 80, loopStart = 8, loopEnd = 72;
    std::uint16_t sampleType = 1;            // mono
    std::uint16_t presetBag = 0;             // the preset's first zone in pbag
    std::uint16_t presetsEndBag = 1;         // the closing preset header's bag index
    std::uint16_t presetZoneGenerators = 1;  // the closing preset zone's generator index
    std::uint16_t instrumentsEndBag = 1;     // the closing instrument header's bag index
    std::uint16_t instrument = 0;            // the preset zone's instrument
    std::uint16_t sample = 0;                // the instrument zone's sample
    std::uint16_t presetGenerator = 41;      // the preset zone's generator: its instrument
    std::uint16_t afterSample = 0;           // when not 0, a generator after the sample's
    std::string trailing;                    // bytes after the bank
};

namespace test_bank_detail {

inline std::string U16(std::uint32_t v) {
    return {static_cast<char>(v & 0xff), static_cast<char>(v >> 8 & 0xff)};
}
inline std::string U32(std::uint32_t v) {
    return U16(v & 0xffff) + U16(v >> 16);
}
inline std::string Chunk(const std::string& id, const std::string& data) {
    return id + U32(static_cast<std::uint32_t>(data.size())) + data +
           (data.size() % 2 ? std::string(1, '\0') : "");
}
inline std::string Name(const std::string& name) {
    return name + std::string(20 - name.size(), '\0');
}

}  // namespace test_bank_detail

// The bytes of `bank`: a RIFF file as a .sf2 file holds it.
inline std::string MakeBank(const TestBank& bank) {
    using namespace test_bank_detail;
    const std::string phdr = Name("Piano") + U16(0) + U16(0) + U16(bank.presetBag) + U32(0) +
                             U32(0) + U32(0) + Name("EOP") + U16(0) + U16(0) +
                             U16(bank.presetsEndBag) + U32(0) + U32(0) + U32(0);
    const std::string pbag = U16(0) + U16(0) + U16(bank.presetZoneGenerators) + U16(0);
    const std::string pgen = U16(bank.presetGenerator) + U16(bank.instrument) + U16(0) + U16(0);
    const std::string inst = Name("piano") + U16(0) + Name("EOI") + U16(bank.instrumentsEndBag);
    const std::string ibag = U16(0) + U16(0) + U16(bank.afterSample != 0 ? 3 : 2) + U16(0);
    const std::string igen = U16(43) + std::string{21, 108} + U16(53) + U16(bank.sample) +
                             (bank.afterSample != 0 ? U16(bank.afterSample) + U16(0) : "") + U32(0);
    const std::string shdr = Name("silence") + U32(bank.sampleStart) + U32(bank.sampleEnd) +
                             U32(bank.loopStart) + U32(bank.loopEnd) + U32(44100) +
                             std::string{60, 0} + U16(0) + U16(bank.sampleType) + Name("EOS") +
                             std::string(26, '\0');
    const std::string modulators(10, '\0');
    const std::string body =
        "sfbk" +
        Chunk("LIST", "INFO" + Chunk("ifil", U16(bank.versionMajor) + U16(1)) +
                          Chunk(bank.infoChunk, std::string("test\0\0", 6))) +
        Chunk("LIST", "sdta" + Chunk("smpl", bank.sampleData)) +
        Chunk("LIST", "pdta" + Chunk("phdr", phdr) + Chunk("pbag", pbag) +
                          Chunk("pmod", modulators) + Chunk("pgen", pgen) + Chunk("inst", inst) +
                          Chunk("ibag", ibag) + Chunk("imod", modulators) + Chunk("igen", igen) +
                          Chunk("shdr", shdr));
    return "RIFF" + U32(static_cast<std::uint32_t>(body.size())) + body + bank.trailing;
}

}  // namespace pictone::test
