#pragma once
// Numbers typed by the user and numbers in text files.
#include <cstdint>
#include <string_view>

#include "platform/call_site.h"

// Reads typed lines (echoed) until one holds a non-blank, converts its first blank-delimited
// word and drops the rest. Not a number: run-time error 106 (no input left: 100), reported
// at the caller's place.
int32_t ReadTypedNumber(CallSite where = CallSite::current());
// The whole text as a number: leading blanks skipped, optional + or -, decimal digits or
// "$" and hex digits, nothing after, signed 32-bit. False when it is not such a number.
bool ParseNumberText(std::string_view text, int32_t& value);
