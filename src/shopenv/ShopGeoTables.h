#pragma once
// The Countries and Provinces tables of a shop database on a server: on
// SQL Server and MySQL the address look-ups read them from the shop
// database, so a new shop there gets the installation's rows (those of the
// static data) in them.

#include "database/Ado.h"

namespace shopgeo {

// Fills each of the shop's Countries and Provinces tables that is empty
// with the static data's rows, in one transaction; a table that holds rows
// (the shop's own list) is left as it is. Gives the number of rows added.
// Raises ado::Error.
int FillEmptyGeoTables(ado::Connection &shop);

} // namespace shopgeo
