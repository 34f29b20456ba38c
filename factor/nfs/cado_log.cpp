// Reading CADO-NFS's log line by line. Its lines are "Info:Lattice Sieving: Found 5815
// relations in '...', total is now 6023/49264", "Info:Linear Algebra: Starting", "Error:Linear
// Algebra: Program run on server failed with exit code 255", and so on; the polynomial and the
// tracebacks it prints come without a level.
#include "factor/nfs/cado_log.h"

#include <cctype>

namespace {

bool StartsWith(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

// The unsigned number at the start of `text` (digits only); false when there is none.
bool ReadNumber(std::string_view text, uint64_t& value) {
  size_t i = 0;
  value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9')
    value = value * 10 + static_cast<uint64_t>(text[i++] - '0');
  return i > 0;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// The stage a task of CADO-NFS belongs to, by its title; false for tasks of no stage (the
// database, the server, the clients).
bool StageOfTask(std::string_view task, NfsStage& stage) {
  if (StartsWith(task, "Polynomial Selection")) {
    stage = NfsStage::PolynomialSelection;
  } else if (StartsWith(task, "Lattice Sieving") || StartsWith(task, "Generate Factor Base") ||
             StartsWith(task, "Generate Free Relations")) {
    stage = NfsStage::Sieving;
  } else if (StartsWith(task, "Filtering")) {
    stage = NfsStage::Filtering;
  } else if (StartsWith(task, "Linear Algebra")) {
    stage = NfsStage::LinearAlgebra;
  } else if (StartsWith(task, "Quadratic Characters") || StartsWith(task, "Square Root")) {
    stage = NfsStage::SquareRoot;
  } else {
    return false;
  }
  return true;
}

// The date after "ETA" in a message ("... (12.2% => ETA Fri Dec 25 12:15:37 2026)", "krylov:
// N=64 ; ETA (N=256): Fri Dec 25 12:15:18 2026 [0.001 s/iter]"); empty when it has none or
// says "Unknown".
std::string ExpectedEndIn(std::string_view message) {
  size_t at = message.rfind("ETA");
  if (at == std::string_view::npos) return "";
  std::string_view rest = message.substr(at + 3);
  if (StartsWith(Trimmed(rest), "(N=")) rest = rest.substr(rest.find(')') + 1);
  rest = Trimmed(rest);
  if (!rest.empty() && rest.front() == ':') rest = Trimmed(rest.substr(1));
  const size_t end = rest.find_first_of(")[");
  rest = Trimmed(rest.substr(0, end));
  if (rest.empty() || StartsWith(rest, "Unknown") || StartsWith(rest, "not available")) return "";
  return std::string(rest);
}

}  // namespace

std::string QuotedCadoText(std::string_view text) {
  if (text.size() <= QuotedTextLimit) return std::string(text);
  auto continues = [&text](size_t at) { return (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80; };
  size_t cut = QuotedTextLimit;
  while (cut > 0 && continues(cut)) --cut;
  size_t more = 0;
  for (size_t at = cut; at < text.size(); ++at) more += continues(at) ? 0 : 1;
  return std::string(text.substr(0, cut)) + "... (" + std::to_string(more) + " more characters cut)";
}

const char* NfsStageName(NfsStage stage) {
  switch (stage) {
    case NfsStage::Starting: return "starting";
    case NfsStage::PolynomialSelection: return "polynomial selection";
    case NfsStage::Sieving: return "sieving";
    case NfsStage::Filtering: return "filtering";
    case NfsStage::LinearAlgebra: return "linear algebra";
    case NfsStage::SquareRoot: return "square root";
  }
  return "";
}

void CadoLog::Take(std::string_view text) {
  for (;;) {
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) {
      partial_.append(text);
      return;
    }
    partial_.append(text.substr(0, end));
    TakeLine(partial_);
    partial_.clear();
    text.remove_prefix(end + 1);
  }
}

void CadoLog::TakeLine(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (!Trimmed(line).empty()) lastLine_ = std::string(Trimmed(line));
  const size_t levelEnd = line.find(':');
  if (levelEnd == std::string_view::npos) return;
  const std::string_view level = line.substr(0, levelEnd);
  if (level != "Info" && level != "Warning" && level != "Error" && level != "Critical" && level != "Debug")
    return;
  std::string_view rest = line.substr(levelEnd + 1);
  const size_t taskEnd = rest.find(": ");
  if (taskEnd == std::string_view::npos) return;
  const std::string_view task = rest.substr(0, taskEnd);
  const std::string_view message = rest.substr(taskEnd + 2);
  if (level == "Error" || level == "Critical") {
    TakeError(task, message);
    return;
  }
  inProgramOutput_ = false;

  NfsStage stage = stage_;
  if (!StageOfTask(task, stage)) return;
  if (stage != stage_) {
    stage_ = stage;
    expectedEnd_.clear();
  }
  if (stage == NfsStage::Sieving) {
    uint64_t value = 0;
    if (StartsWith(message, "We want ") && ReadNumber(message.substr(8), value)) needed_ = value;
    const size_t total = message.find("total is now ");
    if (total != std::string_view::npos) {
      std::string_view counts = message.substr(total + 13);
      uint64_t found = 0;
      if (ReadNumber(counts, found)) {
        found_ = found;
        const size_t slash = counts.find('/');
        if (slash != std::string_view::npos && ReadNumber(counts.substr(slash + 1), value)) needed_ = value;
      }
    }
    if (StartsWith(message, "Reached target of ")) {
      sievingDone_ = true;
      const size_t have = message.find("now have ");
      if (have != std::string_view::npos && ReadNumber(message.substr(have + 9), value)) found_ = value;
    }
  }
  if (message.find("ETA") != std::string_view::npos) expectedEnd_ = ExpectedEndIn(message);
}

void CadoLog::TakeError(std::string_view task, std::string_view message) {
  const std::string head = std::string(task) + ": ";
  if (StartsWith(message, "Stderr output")) {
    inProgramOutput_ = true;
    return;
  }
  if (inProgramOutput_) {
    // The failed program's own lines, each behind a tab. The linear algebra's known failure
    // names itself; otherwise the first line says most.
    const std::string_view own = Trimmed(message);
    if (own.empty()) return;
    if (programError_.empty() ||
        own.find("Could not find the required set of solutions") != std::string_view::npos)
      programError_ = head + std::string(own);
    return;
  }
  if (firstError_.empty()) firstError_ = head + std::string(Trimmed(message));
}

std::string CadoLog::FailureReason() const {
  if (!programError_.empty()) return QuotedCadoText(programError_);
  if (!firstError_.empty()) return QuotedCadoText(firstError_);
  return QuotedCadoText(lastLine_);
}
