#pragma once

#include <QIcon>
#include <QPixmap>

namespace normrate {

// The program's icon, a pressure gauge, drawn rather than shipped as a file.
QPixmap programPixmap(int size);
QIcon programIcon();

}  // namespace normrate
