#include "Libraries/PNGFix/PNGChunk.h"
#include "Libraries/PNGFix/PNGCrc.h"
#include "Libraries/PNGFix/PNGGammaRepair.h"

#include <benchmark/benchmark.h>

namespace {

void appendBigEndian(QByteArray& out, quint32 value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char(value >> shift));
}

void appendChunk(QByteArray& out, const char* type, const QByteArray& body) {
    appendBigEndian(out, quint32(body.size()));
    const QByteArray typeAndBody = QByteArray(type, 4) + body;
    out += typeAndBody;
    appendBigEndian(out, PNGCrc::crc(reinterpret_cast<const std::uint8_t*>(typeAndBody.data()),
                                     std::size_t(typeAndBody.size())));
}

// The walk a project load makes over its background: every chunk's CRC, then the gamma.
// Target: 50 MB of PNG in under 50 ms (1 GB/s).
void BM_GammaRepairOf50MB(benchmark::State& state) {
    QByteArray png = PNGChunk::pngFileSignature();
    appendChunk(png, "IHDR", QByteArray(13, '\1'));
    QByteArray gamma;
    appendBigEndian(gamma, 45455);
    appendChunk(png, "gAMA", gamma);
    QByteArray block(1024 * 1024, '\0');
    for (int i = 0; i < block.size(); ++i)
        block[i] = char(i * 31);
    for (int i = 0; i < 50; ++i)
        appendChunk(png, "IDAT", block);
    appendChunk(png, "IEND", {});
    // A sound gamma: nothing is written, so the same bytes serve every run.
    for (auto _ : state)
        benchmark::DoNotOptimize(validatePNGGammaChunk(png));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * png.size());
}
BENCHMARK(BM_GammaRepairOf50MB)->Unit(benchmark::kMillisecond);

} // namespace
