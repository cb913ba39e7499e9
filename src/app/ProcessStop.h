#pragma once
// The program's stop (SIGTERM from the service manager, or SIGINT) as the
// processes see it. A long process does not run to its end once the stop is
// asked for: it leaves at its next safe point, a point where a crash could
// cut it off as well and the next run takes up what is left (between the
// messages of a message queue, between the records of an import, between
// the files of an import's folder), says so, and the queue runner sets its
// row back to wait, so that the next start runs it again at once.
//
// A stop therefore costs nothing but time: what was done is kept, and what
// is left is done once by the next run.

#include <exception>

namespace processstop {

// True once the program was told to stop.
bool requested();

// A process that left its work at a safe point on the stop says so before
// it returns; the runner then sets its row back to wait instead of storing
// a run or a retry. Cleared by the runner before each run.
void noteStoppedEarly();
bool stoppedEarly();
void clearStoppedEarly();

// Thrown at a safe point deep inside a process's work (a record walk) and
// caught by the process's own run, which cleans up as after a crash at that
// point and returns; carries no failure. The queue runner treats one that
// reaches it as a process stopped early.
class Stopped : public std::exception {
public:
  const char *what() const noexcept override { return "The program is stopping"; }
};

// Throws Stopped when the stop was asked for.
void throwIfRequested();

} // namespace processstop
