#pragma once

#include <QIcon>

namespace corvalen {

// The program's icon: 32 x 32 in two colours and in sixteen, 16 x 16 in sixteen.
QIcon appIcon();

}  // namespace corvalen
