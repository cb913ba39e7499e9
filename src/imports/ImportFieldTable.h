#pragma once
// The text of the field catalogue of every import kind (see the .cpp file
// for its form). Read only by the catalogue loader.
#include <QString>

namespace importfields {
QString Table();
}
