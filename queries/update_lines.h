#pragma once
// The line readers of the u command: chain listings and number lists.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"

// The lines of a listing, read up to the end of the file or to a Ctrl-Z byte (the DOS end of
// a text file): the part of its line before the byte is the listing's last line.
class ListingLines {
 public:
  explicit ListingLines(TextInput& input) : input_(input) {}
  bool ReadLine(std::string& line);  // false at the end of the text
  void Rewind();

 private:
  TextInput& input_;
  bool ended_ = false;
};

// A target the record file can hold: the system writes no negative value but -1.
constexpr bool IsUsableTarget(int32_t target) { return target >= -1; }

// The target of a chain listing from the text after the last "=" of its target line: one
// blank is an interrupted chain (0, Unresolved), otherwise the text must be a usable target.
bool ChainTargetValue(std::string_view targetText, int32_t& target);
// The number of a term line: after the first ".", leading blanks skipped, the word up to the
// next blank. False for a line without ".", without a blank after the word, or whose word is
// not a number.
bool TermLineNumber(std::string_view line, int32_t& n);
// True for a term line "I. TERM = F" whose factor text F is one decimal number that divides
// TERM and is less than it: the form in which the public databases and our chain files give an
// unfinished term by the one prime known of it. Its chain is not ended there; a prime's own
// line is "I. P = P".
bool ListsOnlyAKnownPrime(std::string_view line);
// The target line of a chain listing: the last line, or the one before it when the last is
// empty or blank (a finished chain's end). `last` and `beforeLast` as read, either empty.
const std::string& ChainTargetLine(const std::string& last, const std::string& beforeLast);
// True for the lines a number list passes over: empty, or "#" as the first character.
bool IsListCommentOrEmpty(std::string_view line);
