#include <benchmark/benchmark.h>

#include <exception>
#include <string>

#include "Calculator.h"
#include "NumberText.h"

namespace corvalin {
namespace {

Calculator MakeCalculator() {
    Calculator calculator([](const std::exception& failure) { throw failure; });
    calculator.Assign(Box::VatRate, "17.5");
    calculator.UserEdit(Box::Qty, "3");
    return calculator;
}

// One keystroke in the price box, through the filter to the settled subtotal, VAT and total.
// Alternates between two prices so that every iteration changes every box.
void BM_KeystrokeInPriceSettlesTheChain(benchmark::State& state) {
    Calculator calculator = MakeCalculator();
    const std::string prices[] = {"12.5", "12.55"};
    std::size_t i = 0;
    for (auto _ : state) {
        calculator.UserEdit(Box::ExVatPrice, prices[i++ & 1]);
        benchmark::DoNotOptimize(calculator.Text(Box::TotalPrice).data());
    }
}
BENCHMARK(BM_KeystrokeInPriceSettlesTheChain);

// One keystroke in the total box: the price worked back and the subtotal and VAT refilled.
void BM_KeystrokeInTotalSettlesTheChain(benchmark::State& state) {
    Calculator calculator = MakeCalculator();
    const std::string totals[] = {"100", "1000"};
    std::size_t i = 0;
    for (auto _ : state) {
        calculator.UserEdit(Box::TotalPrice, totals[i++ & 1]);
        benchmark::DoNotOptimize(calculator.Text(Box::ExVatPrice).data());
    }
}
BENCHMARK(BM_KeystrokeInTotalSettlesTheChain);

void BM_TextToNumber(benchmark::State& state) {
    const std::string text = "83.3333333333334";
    for (auto _ : state) benchmark::DoNotOptimize(TextToNumber(text));
}
BENCHMARK(BM_TextToNumber);

void BM_NumberToTextShort(benchmark::State& state) {
    double value = 29.375;
    for (auto _ : state) {
        benchmark::DoNotOptimize(value);
        benchmark::DoNotOptimize(NumberToText(value));
    }
}
BENCHMARK(BM_NumberToTextShort);

// 17 significant digits: takes the exact 18-digit conversion and the second rounding.
void BM_NumberToTextLong(benchmark::State& state) {
    double value = 100.0 / 1.2 / 3;
    for (auto _ : state) {
        benchmark::DoNotOptimize(value);
        benchmark::DoNotOptimize(NumberToText(value));
    }
}
BENCHMARK(BM_NumberToTextLong);

}  // namespace
}  // namespace corvalin
