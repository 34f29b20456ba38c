// --elf, --from-elf and --plot driven through the built program, checked against chains found
// by plain trial division.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/png_image.h"
#include "tests/support/run_program.h"
#include "tests/support/small_aliquot.h"

namespace {

// Splits at LF and drops one CR before it, so CR LF and LF texts give the same lines. A blank line
// inside the text stays as an empty string, but the newline that ends the text adds no line of its
// own: "a\r\n\r\nb\r\n" gives "a", "", "b", and an empty text gives none. The line counts in the
// tests rest on this.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The elf listing of the chain from `start` up to index `last`, by plain trial division;
// the last line unfinished when `cutOpen`.
std::string IndependentElf(uint64_t start, size_t last, bool cutOpen) {
  // `last` is an index from 0 while Chain takes a number of terms, hence the + 1. A chain that
  // ends earlier gives fewer terms, so the loop goes by the size it got.
  const std::vector<uint64_t> terms = small_aliquot::Chain(start, last + 1);
  std::string text;
  for (size_t i = 0; i < terms.size(); ++i) {
    text += std::to_string(i) + " .   " + std::to_string(terms[i]) + " = ";
    // An unfinished last line still ends in "= " with its blank. ReadTermLine looks for " = " with
    // both blanks and would not find it otherwise.
    if (!(cutOpen && i + 1 == terms.size())) text += small_aliquot::FactorText(terms[i]);
    text += "\n";
  }
  return text;
}

// "  31. 23117724 = 2^2 * 3 * ...": index, term and factor text of one of our term lines.
struct TermLine {
  uint64_t index = 0;
  uint64_t term = 0;
  std::string factors;
};
// Reads the elf form too: stoull skips leading blanks and stops at the first character that is not
// a digit, so both "  31" and "0 " are read as indexes. An unfinished line gives empty factors.
TermLine ReadTermLine(const std::string& line) {
  TermLine t;
  const size_t dot = line.find(". ");
  const size_t equals = line.find(" = ");
  EXPECT_TRUE(dot != std::string::npos && equals != std::string::npos) << line;
  // EXPECT_TRUE only records the failure and runs on, so this return keeps substr and stoull from
  // working with npos. The caller then gets index 0, term 0 and no factors.
  if (dot == std::string::npos || equals == std::string::npos) return t;
  t.index = std::stoull(line.substr(0, dot));
  t.term = std::stoull(line.substr(dot + 2, equals - dot - 2));
  t.factors = line.substr(equals + 3);
  return t;
}

// A chain file with the primes of each term line in ascending order (small numbers).
std::string WithPrimesAscending(const std::string& file) {
  std::string out;
  for (const std::string& line : LinesOf(file)) {
    const size_t equals = line.find(" = ");
    // Each power is kept as its prime's value beside its text, since sorting the texts alone would
    // put "23" before "3". From "3 * 23 * 2^2" come (3, "3"), (23, "23") and (2, "2^2"), as stoull
    // stops at the '^', and the sorted line reads "2^2 * 3 * 23".
    std::vector<std::pair<uint64_t, std::string>> powers;
    std::istringstream in(equals == std::string::npos ? "" : line.substr(equals + 3));
    for (std::string piece; std::getline(in, piece, '*');) {
      piece.erase(0, piece.find_first_not_of(' '));
      // For a piece of blanks only, the erase above has already emptied it. find_last_not_of then
      // gives npos, npos + 1 wraps to 0, and erase(0) on an empty string does nothing. The check
      // below skips such a piece, so an unfinished line keeps its empty factor list.
      piece.erase(piece.find_last_not_of(' ') + 1);
      if (!piece.empty()) powers.emplace_back(std::stoull(piece), piece);
    }
    std::sort(powers.begin(), powers.end());
    std::string factors;
    for (const auto& power : powers) factors += (factors.empty() ? "" : " * ") + power.second;
    // Lines without " = ", such as a blank one, pass unchanged. Each line gets CR LF whatever it
    // ended in before, so a caller that compares the result byte for byte also tests the line ends
    // of the other file.
    out += (equals == std::string::npos ? line : line.substr(0, equals + 3) + factors) + "\r\n";
  }
  return out;
}

// Takes each chain from the a command's file to an elf, back to a chain file and to an elf again.
// The first comparison shows that the chain file survives apart from the order of its primes, the
// second that the elf itself no longer changes.
TEST(InterchangeProgram, ChainFilesWrittenInOneRunComeBackFromTheirElf) {
  struct Case {
    const char* name;
    const char* keys;  // the a command's dialogue
    const char* file;
    size_t terms;
  };
  // The counts include the starting term: 12, 16, 15, 9, 4, 3 makes 6, and 28 leads straight back
  // to itself, so it has 1. "\x1b" is the Esc key. A hex escape swallows every hex digit after it,
  // so the key that follows in the same literal must not be one of 0-9 or a-f; y and n are fine.
  const Case cases[] = {
      {"prime end", "a12\nyq", "12", 6},
      {"138, 177 terms", "a138\nyq", "138", 177},
      {"amicable ring", "a220\nyq", "220", 99},
      {"perfect number", "a28\nyq", "28", 1},
      {"stopped at its first term", "a12\ny\x1bnq", "12", 1},
      {"stopped at its second term", "a276\ny\x1by\x1bnq", "276", 2},
  };
  for (const Case& c : cases) {
    // Two folders, because --from-elf refuses to write over an existing chain file without
    // --force, and the original is still needed for the comparison.
    TempFolder ours, theirs;
    ASSERT_EQ(RunAliquest({}, c.keys, ours.path()).exitCode, 0) << c.name;
    const ProgramRun elf = RunAliquest({"--elf", c.file}, "", ours.path());
    EXPECT_EQ(elf.exitCode, 0) << c.name << elf.errors;
    EXPECT_EQ(elf.errors, "") << c.name;
    EXPECT_EQ(LinesOf(elf.transcript).size(), c.terms) << c.name;
    theirs.Write("chain.elf", elf.transcript);
    const ProgramRun back = RunAliquest({"--from-elf", "chain.elf"}, "", theirs.path());
    EXPECT_EQ(back.exitCode, 0) << c.name << back.errors;
    // The elf lists each term's primes ascending, our file in the order they were found.
    EXPECT_EQ(theirs.Read(c.file), WithPrimesAscending(ours.Read(c.file))) << c.name;
    const ProgramRun again = RunAliquest({"--elf", c.file}, "", theirs.path());
    EXPECT_EQ(again.transcript, elf.transcript) << c.name;
  }
}

// Files in the databases' layout (CR LF, primes ascending): the chain file --from-elf makes
// of one gives back the same bytes through --elf, whether the last term is fully factored,
// unfinished, or lists only the primes known so far (a composite part of two primes above
// 1000 left out). The chain file keeps that last line as the file gave it.
TEST(InterchangeProgram, DatabaseFilesComeBackByteForByte) {
  std::vector<uint64_t> terms = small_aliquot::Chain(276, 60);
  size_t cut = 20;  // the first term from index 20 with two primes above 1000
  // Counts primes with their multiplicity, so the square of one prime above 1000 is enough, as its
  // product is composite too.
  auto bigPrimes = [](uint64_t n) {
    int count = 0;
    for (const auto& [p, e] : small_aliquot::Factors(n)) count += p > 1000 ? e : 0;
    return count;
  };
  while (cut < terms.size() && bigPrimes(terms[cut]) < 2) ++cut;
  // The search also stops at the end of the chain when no term fits. Without this check the resize
  // would add a zero term and the cases would be built on it.
  ASSERT_LT(cut, terms.size());
  terms.resize(cut + 1);
  std::string body;
  // Only the terms before `cut` go into the body. The line of term `cut` is left to the cases,
  // which differ in nothing else.
  for (size_t i = 0; i < cut; ++i) {
    body += std::to_string(i) + " .   " + std::to_string(terms[i]) + " = " +
            small_aliquot::FactorText(terms[i]) + "\r\n";
  }
  const uint64_t last = terms[cut];
  std::string known;
  for (const auto& [p, e] : small_aliquot::Factors(last)) {
    if (p > 1000) continue;
    known += (known.empty() ? "" : " * ") + std::to_string(p) + (e > 1 ? "^" + std::to_string(e) : "");
  }
  // With no prime up to 1000 the "known primes only" line would be the same as the "unfinished"
  // one and test nothing new.
  ASSERT_FALSE(known.empty());
  const std::string head = std::to_string(cut) + " .   " + std::to_string(last) + " = ";
  const struct {
    const char* name;
    std::string lastLine;
  } cases[] = {
      {"fully factored", head + small_aliquot::FactorText(last) + "\r\n"},
      {"unfinished", head + "\r\n"},
      {"known primes only", head + known + "\r\n"},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    folder.Write("276.elf", body + c.lastLine);
    const ProgramRun convert = RunAliquest({"--from-elf", "276.elf"}, "", folder.path());
    ASSERT_EQ(convert.exitCode, 0) << c.name << convert.errors;
    const std::vector<std::string> lines = LinesOf(folder.Read("276"));
    ASSERT_EQ(lines.size(), cut + 1) << c.name;
    // The expected text is the last line without its head and its CR LF. For the unfinished case
    // the length comes to 0, so the factors must be empty.
    EXPECT_EQ(ReadTermLine(lines.back()).factors,
              c.lastLine.substr(head.size(), c.lastLine.size() - head.size() - 2))
        << c.name;
    const ProgramRun elf = RunAliquest({"--elf", "276"}, "", folder.path());
    EXPECT_EQ(elf.exitCode, 0) << c.name << elf.errors;
    EXPECT_EQ(elf.transcript, body + c.lastLine) << c.name;
  }
}

TEST(InterchangeProgram, ElfOf138HoldsItsTermsFromIndexZero) {
  TempFolder folder;
  ASSERT_EQ(RunAliquest({}, "a138\nyq", folder.path()).exitCode, 0);
  const ProgramRun elf = RunAliquest({"--elf", "138"}, "", folder.path());
  ASSERT_EQ(elf.exitCode, 0);
  const std::vector<std::string> lines = LinesOf(elf.transcript);
  // The limit of 1000 lies well above the 177 terms, so the chain found here ends by itself and
  // its length is a real check on the program's.
  const std::vector<uint64_t> terms = small_aliquot::Chain(138, 1000);
  ASSERT_EQ(lines.size(), 177u);
  ASSERT_EQ(terms.size(), 177u);
  EXPECT_EQ(lines.back(), "176 .   59 = 59");
  for (size_t i = 0; i < lines.size(); ++i) {
    // Index and term are compared as text, the factors only by their product, so the order in
    // which a line lists its primes does not matter here.
    const std::string head = std::to_string(i) + " .   " + std::to_string(terms[i]) + " = ";
    ASSERT_EQ(lines[i].substr(0, head.size()), head);
    EXPECT_EQ(small_aliquot::MultiplyBack(lines[i].substr(head.size())), terms[i]) << lines[i];
  }
}

// Converts 31 terms with the last one either factored or left open, then lets the a command go on
// from there. In both cases the same three lines must be added.
TEST(InterchangeProgram, TheAcommandContinuesAConvertedElfOf276) {
  const std::vector<uint64_t> terms = small_aliquot::Chain(276, 31);
  ASSERT_EQ(terms.size(), 31u);
  const uint64_t last = terms[30];
  for (bool cutOpen : {false, true}) {
    TempFolder folder;
    folder.Write("276.elf", IndependentElf(276, 30, cutOpen));
    const ProgramRun convert = RunAliquest({"--from-elf", "276.elf"}, "", folder.path());
    ASSERT_EQ(convert.exitCode, 0) << convert.errors;
    EXPECT_EQ(convert.transcript, "Chain file 276 written with 31 terms.\n");
    const std::vector<std::string> converted = LinesOf(folder.Read("276"));
    ASSERT_EQ(converted.size(), 31u);
    EXPECT_EQ(converted.back(),
              "  31. " + std::to_string(last) + " = " + (cutOpen ? "" : small_aliquot::FactorText(last)));

    // Esc before the first term's factoring, go on; Esc before the next one, stop there.
    const ProgramRun a = RunAliquest({}, "a276\ny\x1by\x1bnq", folder.path());
    ASSERT_EQ(a.exitCode, 0) << a.transcript;
    const std::vector<std::string> lines = LinesOf(folder.Read("276"));
    // 31 converted lines, a blank line, the last term once more under its old index 31, and the
    // term after it under 32, whose factors are empty because the run was stopped there.
    ASSERT_EQ(lines.size(), 34u) << folder.Read("276");
    EXPECT_EQ(lines[31], "");
    const TermLine again = ReadTermLine(lines[32]);
    EXPECT_EQ(again.index, 31u);
    EXPECT_EQ(again.term, last);
    EXPECT_EQ(small_aliquot::MultiplyBack(again.factors), last) << lines[32];
    const TermLine next = ReadTermLine(lines[33]);
    EXPECT_EQ(next.index, 32u);
    EXPECT_EQ(next.term, small_aliquot::Next(last));
    EXPECT_EQ(next.factors, "");
  }
}

TEST(InterchangeProgram, PlotOf138RendersToANonBlankPicture) {
  TempFolder folder;
  ASSERT_EQ(RunAliquest({}, "a138\nyq", folder.path()).exitCode, 0);
  const ProgramRun toFile = RunAliquest({"--plot", "138", "--out", "138.svg"}, "", folder.path());
  ASSERT_EQ(toFile.exitCode, 0) << toFile.errors;
  EXPECT_EQ(toFile.transcript, "");
  const ProgramRun toOutput = RunAliquest({"--plot", "138"}, "", folder.path());
  ASSERT_EQ(toOutput.exitCode, 0);
  // Without --out the picture goes to standard output, and it must be the very bytes that --out
  // put in the file.
  EXPECT_EQ(toOutput.transcript, folder.Read("138.svg"));

  const std::string svg = (folder.path() / "138.svg").string();
  const std::string png = (folder.path() / "138.png").string();
  // The quotes keep a folder path with blanks in one piece for the shell.
  const std::string command = "rsvg-convert '" + svg + "' -o '" + png + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0)
      << "rsvg-convert (Debian's librsvg2-bin, installed by .ci/run) must render the picture";
  const PngImage image = ReadPng(folder.Read("138.png"));
  ASSERT_EQ(image.error, "");
  EXPECT_EQ(image.width, 800u);
  EXPECT_EQ(image.height, 500u);
  // A white page with a curve, a grid, texts and a legend on it in several colours.
  size_t inked = 0;
  std::set<uint32_t> colours;
  for (uint32_t pixel : image.pixels) {
    // A pixel holds red in its top byte, then green, blue and alpha in the lowest, so 0xffffffff
    // is opaque white.
    if ((pixel & 0xff) != 0xff) continue;  // transparent or half-covered: not counted
    colours.insert(pixel);
    if (pixel != 0xffffffffu) ++inked;
  }
  EXPECT_EQ(image.pixels[0], 0xffffffffu);
  // Of the 800 x 500 = 400000 pixels more than 8000 and fewer than 200000 must be inked, which
  // rules out both an empty page and one mostly filled.
  EXPECT_GT(inked, image.pixels.size() / 50);
  EXPECT_LT(inked, image.pixels.size() / 2);
  size_t vivid = 0;  // colours far from grey: the guides' colours
  for (uint32_t pixel : colours) {
    const int r = pixel >> 24, g = (pixel >> 16) & 0xff, b = (pixel >> 8) & 0xff;
    // The spread between the strongest and the weakest channel tells colour from grey: 0x808080ff
    // gives 0 and does not count, 0xff0000ff gives 255 and does. Since `colours` is a set, shades
    // are counted, not pixels.
    vivid += std::max({r, g, b}) - std::min({r, g, b}) > 96;
  }
  EXPECT_GE(vivid, 5u);
}

// The picture numbers the terms as the chain file does, from startCounting: the peak of 138's
// chain stands in the title with the index of its line in the file, and the first index
// label of the axis is not below the first term's.
TEST(InterchangeProgram, PlotNumbersTheTermsAsTheChainFileDoes) {
  const std::vector<uint64_t> terms = small_aliquot::Chain(138, 200);
  const uint64_t peak = *std::max_element(terms.begin(), terms.end());
  for (int startCounting : {1, 0, 1000}) {
    TempFolder folder;
    const std::string setting = "p7\n" + std::to_string(startCounting) + "\n\r";
    ASSERT_EQ(RunAliquest({}, setting + "a138\nyq", folder.path()).exitCode, 0);
    std::string peakIndex;
    for (const std::string& line : LinesOf(folder.Read("138"))) {
      // The file may hold blank lines, and ReadTermLine would record a failure for one.
      if (line.empty()) continue;
      const TermLine term = ReadTermLine(line);
      if (term.term == peak) peakIndex = std::to_string(term.index);
    }
    // The peak is the term at index 117 counted from 0, so it is expected at 118, 117 and 1117 for
    // the three settings. Had no line matched, peakIndex would be empty and fail here.
    ASSERT_EQ(peakIndex, std::to_string(startCounting + 117));
    const ProgramRun plot = RunAliquest({"--plot", "138"}, "", folder.path());
    ASSERT_EQ(plot.exitCode, 0) << plot.errors;
    // The comma closes the number, so index 117 cannot pass as the beginning of a longer one such
    // as 1170.
    EXPECT_NE(plot.transcript.find("peak 179931895322 (12 digits) at index " + peakIndex + ","),
              std::string::npos)
        << startCounting;
    const std::string label = "text-anchor=\"middle\">";
    const size_t at = plot.transcript.find(label);
    ASSERT_NE(at, std::string::npos);
    // stol reads the digits right after the tag and stops at the next '<'.
    const long firstLabel = std::stol(plot.transcript.substr(at + label.size()));
    EXPECT_GE(firstLabel, startCounting);
    EXPECT_LT(firstLabel, startCounting + 20);
  }
}

TEST(InterchangeProgram, BadInputsGetTheirMessagesAndStatuses) {
  const std::string good276 = IndependentElf(276, 10, false);
  std::string broken276 = good276;
  // Cuts the listing from index 6 on and ends it with 3791 in place of 3790. Since 17 * 223 is
  // 3791, the line is sound in itself and only the step from the term before it is wrong.
  broken276.replace(broken276.find("\n6 .   3790 = "), std::string::npos, "\n6 .   3791 = 17 * 223\n");
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string file;  // written as "input" (and "input.elf") before the run
    int exitCode;
    std::string errors;
  };
  // The length is passed because a plain C string would end at the first zero byte. The literal is
  // in two pieces because E is a hex digit and would be read as part of the escape before it.
  const std::string junk(
      "\x7f"
      "ELF\x02\x01\x01\0\0\0\xff\xfe\r\n\x1b[2J",
      17);
  // Each file breaks one rule: 2^5 = 32 does not divide 16; 15 = 15 multiplies back but is no
  // prime; 16 = 2^2 leaves a 4 over, which only a last line may do. The long term is 10^220,
  // between 2^512 and 2^768, so the message asks for 768 bits. It does not follow from 396 either,
  // yet its size is what must be reported.
  const Case cases[] = {
      {"--elf of an empty file",
       {"--elf", "input"},
       "",
       65,
       "aliquest: input is not a chain file: it holds no term line\n"},
      {"--elf of binary junk",
       {"--elf", "input"},
       junk,
       65,
       "aliquest: input is not a chain file: line 1 is not a term line\n"},
      {"--elf of an elf listing",
       {"--elf", "input"},
       good276,
       65,
       "aliquest: input is not a chain file: line 1 is not a term line\n"},
      {"--plot of binary junk",
       {"--plot", "input"},
       junk,
       65,
       "aliquest: input is not a chain file: line 1 is not a term line\n"},
      {"--elf of a chain file with a factor that does not divide its term",
       {"--elf", "input"},
       "   1. 12 = 2^2 * 3\r\n   2. 16 = 2^5\r\n   3. 15 = 3 * 5\r\n",
       65,
       "aliquest: input is not a chain file: line 2 lists 2^5, which does not divide its term\n"},
      {"--plot of a chain file with a composite factor",
       {"--plot", "input"},
       "   1. 12 = 2^2 * 3\r\n   2. 16 = 2^4\r\n   3. 15 = 15\r\n",
       65,
       "aliquest: input is not a chain file: line 3 lists 15, which is not a prime\n"},
      {"--plot of a chain file with known primes in the middle",
       {"--plot", "input"},
       "   1. 12 = 2^2 * 3\r\n   2. 16 = 2^2\r\n   3. 15 = 3 * 5\r\n",
       65,
       "aliquest: input is not a chain file: line 2 leaves its term unfinished\n"},
      {"--from-elf of an empty file",
       {"--from-elf", "input.elf"},
       "",
       65,
       "aliquest: input.elf cannot be taken: it holds no term line\n"},
      {"--from-elf of binary junk",
       {"--from-elf", "input.elf"},
       junk,
       65,
       "aliquest: input.elf cannot be taken: it holds no term line\n"},
      {"--from-elf of a file with a term past the limit",
       {"--from-elf", "input.elf"},
       "0 .   276 = 2^2 * 3 * 23\r\n1 .   396 = 2^2 * 3^2 * 11\r\n2 .   1" + std::string(220, '0') +
           " = \r\n",
       65,
       "aliquest: input.elf cannot be taken: the term at index 2 is 2^512 or more; the file needs --bits "
       "768\n"},
      {"--from-elf of a broken chain",
       {"--from-elf", "input.elf"},
       broken276,
       65,
       "aliquest: input.elf cannot be taken: the term at index 6 is not sigma(n) - n of the "
       "term before it\n"},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    folder.Write("input", c.file);
    folder.Write("input.elf", c.file);
    const ProgramRun run = RunAliquest(c.arguments, "", folder.path());
    EXPECT_EQ(run.exitCode, c.exitCode) << c.name;
    EXPECT_EQ(run.errors, c.errors) << c.name;
    EXPECT_EQ(run.transcript, "") << c.name;
    // A conversion would name its file after the first term, 276, so this shows that a refused one
    // leaves no chain file behind.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "276")) << c.name;
  }
}

TEST(InterchangeProgram, AnExistingChainFileIsReplacedOnlyWithForce) {
  TempFolder folder;
  folder.Write("276.elf", IndependentElf(276, 10, false));
  folder.Write("276", "   1. 276 = \r\n");
  ProgramRun run = RunAliquest({"--from-elf", "276.elf"}, "", folder.path());
  EXPECT_EQ(run.exitCode, 65);
  EXPECT_EQ(run.errors, "aliquest: chain file 276 exists already (--force replaces it)\n");
  EXPECT_EQ(folder.Read("276"), "   1. 276 = \r\n");
  run = RunAliquest({"--from-elf", "276.elf", "--force"}, "", folder.path());
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  // The listing runs over indexes 0 to 10, so 11 lines show that the old single line was replaced
  // and not added to.
  EXPECT_EQ(LinesOf(folder.Read("276")).size(), 11u);
  EXPECT_EQ(folder.Read("276").substr(0, 26), "   1. 276 = 2^2 * 3 * 23\r\n");
}

// Only a regular file is replaced: a FIFO of the chain's name would block the write until a
// reader came, a folder or a device could not hold the chain.
TEST(InterchangeProgram, ForceReplacesOnlyARegularFile) {
  TempFolder folder;
  folder.Write("276.elf", IndependentElf(276, 10, false));
  ASSERT_EQ(mkfifo((folder.path() / "276").c_str(), 0600), 0);
  ProgramRun run = RunAliquest({"--from-elf", "276.elf", "--force"}, "", folder.path());
  EXPECT_EQ(run.exitCode, 65);
  EXPECT_EQ(run.errors, "aliquest: chain file 276 is not a regular file\n");
  EXPECT_EQ(run.transcript, "");
  // The FIFO has to go first, since the folder takes the same name.
  std::filesystem::remove(folder.path() / "276");
  std::filesystem::create_directory(folder.path() / "276");
  run = RunAliquest({"--from-elf", "276.elf", "--force"}, "", folder.path());
  EXPECT_EQ(run.exitCode, 65);
  EXPECT_EQ(run.errors, "aliquest: chain file 276 is not a regular file\n");
  EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "276"));
}

// --out naming the chain file itself (by its name, another path, a hard or a symbolic link)
// would put the picture in place of the chain: refused, the chain file kept byte for byte.
TEST(InterchangeProgram, PlotNeverDrawsOverItsChainFile) {
  TempFolder folder;
  const std::string chain = "   1. 12 = 2^2 * 3\r\n   2. 16 = 2^4\r\n   3. 15 = 3 * 5\r\n";
  folder.Write("12", chain);
  // A hard link is the same file under another name and a symbolic link leads to it, so comparing
  // names or paths as text would miss both. The symbolic link's target "12" is taken from the
  // link's own folder.
  std::filesystem::create_hard_link(folder.path() / "12", folder.path() / "12.hard");
  std::filesystem::create_symlink("12", folder.path() / "12.sym");
  for (const char* out : {"12", "./12", "12.hard", "12.sym"}) {
    const ProgramRun run = RunAliquest({"--plot", "12", "--out", out}, "", folder.path());
    EXPECT_EQ(run.exitCode, 65) << out;
    EXPECT_EQ(run.errors, std::string("aliquest: ") + out + " is the chain file 12; choose another name\n")
        << out;
    EXPECT_EQ(folder.Read("12"), chain) << out;
  }
  // The same command with a fresh name succeeds, so the refusals above come from the output file
  // and not from the chain.
  const ProgramRun drawn = RunAliquest({"--plot", "12", "--out", "12.svg"}, "", folder.path());
  EXPECT_EQ(drawn.exitCode, 0) << drawn.errors;
  EXPECT_TRUE(folder.Read("12.svg").starts_with("<?xml")) << folder.Read("12.svg").substr(0, 40);
}

// A file far larger than any chain (a device such as /dev/zero, or a disk image named by
// mistake) is refused once it passes 64 MiB, instead of being read into memory whole.
TEST(InterchangeProgram, AFileLargerThanAnyChainIsRefused) {
  TempFolder folder;
  // The comma operator writes the empty file before its path is handed on, as resize_file fails on
  // a missing file. 65 << 20 is 65 MiB, one more than the limit, and the added bytes read as
  // zeros.
  std::filesystem::resize_file((folder.Write("huge", ""), folder.path() / "huge"), 65 << 20);
  const struct {
    std::vector<std::string> arguments;
    const char* errors;
  } cases[] = {
      {{"--elf", "huge"}, "aliquest: huge is not a chain file: it is larger than 64 MiB\n"},
      {{"--plot", "huge"}, "aliquest: huge is not a chain file: it is larger than 64 MiB\n"},
      {{"--from-elf", "huge"}, "aliquest: huge cannot be taken: it is larger than 64 MiB\n"},
  };
  for (const auto& c : cases) {
    const ProgramRun run = RunAliquest(c.arguments, "", folder.path());
    EXPECT_EQ(run.exitCode, 65) << c.arguments[0];
    EXPECT_EQ(run.errors, c.errors) << c.arguments[0];
  }
}

// A missing file is a run-time error, reported in the transcript with status 2. A wrong command
// line gives status 64 and a message on the error output instead.
TEST(InterchangeProgram, MissingFilesAndStraySwitches) {
  TempFolder folder;
  for (const char* option : {"--elf", "--from-elf", "--plot"}) {
    const ProgramRun run = RunAliquest({option, "missing"}, "", folder.path());
    EXPECT_EQ(run.exitCode, 2) << option;
    EXPECT_TRUE(run.transcript.starts_with("Runtime error 002 at ")) << option << run.transcript;
  }
  // In order: --out without --plot, --force without --from-elf, one file name too many, and no
  // file name at all.
  const std::vector<std::string> usageErrors[] = {
      {"--out", "x.svg", "--elf", "138"},
      {"--force", "--plot", "138"},
      {"--elf", "138", "139"},
      {"--elf"},
  };
  for (const auto& arguments : usageErrors) {
    const ProgramRun run = RunAliquest(arguments, "", folder.path());
    EXPECT_EQ(run.exitCode, 64) << arguments[0];
    EXPECT_TRUE(run.errors.starts_with("aliquest: ")) << run.errors;
  }
}

}  // namespace
