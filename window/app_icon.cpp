/*
 * Gathers three bundled XPM images into one icon, from which Qt picks by size.
 */
#include "app_icon.h"

namespace corvalen {

QIcon appIcon()
{
    QIcon icon;
    icon.addFile(":/icons/corvalen-32-mono.xpm", QSize(32, 32));
    icon.addFile(":/icons/corvalen-32.xpm", QSize(32, 32));
    icon.addFile(":/icons/corvalen-16.xpm", QSize(16, 16));
    return icon;
}

}  // namespace corvalen
