#include <benchmark/benchmark.h>

#include <exception>
#include <string>

#include "Calculator.h"
#include "Extended.h"
#include "NumberToText.h"
#include "TextToNumber.h"
#ifdef CORVALIN_X87_BASELINE
#include "X87Steps.h"
#endif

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

// The arithmetic and the number conversions of the two keystrokes above, as the calculator runs
// them, once on the core's own extended arithmetic and once on the x87 long double it replaced.
struct OwnSteps {
    using Value = Extended;
    static constexpr Value kHundredth = extended::kHundredth;
    static double Read(std::string_view text) { return TextToNumber(text); }
    static Value Multiply(Value a, Value b) { return extended::Multiply(a, b); }
    static Value Divide(Value a, Value b) { return extended::Divide(a, b); }
    static Value Add(Value a, Value b) { return extended::Add(a, b); }
    static double RoundToDouble(Value value) { return extended::RoundToDouble(value); }
};

#ifdef CORVALIN_X87_BASELINE
struct X87Steps {
    using Value = long double;
    static constexpr Value kHundredth = baseline::kHundredth;
    static double Read(std::string_view text) { return baseline::TextToNumber(text); }
    static Value Multiply(Value a, Value b) { return baseline::Multiply(a, b); }
    static Value Divide(Value a, Value b) { return baseline::Divide(a, b); }
    static Value Add(Value a, Value b) { return baseline::Add(a, b); }
    static double RoundToDouble(Value value) { return baseline::RoundToDouble(value); }
};
#endif

struct Amounts {
    std::string subTotal, vat, total;
};

// From the price: the subtotal, then the VAT and the total from the subtotal's text.
template <class Steps>
void FromPrice(std::string_view price, std::string_view quantity, double rate, Amounts& out) {
    using S = Steps;
    const double q = S::Read(quantity);
    out.subTotal = NumberToText(S::RoundToDouble(S::Multiply(S::Read(price), q)));
    const typename S::Value fraction = S::Multiply(rate, S::kHundredth);
    out.vat = NumberToText(S::RoundToDouble(S::Multiply(S::Read(out.subTotal), fraction)));
    out.total =
        NumberToText(S::RoundToDouble(S::Multiply(S::Read(out.subTotal), S::Add(fraction, 1))));
}

template <class Steps>
void BM_PriceKeystrokeArithmetic(benchmark::State& state) {
    const std::string prices[] = {"12.5", "12.55"};
    Amounts amounts;
    std::size_t i = 0;
    for (auto _ : state) {
        FromPrice<Steps>(prices[i++ & 1], "3", 17.5, amounts);
        benchmark::DoNotOptimize(amounts.total.data());
    }
}

// From the total: the price worked back, then the refill from that price.
template <class Steps>
void BM_TotalKeystrokeArithmetic(benchmark::State& state) {
    using S = Steps;
    const std::string totals[] = {"100", "1000"};
    Amounts amounts;
    std::size_t i = 0;
    for (auto _ : state) {
        const typename S::Value factor = S::Add(S::Multiply(17.5, S::kHundredth), 1);
        const double subTotal = S::RoundToDouble(S::Divide(S::Read(totals[i++ & 1]), factor));
        const std::string price = NumberToText(S::RoundToDouble(S::Divide(subTotal, S::Read("3"))));
        FromPrice<Steps>(price, "3", 17.5, amounts);
        benchmark::DoNotOptimize(amounts.total.data());
    }
}

template <class Steps>
void BM_TextToNumber(benchmark::State& state) {
    const std::string text = "83.3333333333334";
    for (auto _ : state) benchmark::DoNotOptimize(Steps::Read(text));
}

BENCHMARK(BM_PriceKeystrokeArithmetic<OwnSteps>);
BENCHMARK(BM_TotalKeystrokeArithmetic<OwnSteps>);
BENCHMARK(BM_TextToNumber<OwnSteps>);
#ifdef CORVALIN_X87_BASELINE
BENCHMARK(BM_PriceKeystrokeArithmetic<X87Steps>);
BENCHMARK(BM_TotalKeystrokeArithmetic<X87Steps>);
BENCHMARK(BM_TextToNumber<X87Steps>);
#endif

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
