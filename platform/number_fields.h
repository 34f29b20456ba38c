#pragma once
// Numbers as the console stream and the text files write them: right-aligned in a field.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Room for the widest field: 255 columns.
constexpr size_t FieldCapacity = 256;

// `value` in decimal, right-aligned in `width` columns (cut to 0..255; a longer number is
// written whole), placed in `text`; returns the characters used. Cost: one conversion.
std::string_view IntegerField(int64_t value, int width, char (&text)[FieldCapacity]);

// `value` with `decimals` digits after the point (cut to 0..60), right-aligned in `width`
// columns (cut to 0..255). Cost: two formatting passes.
std::string RealField(double value, int width, int decimals);
