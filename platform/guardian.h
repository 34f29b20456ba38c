#pragma once
// The guardian of a separate program: a process of its own between us and the program, which
// ends every process the program leaves behind when the program ends, when we ask, or when we
// die (even by SIGKILL), so that nothing of it outlives us.
#include <sys/types.h>

// What the guardian needs, all of it prepared before the fork: after a fork in a process with
// threads only async-signal-safe calls are allowed, so the guardian allocates nothing.
struct GuardianPlan {
  const char* path;    // the program
  char* const* argv;   // its arguments, argv[0] first, null-terminated
  char* const* envp;   // its environment, null-terminated
  const char* folder;  // its working folder; nullptr: ours
  int output;          // write end for its standard output
  int errors;          // write end for its standard error
  int control;         // read end: end of file (our last copy closed, or our death) ends the job
  int startReport;     // write end, close-on-exec: the errno of a failed exec is written here
  const int* keep;     // further descriptors the guardian holds until it ends (a lock)
  int keepCount;
  int graceMilliseconds;  // between SIGTERM and SIGKILL when the job is ended
};

// The guardian's life, in the child of a fork: becomes a child subreaper in a process group of
// its own (so orphans of the job become its children and signals of the terminal's group miss
// it), starts the program in a new process group of its own with /dev/null as standard input
// and a parent-death signal, then waits. When the program ends or `control` reaches its end it
// sends SIGTERM to the program's group and to every process descended from it, SIGKILL to
// what is left after the grace, reaps them all and exits: with the program's exit status, 128 +
// its signal, or 0 when asked to end it. Only async-signal-safe calls. Never returns.
[[noreturn]] void RunGuardian(const GuardianPlan& plan);

// Sends `signal` to every living process that descends from `ancestor` (children, theirs, ...),
// read from /proc; returns how many there were (zombies are not counted). Allocates nothing.
int SignalDescendants(pid_t ancestor, int signal);
