#pragma once
// Which copy of the program has claimed each source item of the scheduled
// imports, and how far its collection has got: table ImportSourceClaims of
// the shop database, the one place that says so for every copy. A source
// item is a file of a local folder or of an FTP folder (by its name, size
// and time of change), a message of a POP3 mailbox (by the server's unique
// id, or by the digest of its bytes and its place among messages of the same
// bytes where the server gives none).
//
// A claim is written before the copy does anything outside the shop with the
// item, and each later step is written, in one transaction with what the
// shop keeps of the item, before the next outside effect:
//   Claimed  the item is being brought into the copy's work folder; its
//            source is untouched.
//   Kept     its bytes are whole in the shop (ImportWorkFiles.h): whichever
//            copy finds the source again removes it (while it is still the
//            claimed version) or, for a message, deletes it on the server,
//            and never collects it again.
// A claim goes once its source is gone (a message: once a check no longer
// finds it in the mailbox). A copy that ended leaves its claims to the
// others: a claim still at Claimed is taken over by the first copy that
// collects the item, at Kept it is finished by whoever finds the source.
//
// A copy is known by an id of its own, made once and stored in its work
// folder beside its list of sources, with its computer name beside it for
// the log; a running copy is known by its session. A second running copy
// with the same id (a machine cloned with its folders) is told apart by its
// session, and the run says so in the log.
//
// Every function raises the database's errors (the table is made when a
// shop lacks it, see importprogress::EnsureTables).

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace importclaims {

enum Step : int { Claimed = 1, Kept = 2 };

struct Claim {
  int importKey = 0;
  QString source; // the item's key (kind and digest of its identity)
  QString place;  // the folder or mailbox, as the claiming copy named it
  QString name;   // the item, for the log
  QString copy;
  QString workstation;
  qint32 sessionID = 0;
  int step = 0;
  // From step Kept on: the SHA-256 (hex) of the bytes kept, which tells the
  // claimed version from a later one of the same name, size and time.
  // Empty for a claim of an earlier version.
  QString digest;
};

// This copy's id, made the first time and kept in `workFolder`.
QString CopyId(const QString &workFolder);
// Forgets the id read (tests that change the work folder).
void ForgetCopyIdForTests();

// The key of an item from what identifies it: its kind ("folder", "ftp",
// "pop3") and the texts that tell it apart from every other item.
QString SourceKey(const QString &kind, const QStringList &identity);

std::optional<Claim> Find(int importKey, const QString &source);
// The claims of an import at one place (a mailbox).
QList<Claim> ClaimsAt(int importKey, const QString &place);

// Whose the claim is, as this copy sees it.
enum class Holder {
  Mine,    // this copy, in this or an earlier session of it
  Ended,   // a copy whose session has ended
  Running, // another copy that is running
  Twin     // a running copy with this copy's id (logged by the caller)
};
Holder HolderOf(const Claim &claim, const QString &copyId);
// Whether `session` is a session of another copy that is still running (not
// this copy's session, not none).
bool OtherSessionAlive(qint32 session);

// Claims the item for this copy at step Claimed: a new claim, or the claim
// `was` (of this copy or of a copy that ended) taken over as it was read.
// False when another copy was quicker.
bool Take(int importKey, const QString &source, const QString &place, const QString &name,
          const QString &copyId, const std::optional<Claim> &was = std::nullopt);
// Moves this copy's claim on to `step`, inside the caller's transaction,
// with the digest of the bytes kept at step Kept. Raises when the claim is
// no longer this session's: another copy took it over (this one was taken
// for ended) and the caller's work is undone.
void Advance(int importKey, const QString &source, const QString &copyId, int step,
             const QString &digest = QString());
// The item's source is gone: its claim goes.
void Release(int importKey, const QString &source);
// Release for a collection that gave up on the item: a claim the shop does
// not let go stays at Claimed, for the next copy that finds the item to take
// over.
void ReleaseQuietly(int importKey, const QString &source);
// Runs `work` in one transaction on the shop connection.
void InOneTransaction(const std::function<void()> &work);

// The table's definition in the schema file format (the block the shop
// template holds too).
QString TableDefinition();

} // namespace importclaims
