// The reading of a pasted amount: an invoice's amount, and refused pastes of a megabyte and of ten,
// which must be refused (and their report made) before the window would seem to hang.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Errors.h"
#include "PastedAmount.h"

namespace corvalin {
namespace {

std::string Repeated(std::string_view piece, std::size_t size) {
    std::string text;
    text.reserve(size + piece.size());
    while (text.size() < size) text += piece;
    return text;
}

void BM_PasteOfAnInvoiceAmount(benchmark::State& state) {
    const std::string pasted = "Netto-Betrag 1.234,56 \xE2\x82\xAC";
    for (auto _ : state) benchmark::DoNotOptimize(ReadPastedAmount(pasted, '.'));
}
BENCHMARK(BM_PasteOfAnInvoiceAmount);

// Each refused paste, read and its report made: the message is what the window then shows.
void RefusePaste(benchmark::State& state, std::string_view piece) {
    const std::string pasted = Repeated(piece, static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(ReadPastedAmount(pasted, '.'));
            state.SkipWithError("the paste was read");
            return;
        } catch (const EConvertError& failure) {
            benchmark::DoNotOptimize(failure.what());
        }
    }
}

constexpr std::int64_t kMegabyte = 1 << 20;

// Numbers one after another ("1 1 1 ..."): one digit group too many ends it.
void BM_RefusedPasteOfNumbers(benchmark::State& state) {
    RefusePaste(state, "1 ");
}
BENCHMARK(BM_RefusedPasteOfNumbers)
    ->Arg(kMegabyte)
    ->Arg(10 * kMegabyte)
    ->Unit(benchmark::kMillisecond);

// Words with digits in them: the first letter touching a digit ends it.
void BM_RefusedPasteOfWordsWithDigits(benchmark::State& state) {
    RefusePaste(state, "Item42 ");
}
BENCHMARK(BM_RefusedPasteOfWordsWithDigits)
    ->Arg(kMegabyte)
    ->Arg(10 * kMegabyte)
    ->Unit(benchmark::kMillisecond);

// Words and no digit: the whole text is read before it is refused, the slowest refusal.
void BM_RefusedPasteOfWords(benchmark::State& state) {
    RefusePaste(state, "Total ");
}
BENCHMARK(BM_RefusedPasteOfWords)
    ->Arg(kMegabyte)
    ->Arg(10 * kMegabyte)
    ->Unit(benchmark::kMillisecond);

// The same in another script: every character is three bytes to decode and class.
void BM_RefusedPasteOfWordsInAnotherScript(benchmark::State& state) {
    RefusePaste(state, "\xE5\x90\x88\xE8\xA8\x88 ");  // 合計 (total)
}
BENCHMARK(BM_RefusedPasteOfWordsInAnotherScript)
    ->Arg(kMegabyte)
    ->Arg(10 * kMegabyte)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvalin
