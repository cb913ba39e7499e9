#pragma once
// The shop connections opened anew after a database fault, for the queue
// runner's recovery (app/ShopHealth.h).

#include <QString>

namespace mdrapp {

class frmMainDatabase;

// The database of the opener's last opening, by its path or server, with
// the opening's own connection texts (opener.connectionText), checked with a
// read of the process queue; then the session is taken up again. Nothing is
// shown. False, with the database's words in *why, while it does not answer;
// the connections are left closed then.
bool ReopenShopConnections(const frmMainDatabase &opener, QString *why);

} // namespace mdrapp
