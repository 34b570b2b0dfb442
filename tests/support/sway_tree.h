#pragma once

#include <QRect>
#include <QString>

#include <vector>

namespace corvalen::testing {

// One window as the sway of run-in-sway.sh sees it.
struct SwayView {
    QString output;  // the output it is on, e.g. "HEADLESS-2"
    QRect rect;      // where, in sway's layout
    bool fullScreen = false;
    qint64 id = 0;   // sway's container id
};

// The views of process `pid` in sway's tree (swaymsg as nobody, through
// SWAYSOCK), in the tree's order; empty when swaymsg fails.
std::vector<SwayView> swayViews(qint64 pid);

}  // namespace corvalen::testing
