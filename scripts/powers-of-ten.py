#!/usr/bin/env python3
"""Writes calc/PowersOfTen.h: the extended values nearest to the powers of ten that the number
reader scales by, worked out with Python's exact integers.

    scripts/powers-of-ten.py            prints the header
    scripts/powers-of-ten.py --check F  fails unless F holds exactly what it would print
"""
import sys

BIAS = 16383


def nearest_extended(power):
    """Sign-and-exponent and significand of the extended value nearest to 10**power (power >= 0),
    ties to even."""
    value = 10**power
    bits = value.bit_length()
    if bits <= 64:
        significand, exponent = value << (64 - bits), bits - 1
    else:
        drop = bits - 64
        significand, rest = value >> drop, value & ((1 << drop) - 1)
        half = 1 << (drop - 1)
        if rest > half or (rest == half and significand & 1):
            significand += 1
        exponent = bits - 1
        if significand == 1 << 64:
            significand, exponent = 1 << 63, exponent + 1
    return exponent + BIAS, significand


def table(name, powers):
    lines = [f"inline constexpr std::array<Extended, {len(powers)}> {name} = {{"]
    for power in powers:
        exponent, significand = nearest_extended(power)
        lines.append(f"    Extended::FromBits(0x{exponent:04X}, 0x{significand:016X}),  // 1e{power}")
    lines.append("};")
    return "\n".join(lines)


def header():
    return "\n".join([
        "// Written by scripts/powers-of-ten.py; a test checks that it still writes the same.",
        "#pragma once",
        "",
        "#include <array>",
        "",
        '#include "Extended.h"',
        "",
        "namespace corvalin::powers_of_ten {",
        "",
        "// 10^n = kOnes[n % 32] x kThirtyTwos[(n / 32) % 16] x kFiveTwelves[n / 512], each factor the",
        "// extended value nearest to its power. Up to 10^27 they are exact (5^27 < 2^64).",
        table("kOnes", range(32)),
        table("kThirtyTwos", range(0, 512, 32)),
        table("kFiveTwelves", range(0, 5120, 512)),
        "",
        "}  // namespace corvalin::powers_of_ten",
        "",
    ])


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        with open(sys.argv[2], encoding="utf-8") as f:
            if f.read() != header():
                sys.exit(f"{sys.argv[2]} differs from what scripts/powers-of-ten.py writes")
    elif len(sys.argv) == 1:
        sys.stdout.write(header())
    else:
        sys.exit(__doc__)
