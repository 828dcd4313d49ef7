/*
 * Lays out a compound document that holds one stream, in a fixed order of 512-byte sectors: the
 * stream's sectors from 0, one directory sector, the allocation (FAT) sectors, then any DIFAT
 * sectors, with the 512-byte header in front. CompoundFileWithStream first works out how many FAT
 * and DIFAT sectors this layout needs. It then fills the header, copies the stream, writes the
 * directory and chains every sector in the FAT. Put16 and Put32 store little-endian values at any
 * byte offset.
 */
#include "export/CompoundFile.h"

#include <cstdint>
#include <cstring>
#include <algorithm>

namespace tv {

namespace {

constexpr std::uint32_t kSector = 512;
constexpr std::uint32_t kIdsPerSector = kSector / 4;
// The header itself lists the first 109 FAT sectors; any more need DIFAT sectors.
constexpr std::uint32_t kHeaderDifat = 109;
// Special ids stored in FAT and DIFAT slots in place of a next sector number.
constexpr std::uint32_t kFree = 0xFFFFFFFF;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFatSector = 0xFFFFFFFD;
constexpr std::uint32_t kDifatSector = 0xFFFFFFFC;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
constexpr std::uint32_t kMiniCutoff = 4096;

void Put16(char* p, std::uint16_t v) {
    p[0] = static_cast<char>(v & 0xFF);
    p[1] = static_cast<char>(v >> 8);
}
void Put32(char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// One 128-byte directory entry.
void PutEntry(char* p, std::u16string_view name, std::uint8_t type, std::uint32_t child, std::uint32_t start,
              std::uint32_t size) {
    // An unused entry (type 0) is all zeros except its three links, which must say no entry.
    std::memset(p, 0, 128);
    if (type == 0) {
        Put32(p + 68, kNoStream);
        Put32(p + 72, kNoStream);
        Put32(p + 76, kNoStream);
        return;
    }
    for (std::size_t i = 0; i < name.size() && i < 31; ++i) Put16(p + 2 * i, name[i]);
    // The length counts bytes including the terminating zero: the ten characters of "Root Entry"
    // give 22.
    Put16(p + 64, static_cast<std::uint16_t>((name.size() + 1) * 2));
    p[66] = static_cast<char>(type);
    p[67] = 1;  // black
    // Offsets 68, 72 and 76 are the left sibling, right sibling and child; with a single stream
    // only the root has a child.
    Put32(p + 68, kNoStream);
    Put32(p + 72, kNoStream);
    Put32(p + 76, child);
    // First sector of the entry's chain, then its size in bytes.
    Put32(p + 116, start);
    Put32(p + 120, size);
}

}  // namespace

std::string CompoundFileWithStream(std::u16string_view streamName, std::string_view stream) {
    // Padding up to the cutoff keeps the stream out of the mini stream. The padding bytes are the
    // zeros of out, because only stream.size() bytes are copied in.
    const std::uint32_t size = static_cast<std::uint32_t>(std::max<std::size_t>(stream.size(), kMiniCutoff));
    const std::uint32_t streamSectors = (size + kSector - 1) / kSector;
    const std::uint32_t dirSectors = 1;
    // The table must also cover its own sectors and the DIFAT sectors that list it.
    std::uint32_t fat = 1, difat = 0;
    // Repeats until the counts stop changing, because adding FAT or DIFAT sectors can itself need
    // more of them. For a 10000-byte stream there are 20 stream sectors, a total of 22, one FAT
    // sector and no DIFAT, so the first pass ends the loop.
    for (;;) {
        const std::uint32_t total = streamSectors + dirSectors + fat + difat;
        const std::uint32_t needFat = (total + kIdsPerSector - 1) / kIdsPerSector;
        const std::uint32_t needDifat =
            needFat > kHeaderDifat ? (needFat - kHeaderDifat + kIdsPerSector - 2) / (kIdsPerSector - 1) : 0;
        if (needFat == fat && needDifat == difat) break;
        fat = needFat;
        difat = needDifat;
    }
    const std::uint32_t dirStart = streamSectors;
    const std::uint32_t fatStart = dirStart + dirSectors;
    const std::uint32_t difatStart = fatStart + fat;
    const std::uint32_t total = difatStart + difat;

    // One sector more than total, for the header; the 10000-byte example gives 23 sectors, 11776
    // bytes.
    std::string out(static_cast<std::size_t>(kSector) * (1 + total), '\0');
    char* h = out.data();
    const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(h, signature, 8);
    Put16(h + 24, 0x003E);
    Put16(h + 26, 0x0003);
    Put16(h + 28, 0xFFFE);
    Put16(h + 30, 9);
    Put16(h + 32, 6);
    // FAT sector count, directory start, no mini FAT (end of chain, count 0), then the DIFAT start
    // and count.
    Put32(h + 44, fat);
    Put32(h + 48, dirStart);
    Put32(h + 56, kMiniCutoff);
    Put32(h + 60, kEndOfChain);
    Put32(h + 64, 0);
    Put32(h + 68, difat ? difatStart : kEndOfChain);
    Put32(h + 72, difat);
    // The header's 109 slots name the first FAT sectors in order; the unused slots are free.
    for (std::uint32_t i = 0; i < kHeaderDifat; ++i) Put32(h + 76 + 4 * i, i < fat ? fatStart + i : kFree);

    // Sector n begins after the header, at byte 512 * (n + 1).
    auto sector = [&](std::uint32_t n) { return out.data() + static_cast<std::size_t>(kSector) * (n + 1); };
    std::memcpy(sector(0), stream.data(), stream.size());

    char* dir = sector(dirStart);
    // The root's child is entry 1, the stream. The root owns no mini stream, so its start is end
    // of chain and its size is 0.
    PutEntry(dir, u"Root Entry", 5, 1, kEndOfChain, 0);
    PutEntry(dir + 128, streamName, 2, kNoStream, 0, size);
    // Two unused entries fill the rest of the directory sector's four 128-byte slots.
    PutEntry(dir + 256, {}, 0, 0, 0, 0);
    PutEntry(dir + 384, {}, 0, 0, 0, 0);

    auto setFat = [&](std::uint32_t id, std::uint32_t value) {
        Put32(sector(fatStart + id / kIdsPerSector) + 4 * (id % kIdsPerSector), value);
    };
    // Every slot starts free, so ids beyond the last sector in the final FAT sector stay free.
    for (std::uint32_t i = 0; i < fat * kIdsPerSector; ++i) setFat(i, kFree);
    // Stream sectors chain 0, 1, 2 and so on, with the last marked end of chain.
    for (std::uint32_t i = 0; i < streamSectors; ++i) setFat(i, i + 1 < streamSectors ? i + 1 : kEndOfChain);
    setFat(dirStart, kEndOfChain);
    for (std::uint32_t i = 0; i < fat; ++i) setFat(fatStart + i, kFatSector);
    for (std::uint32_t i = 0; i < difat; ++i) setFat(difatStart + i, kDifatSector);

    // FAT sectors beyond the header's 109, 127 per DIFAT sector, each ending in the next one.
    for (std::uint32_t d = 0; d < difat; ++d) {
        char* s = sector(difatStart + d);
        for (std::uint32_t i = 0; i < kIdsPerSector - 1; ++i) {
            // n is the position in the full list of FAT sectors, continuing after the header's
            // 109.
            const std::uint32_t n = kHeaderDifat + d * (kIdsPerSector - 1) + i;
            Put32(s + 4 * i, n < fat ? fatStart + n : kFree);
        }
        // The last slot links to the next DIFAT sector, or ends the chain.
        Put32(s + 4 * (kIdsPerSector - 1), d + 1 < difat ? difatStart + d + 1 : kEndOfChain);
    }
    return out;
}

}  // namespace tv
