/*
 * Asks sway for its layout tree as JSON through swaymsg, run as nobody with the test's SWAYSOCK.
 * Then it walks the tree depth-first through tiled and floating children, collecting every node
 * whose pid matches, each labelled with the nearest output above it.
 */
#include "sway_tree.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>

namespace corvalen::testing {

namespace {

// Missing fields read as 0.
QRect rectOf(const QJsonObject& node)
{
    const QJsonObject r = node.value("rect").toObject();
    return {r.value("x").toInt(), r.value("y").toInt(), r.value("width").toInt(),
            r.value("height").toInt()};
}

// output is taken by value, so a name found in one subtree never reaches its siblings.
void collect(const QJsonObject& node, QString output, qint64 pid, std::vector<SwayView>& views)
{
    if (node.value("type").toString() == QLatin1String("output"))
        output = node.value("name").toString();
    // The default -1 keeps nodes without a pid from matching any real process id.
    if (node.value("pid").toInteger(-1) == pid)
        views.push_back({output, rectOf(node), node.value("fullscreen_mode").toInt() == 1,
                         node.value("id").toInteger()});
    for (const char* children : {"nodes", "floating_nodes"})
        for (const QJsonValue& child : node.value(children).toArray())
            collect(child.toObject(), output, pid, views);
}

}  // namespace

std::vector<SwayView> swayViews(qint64 pid)
{
    // sway refuses root, so it runs as nobody, and so does swaymsg.
    QProcess swaymsg;
    const QString socket = QProcessEnvironment::systemEnvironment().value("SWAYSOCK");
    swaymsg.start("runuser", {"-u", "nobody", "--", "env", "SWAYSOCK=" + socket, "swaymsg", "-t",
                              "get_tree", "-r"});
    // Waits at most 30 seconds; a hang or a non-zero exit gives an empty list.
    if (!swaymsg.waitForFinished(30000) || swaymsg.exitCode() != 0)
        return {};
    std::vector<SwayView> views;
    collect(QJsonDocument::fromJson(swaymsg.readAllStandardOutput()).object(), {}, pid, views);
    return views;
}

}  // namespace corvalen::testing
