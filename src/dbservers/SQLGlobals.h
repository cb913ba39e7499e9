#pragma once
// The SQL Server or MySQL database to open, handed from the open-SQL-database
// dialog and the recent list to the opener; emptied when it is closed.

#include "database/ShopGlobals.h"
