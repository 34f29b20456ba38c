#pragma once
// The line readers of the u command: chain listings and number lists.
#include <cstdint>
#include <string_view>

// The target of a chain listing from the text after the last "=" of its target line: one
// blank is an interrupted chain (0, Unresolved), otherwise the text must be a number.
bool ChainTargetValue(std::string_view targetText, int32_t& target);
// The number of a term line: after the first ".", leading blanks skipped, the word up to the
// next blank. False for a line without ".", without a blank after the word, or whose word is
// not a number.
bool TermLineNumber(std::string_view line, int32_t& n);
// True for the lines a number list passes over: empty, or "#" as the first character.
bool IsListCommentOrEmpty(std::string_view line);
