// The a command in-process: the console lines, the chain file byte for byte, continuation,
// and every way the command ends.
#include <string>

#include "chain/chain.h"
#include "chain/chain_commands.h"
#include "console/parameters.h"
#include "factor/factorise.h"
#include "tests/records/record_fixture.h"
#include "tests/support/scripted_console.h"

namespace {

using ChainCommandTest = RecordFixture;

const char chain12[] =
    "   1. 12 = 2^2 * 3\n"
    "   2. 16 = 2^4\n"
    "   3. 15 = 3 * 5\n"
    "   4. 9 = 3^2\n"
    "   5. 4 = 2^2\n"
    "   6. 3 = 3\n";

// With CR LF line ends, as the chain file holds them.
std::string Crlf(std::string_view text) {
  std::string out;
  for (const char ch : text) {
    if (ch == '\n') out += '\r';
    out += ch;
  }
  return out;
}

std::string Ring220Lines(int firstIndex) {
  std::string lines;
  for (int i = 0; i < 99; ++i) {
    const int index = firstIndex + i;
    std::string head = std::to_string(index);
    head.insert(0, head.size() < 4 ? 4 - head.size() : 0, ' ');
    lines += head + (i % 2 == 0 ? ". 220 = 2^2 * 5 * 11\n" : ". 284 = 2^2 * 71\n");
  }
  return lines;
}

TEST_F(ChainCommandTest, ChainsOnTheConsole) {
  const struct {
    const char* typed;
    int32_t startCounting;
    std::string shown;  // after "Enter the start number: <typed>\n"
  } cases[] = {
      {"12", 1, "Write to file? N\n" + std::string(chain12) + "\n"},
      {"0012", 1, "Write to file? N\n" + std::string(chain12) + "\n"},
      {"6", 1, "Write to file? N\n   1. 6 = 2 * 3\n\n"},
      {"2", 1, "Write to file? N\n   1. 2 = 2\n\n"},
      {"28", 0, "Write to file? N\n   0. 28 = 2^2 * 7\n\n"},
      {"9", 0, "Write to file? N\n   0. 9 = 3^2\n   1. 4 = 2^2\n   2. 3 = 3\n\n"},
      {"3", -1, "Write to file? N\n65535. 3 = 3\n\n"},
      {"220", 1,
       "Write to file? N\n" + Ring220Lines(1) + "\nTarget is part of a ring, smallest number = 220\n"},
      {"000", 1, ""},
      {"1", 1, ""},
      {"", 1, ""},
  };
  for (const auto& c : cases) {
    parameters.startCounting = c.startCounting;
    Type(std::string(c.typed) + "\nn");
    ComputeChainCommand();
    EXPECT_EQ(ScriptedTranscript(), "Enter the start number: " + std::string(c.typed) + "\n" + c.shown)
        << c.typed;
  }
}

TEST_F(ChainCommandTest, OtherKeysAreRefusedWhileTypingTheStartNumber) {
  Type("1a 2\bx\nn");
  ComputeChainCommand();
  const std::string transcript = ScriptedTranscript();
  // Each refused key sounds the bell and is not echoed.
  EXPECT_EQ(transcript.rfind("Enter the start number: 1\a\a2\a\a\nWrite to file? N\n", 0), 0u) << transcript;
  EXPECT_NE(transcript.find("   6. 3 = 3\n"), std::string::npos);
}

TEST_F(ChainCommandTest, ChainFileByteForByte) {
  Type("12\ny");
  ComputeChainCommand();
  EXPECT_EQ(ReadBytes("12"), Crlf(std::string(chain12) + "\n"));
  // The ring message stays out of the file.
  Type("220\ny");
  ComputeChainCommand();
  EXPECT_EQ(ReadBytes("220"), Crlf(Ring220Lines(1) + "\n"));
}

TEST_F(ChainCommandTest, NineDigitNumbersShareTheFileOfTheirFirstEightDigits) {
  Type("100000007\ny\x1bn");
  ComputeChainCommand();
  ASSERT_EQ(ReadBytes("10000000"), "   1. 100000007 = \r\n");
  // The neighbour's chain is not the file's: it is followed on the screen only, and the file
  // stays as it is.
  Type("100000009\ny");
  ComputeChainCommand();
  EXPECT_EQ(ScriptedTranscript().substr(0, 132),
            "Enter the start number: 100000009\nWrite to file? Y\n"
            "Chain file 10000000 holds the chain of 100000007; not written.\n   1. 100000009 = ");
  EXPECT_EQ(ReadBytes("10000000"), "   1. 100000007 = \r\n");
  // The file's own number continues it; a finished chain is not continued.
  Type("100000007\ny");
  ComputeChainCommand();
  EXPECT_EQ(ReadBytes("10000000"), "   1. 100000007 = \r\n\r\n   1. 100000007 = 100000007\r\n\r\n");
  Type("100000007\ny");
  ComputeChainCommand();
  EXPECT_NE(ScriptedTranscript().find("Chain file 10000000 holds no chain to continue.\n"),
            std::string::npos);
}

TEST_F(ChainCommandTest, ContinuesAStoppedChainFromItsLastLine) {
  const std::string stopped = Crlf("   1. 12 = 2^2 * 3\n   2. 16 = 2^4\n   3. 15 = 3 * 5\n   4. 9 = \n");
  const struct {
    int32_t startCounting;
    const char* appended;
  } cases[] = {
      {1, "\n   4. 9 = 3^2\n   5. 4 = 2^2\n   6. 3 = 3\n\n"},
      // The index on the file's last line is already that term's: startCounting does not
      // shift it.
      {0, "\n   4. 9 = 3^2\n   5. 4 = 2^2\n   6. 3 = 3\n\n"},
  };
  for (const auto& c : cases) {
    parameters.startCounting = c.startCounting;
    WriteBytes("12", stopped);
    Type("12\ny");
    ComputeChainCommand();
    EXPECT_EQ(ReadBytes("12"), stopped + Crlf(c.appended)) << c.startCounting;
  }
}

TEST_F(ChainCommandTest, FileWithoutATermHeadIsNotContinued) {
  const std::string files[] = {"", "\r\n", Crlf(std::string(chain12) + "\n"), "garbage\r\n", "   7. \r\n",
                               "   x. 12 = \r\n",
                               // No chain term is below 2: 1 is never a term, 0 never factors.
                               "   4. 1 = \r\n", "   4. 000 = \r\n"};
  for (const std::string& bytes : files) {
    WriteBytes("12", bytes);
    Type("12\ny");
    ComputeChainCommand();
    EXPECT_EQ(ScriptedTranscript(),
              "Enter the start number: 12\nWrite to file? Y\n"
              "Chain file 12 holds no chain to continue.\n")
        << bytes;
    EXPECT_EQ(ReadBytes("12"), bytes);
  }
}

TEST_F(ChainCommandTest, EscBetweenTerms) {
  // Yes: the head is shown twice on the console, once in the file.
  Type("12\ny\x1by");
  ComputeChainCommand();
  EXPECT_EQ(ScriptedTranscript(), "Enter the start number: 12\nWrite to file? Y\n   1. 12 = \nContinue? Y\n" +
                                      std::string(chain12) + "\n");
  EXPECT_EQ(ReadBytes("12"), Crlf(std::string(chain12) + "\n"));
  std::remove("12");
  // No: the file ends with the unfinished term line.
  Type("12\nn\x1bn");
  ComputeChainCommand();
  EXPECT_EQ(ScriptedTranscript(), "Enter the start number: 12\nWrite to file? N\n   1. 12 = \nContinue? N\n");
  Type("12\ny\x1bn");
  ComputeChainCommand();
  EXPECT_EQ(ReadBytes("12"), "   1. 12 = \r\n");
}

bool EscDuringSearch() { return true; }

TEST_F(ChainCommandTest, EscDuringTheFactorSearch) {
  // 8 * 7927 * 7933 needs the search at once; 2 = 2 is factored without it.
  Type("503079128\ny");
  ComputeChainCommand(EscDuringSearch);
  EXPECT_EQ(ScriptedTranscript(),
            "Enter the start number: 503079128\nWrite to file? Y\n"
            "   1. 503079128 = Terminated by user.\n");
  EXPECT_EQ(ReadBytes("50307912"), "   1. 503079128 = \r\n");
}

TEST_F(ChainCommandTest, FactorSearchGivesUp) {
  // Two 16-digit primes: one attempt of the search cannot split their product, and nothing
  // past rho may try.
  parameters.shiftBound = parameters.initialShift;
  const std::string n = "1000000000000128000000000003367";
  Type(n + "\ny");
  ComputeChainCommand([] { return false; }, 0);
  EXPECT_EQ(ScriptedTranscript(),
            "Enter the start number: " + n + "\nWrite to file? Y\n   1. " + n + " = Unable to factor.\n");
  EXPECT_EQ(ReadBytes("10000000"), "   1. " + n + " = \r\n");
}

TEST_F(ChainCommandTest, NumbersThatDoNotFit) {
  // 2^512 typed: refused before any question.
  const std::string tooLarge =
      "1340780792994259709957402499820584612747936582059239337772356144372176403007354697680187"
      "4298166903427690031858186486050853753882811946569946433649006084096";
  Type(tooLarge + "\n");
  ComputeChainCommand();
  EXPECT_EQ(ScriptedTranscript(), "Enter the start number: " + tooLarge + "\nNumber too large.\n");
  // 3 * 2^510 fits, its next term does not: the term line is complete, then the message.
  const std::string n =
      "1005585594745694782468051874865438459560952436544429503329267108279132302255516023260140"
      "5723625177570767523893639864538140315412108959927459825236754563072";
  Type(n + "\ny");
  ComputeChainCommand();
  EXPECT_EQ(ScriptedTranscript(), "Enter the start number: " + n + "\nWrite to file? Y\n   1. " + n +
                                      " = 2^510 * 3\nNext term is too large.\n");
  // The run ends there, not the chain: no empty line marks the file finished, so a run that
  // takes larger terms continues it.
  EXPECT_EQ(ReadBytes(n.substr(0, 8)), "   1. " + n + " = 2^510 * 3\r\n");
}

}  // namespace
