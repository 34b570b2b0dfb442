// The main window on Qt's offscreen platform: menus, shortcuts, ticks, the
// About box, exit, and the pixels of a shown frame.
#include "app_icon.h"
#include "form1.h"
#include "random_source.h"
#include "scripted_random_source.h"
#include "sky_view.h"
#include "wrapping_menu_bar.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace corvalen;

Q_DECLARE_METATYPE(WeatherKind)
Q_DECLARE_METATYPE(TimeOfDay)

namespace {

constexpr QRgb kDaySky = qRgb(0, 255, 255);
constexpr QRgb kSun = qRgb(255, 255, 0);
constexpr QRgb kNightSky = qRgb(0, 0, 0);
constexpr QRgb kMoon = qRgb(255, 255, 128);
constexpr QRgb kEveningSky = qRgb(255, 128, 0);
constexpr QRgb kSettingSun = qRgb(255, 192, 0);

QAction* command(const Form1& window, const char* name)
{
    auto* action = window.findChild<QAction*>(name);
    if (!action)
        qFatal("no action %s", name);
    return action;
}

ColorRef backColorOf(const FrameRecording& frame)
{
    for (const DrawCall& call : frame.calls())
        if (call.op == DrawCall::Op::BackColor)
            return call.color;
    return 0xFFFFFFFF;
}

// A source that counts its draws: the random choice draws two values.
struct CountingSource final : RandomSource {
    DefaultRandomSource inner{5};
    int draws = 0;
    float next() override
    {
        ++draws;
        return inner.next();
    }
    void seedFromClock() override {}
};

// Whether a plain QMenuBar this wide would hide one of these entries behind
// its overflow button.
bool plainBarOverflows(const QList<QAction*>& entries, int width)
{
    QWidget holder;
    QMenuBar bar(&holder);
    bar.setNativeMenuBar(false);
    bar.addActions(entries);
    bar.setGeometry(0, 0, width, 30);
    bar.actionGeometry(entries.first());  // lays the entries out
    auto* more = bar.findChild<QToolButton*>("qt_menubar_ext_button");
    return more && !more->isHidden();
}

// What the menu bar has open: the drop-down's name, else the highlighted
// entry's, else nothing.
QString openInBar(const Form1& window)
{
    if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
        return popup->objectName();
    for (QMenuBar* row : window.menus()->rows())
        if (row->activeAction())
            return row->activeAction()->objectName();
    return {};
}

QMenuBar* rowOf(const Form1& window, QAction* entry)
{
    for (QMenuBar* row : window.menus()->rows())
        if (row->actions().contains(entry))
            return row;
    return nullptr;
}

void showActive(Form1& window, int width)
{
    window.show();
    if (width > 0)
        window.resize(width, window.height());
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

}  // namespace

class Form1Test : public QObject {
    Q_OBJECT

private slots:
    void menuTree_data();
    void menuTree();
    void menuBarWrapsInsteadOfHiding_data();
    void menuBarWrapsInsteadOfHiding();
    void clickOpensEachEntryNextToIt_data();
    void clickOpensEachEntryNextToIt();
    void keyboardReachesEveryEntry_data();
    void keyboardReachesEveryEntry();
    void openDropDownTakesTheKeys();
    void shortcutMatchesClick_data();
    void shortcutMatchesClick();
    void randomCommandPicksWithoutReseeding();
    void aTimeChosenByHandTakesOver_data();
    void aTimeChosenByHandTakesOver();
    void theSunAndTheShuffleWakeAStillSkyWithoutTakingOver();
    void commandShowsAtTheNextTick();
    void cloudyRunsTheTimerAtTwentyFive();
    void aboutBoxIsModalAndLeavesTheSceneAlone();
    void exitEndsTheEventLoopWithZero();
    void framePixels_data();
    void framePixels();
    void clientAreaStartsAtItsDesignedSize();
    void hiddenWindowMakesNoFrames();
    void iconHasItsThreeImages();
    void frameIsDrawnAtDevicePixels();

private:
    DefaultRandomSource random_{1};
};

// clang-format off
void Form1Test::menuTree_data()
{
    QTest::addColumn<QString>("bar");
    QTest::addColumn<QString>("barCaption");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shortcut");

    QTest::newRow("Exit") << "mnuFile" << "File" << 0 << "mnuExit" << "Exit" << "Ctrl+X";
    QTest::newRow("About") << "mnuFile" << "File" << 1 << "mnuAW" << "About Corvalen" << "F1";
    QTest::newRow("Rain") << "mnuCW" << "Choose Weather" << 0 << "mnuRain" << "Rain" << "Ctrl+R";
    QTest::newRow("Snow") << "mnuCW" << "Choose Weather" << 1 << "mnuSnow" << "Snow" << "Ctrl+S";
    QTest::newRow("Clear") << "mnuCW" << "Choose Weather" << 2 << "mnuSun" << "Clear" << "Ctrl+L";
    QTest::newRow("Armageddon") << "mnuCW" << "Choose Weather" << 3 << "mnuArma"
                                << "Armageddon! AAAGHH!!" << "Ctrl+A";
    QTest::newRow("Cloudy") << "mnuCW" << "Choose Weather" << 4 << "mnuCloud" << "Cloudy"
                            << "Ctrl+C";
    QTest::newRow("Day") << "mnuCT" << "Choose Time" << 0 << "mnuDay" << "Day" << "Ctrl+D";
    QTest::newRow("Night") << "mnuCT" << "Choose Time" << 1 << "mnuNight" << "Night" << "Ctrl+N";
    QTest::newRow("Evening") << "mnuCT" << "Choose Time" << 2 << "mnuEven" << "Evening"
                             << "Ctrl+E";
    QTest::newRow("Random") << "" << "" << 3 << "mnuCR" << "Choose Random Weather/Time" << "";
}
// clang-format on

void Form1Test::menuTree()
{
    QFETCH(QString, bar);
    QFETCH(QString, barCaption);
    QFETCH(int, position);
    QFETCH(QString, item);
    QFETCH(QString, caption);
    QFETCH(QString, shortcut);

    Form1 window(random_);
    const QList<QAction*> barActions = window.menus()->entries();
    QCOMPARE(barActions.size(), 4);
    const QStringList barOrder = {"File", "Choose Weather", "Choose Time",
                                  "Choose Random Weather/Time"};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(barActions[i]->text(), barOrder[i]);

    QAction* action = nullptr;
    if (bar.isEmpty()) {
        // The random choice sits on the bar itself and opens no drop-down.
        action = barActions[position];
        QVERIFY(!action->menu());
    } else {
        auto* menu = window.findChild<QMenu*>(bar);
        QVERIFY(menu);
        QCOMPARE(menu->title(), barCaption);
        const QList<QAction*> items = menu->actions();
        QCOMPARE(items.size(), bar == "mnuFile" ? 2 : bar == "mnuCW" ? 5 : 3);
        action = items[position];
    }
    QCOMPARE(action->objectName(), item);
    QCOMPARE(action->text(), caption);
    QCOMPARE(action->shortcut().toString(), shortcut);
    QVERIFY(!action->isCheckable());
    QVERIFY(action->isEnabled());
    QVERIFY(action->isVisible());
}

// clang-format off
void Form1Test::menuBarWrapsInsteadOfHiding_data()
{
    QTest::addColumn<int>("width");  // 0: as the window starts
    QTest::newRow("start") << 0;
    for (int width : {120, 209, 300, 439, 440, 1000})
        QTest::addRow("width %d", width) << width;
}
// clang-format on

void Form1Test::menuBarWrapsInsteadOfHiding()
{
    QFETCH(int, width);
    Form1 window(random_);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    WrappingMenuBar* bar = window.menus();
    if (width == 0) {
        QCOMPARE(window.view()->size(), QSize(209, 200));
        QCOMPARE(window.height(), bar->height() + 200);
    } else {
        window.resize(width, window.height());
        // Never narrower than the widest entry, which would be cut.
        const int widest = bar->minimumSizeHint().width();
        QVERIFY2(widest > 120 && widest <= 209, qPrintable(QString::number(widest)));
        QTRY_COMPARE(window.width(), std::max(width, widest));
    }
    // As tall as its rows need at this width; the client area gets the rest.
    QTRY_COMPARE(bar->geometry(), QRect(0, 0, window.width(), bar->heightForWidth(window.width())));
    QTRY_COMPARE(window.view()->geometry(),
                 QRect(0, bar->height(), window.width(), window.height() - bar->height()));

    for (auto* more : window.findChildren<QToolButton*>("qt_menubar_ext_button"))
        QVERIFY(!more->isVisible());

    const QList<QAction*> entries = bar->entries();
    QList<QRect> rects;
    for (QAction* entry : entries) {
        const QRect rect = bar->entryGeometry(entry).translated(bar->pos());
        QVERIFY2(!rect.isEmpty() && window.rect().contains(rect),
                 qPrintable(entry->text() + " is not shown whole"));
        QVERIFY2(bar->geometry().contains(rect),
                 qPrintable(entry->text() + " lies outside the bar, over the client area"));
        QVERIFY(rowOf(window, entry)->isVisible());
        for (const QRect& other : rects)
            QVERIFY2(!rect.intersects(other), qPrintable(entry->text() + " overlaps"));
        rects.append(rect);
    }
    // In order: left to right along a row, then on to the next row below.
    for (qsizetype i = 1; i < rects.size(); ++i) {
        const bool sameRow = rects[i].top() == rects[i - 1].top();
        QVERIFY2(sameRow ? rects[i].left() > rects[i - 1].right()
                         : rects[i].top() > rects[i - 1].bottom(),
                 qPrintable(entries[i]->text() + " is out of order"));
    }
    // A row ends only where a plain menu bar could not take the next entry.
    const QList<QMenuBar*> rows = bar->rows();
    QCOMPARE(rows.size(), bar->rowCountFor(window.width()));
    for (qsizetype r = 0; r + 1 < rows.size(); ++r) {
        QList<QAction*> longer = rows[r]->actions();
        longer.append(rows[r + 1]->actions().first());
        QVERIFY2(plainBarOverflows(longer, bar->width()),
                 qPrintable(QString("row %1 could hold one more entry").arg(r)));
    }
    if (width >= 1000)
        QCOMPARE(rows.size(), 1);
}

// clang-format off
void Form1Test::clickOpensEachEntryNextToIt_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("menu");  // empty: the bar command
    QTest::newRow("File") << 0 << "mnuFile";
    QTest::newRow("Choose Weather") << 1 << "mnuCW";
    QTest::newRow("Choose Time") << 2 << "mnuCT";
    QTest::newRow("Choose Random Weather/Time") << 3 << "";
}
// clang-format on

void Form1Test::clickOpensEachEntryNextToIt()
{
    QFETCH(int, entry);
    QFETCH(QString, menu);
    CountingSource source;
    Form1 window(source);
    showActive(window, 0);
    QCOMPARE(window.view()->size(), QSize(209, 200));  // at the starting size

    QAction* action = window.menus()->entries().at(entry);
    QMenuBar* row = rowOf(window, action);
    const QRect rect = row->actionGeometry(action);
    const int drawsBefore = source.draws;
    QTest::mouseClick(row, Qt::LeftButton, {}, rect.center());
    if (menu.isEmpty()) {
        QCOMPARE(source.draws, drawsBefore + 2);  // a random pick
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
        return;
    }
    QTRY_VERIFY(QApplication::activePopupWidget());
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QCOMPARE(popup->objectName(), menu);
    // Right under its entry, on whichever row that is.
    QCOMPARE(popup->pos(), row->mapToGlobal(rect.bottomLeft() + QPoint(0, 1)));
    QCOMPARE(source.draws, drawsBefore);
    popup->hide();
}

// clang-format off
void Form1Test::keyboardReachesEveryEntry_data()
{
    QTest::addColumn<int>("width");  // 0: as the window starts
    QTest::addColumn<bool>("rightToLeft");
    QTest::newRow("rows at the start") << 0 << false;
    QTest::newRow("one row") << 1000 << false;
    QTest::newRow("rows at the start, right to left") << 0 << true;
    QTest::newRow("one row, right to left") << 1000 << true;
}
// clang-format on

void Form1Test::keyboardReachesEveryEntry()
{
    QFETCH(int, width);
    QFETCH(bool, rightToLeft);
    // In a right-to-left language the bar reads from the right: Left goes on.
    const Qt::LayoutDirection direction = QApplication::layoutDirection();
    QApplication::setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    const auto restore = qScopeGuard([direction] { QApplication::setLayoutDirection(direction); });
    const Qt::Key next = rightToLeft ? Qt::Key_Left : Qt::Key_Right;
    const Qt::Key previous = rightToLeft ? Qt::Key_Right : Qt::Key_Left;
    CountingSource source;
    Form1 window(source);
    showActive(window, width);
    QTRY_COMPARE(window.menus()->rows().size(), width ? 1 : window.menus()->rowCountFor(209));
    const int loaded = source.draws;  // the load's own pick

    // Each key goes where the user's would: to the open drop-down, if any.
    auto press = [&](Qt::Key key) {
        QWidget* target = QApplication::activePopupWidget();
        if (!target)
            target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        QTest::keyClick(target, key);
        return openInBar(window);
    };
    QCOMPARE(press(Qt::Key_F10), QString("mnuFile"));
    // Across every entry in order, row after row, and round.
    QCOMPARE(press(next), QString("mnuCW"));
    QCOMPARE(press(next), QString("mnuCT"));
    QCOMPARE(press(next), QString("mnuCR"));
    QCOMPARE(press(next), QString("mnuFile"));
    QCOMPARE(press(previous), QString("mnuCR"));
    QCOMPARE(press(previous), QString("mnuCT"));
    QCOMPARE(press(previous), QString("mnuCW"));
    QCOMPARE(press(previous), QString("mnuFile"));
    QCOMPARE(press(previous), QString("mnuCR"));
    QCOMPARE(source.draws, loaded);
    // Return runs the random choice and closes the bar.
    QCOMPARE(press(Qt::Key_Return), QString());
    QCOMPARE(source.draws, loaded + 2);
    QVERIFY(!qobject_cast<QMenuBar*>(QApplication::focusWidget()));

    // Escape closes, from a drop-down and from the bar command.
    QCOMPARE(press(Qt::Key_F10), QString("mnuFile"));
    QCOMPARE(press(Qt::Key_Escape), QString());
    QCOMPARE(press(Qt::Key_F10), QString("mnuFile"));
    QCOMPARE(press(previous), QString("mnuCR"));
    QCOMPARE(press(Qt::Key_Escape), QString());
    QVERIFY(!qobject_cast<QMenuBar*>(QApplication::focusWidget()));
    QCOMPARE(source.draws, loaded + 2);
    // With the bar closed the shortcuts are the window's again.
    QTest::keyClick(&window, Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(window.scene().timeOfDay, TimeOfDay::Day);
}

void Form1Test::openDropDownTakesTheKeys()
{
    Form1 window(random_);
    showActive(window, 0);
    command(window, "mnuCloud")->trigger();
    command(window, "mnuNight")->trigger();

    // An open drop-down has the keyboard: no shortcut runs, not even one of
    // its own items'.
    QTest::keyClick(&window, Qt::Key_F10);
    QTRY_VERIFY(QApplication::activePopupWidget());
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_R, Qt::ControlModifier);
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Right);
    QCOMPARE(openInBar(window), QString("mnuCW"));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(window.scene().weather, WeatherKind::Cloudy);
    QCOMPARE(openInBar(window), QString("mnuCW"));

    // Closed, the window's shortcuts answer again.
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    QTRY_COMPARE(QApplication::activePopupWidget(), nullptr);
    QTest::keyClick(&window, Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(window.scene().weather, WeatherKind::Rain);
}

// clang-format off
void Form1Test::shortcutMatchesClick_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("key");
    QTest::addColumn<WeatherKind>("weather");
    QTest::addColumn<TimeOfDay>("time");

    // Every row starts from cloudy evening (or rain at night for the rows
    // that would not change it).
    QTest::newRow("Ctrl+R") << "mnuRain" << int(Qt::Key_R) << WeatherKind::Rain
                            << TimeOfDay::Evening;
    QTest::newRow("Ctrl+S") << "mnuSnow" << int(Qt::Key_S) << WeatherKind::Snow
                            << TimeOfDay::Evening;
    QTest::newRow("Ctrl+L") << "mnuSun" << int(Qt::Key_L) << WeatherKind::Clear
                            << TimeOfDay::Evening;
    QTest::newRow("Ctrl+A") << "mnuArma" << int(Qt::Key_A) << WeatherKind::Armageddon
                            << TimeOfDay::Evening;
    QTest::newRow("Ctrl+C") << "mnuCloud" << int(Qt::Key_C) << WeatherKind::Cloudy
                            << TimeOfDay::Night;
    QTest::newRow("Ctrl+D") << "mnuDay" << int(Qt::Key_D) << WeatherKind::Cloudy
                            << TimeOfDay::Day;
    QTest::newRow("Ctrl+N") << "mnuNight" << int(Qt::Key_N) << WeatherKind::Cloudy
                            << TimeOfDay::Night;
    QTest::newRow("Ctrl+E") << "mnuEven" << int(Qt::Key_E) << WeatherKind::Rain
                            << TimeOfDay::Evening;
}
// clang-format on

void Form1Test::shortcutMatchesClick()
{
    QFETCH(QString, item);
    QFETCH(int, key);
    QFETCH(WeatherKind, weather);
    QFETCH(TimeOfDay, time);

    auto startFrom = [&](Form1& window) {
        const bool fromCloudyEvening = item != "mnuCloud" && item != "mnuEven";
        command(window, fromCloudyEvening ? "mnuCloud" : "mnuRain")->trigger();
        command(window, fromCloudyEvening ? "mnuEven" : "mnuNight")->trigger();
    };

    Form1 byClick(random_);
    startFrom(byClick);
    command(byClick, item.toLatin1())->trigger();
    QCOMPARE(byClick.scene().weather, weather);
    QCOMPARE(byClick.scene().timeOfDay, time);

    Form1 byKey(random_);
    byKey.show();
    QApplication::setActiveWindow(&byKey);
    QVERIFY(QTest::qWaitForWindowActive(&byKey));
    startFrom(byKey);
    QTest::keyClick(&byKey, Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(byKey.scene(), byClick.scene());
}

void Form1Test::randomCommandPicksWithoutReseeding()
{
    // A source that counts its seedings: only the window's load seeds.
    struct CountingSource final : RandomSource {
        DefaultRandomSource inner{5};
        int seedings = 0;
        float next() override { return inner.next(); }
        void seedFromClock() override { ++seedings; }
    } source;

    Form1 window(source);
    QCOMPARE(source.seedings, 1);
    bool changed = false;
    for (int i = 0; i < 20; ++i) {
        const SceneState before = window.scene();
        command(window, "mnuCR")->trigger();
        changed = changed || !(window.scene() == before);
    }
    QCOMPARE(source.seedings, 1);
    QVERIFY(changed);
}

// clang-format off
void Form1Test::aTimeChosenByHandTakesOver_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("takesOver");
    QTest::newRow("Day") << "mnuDay" << true;
    QTest::newRow("Night") << "mnuNight" << true;
    QTest::newRow("Evening") << "mnuEven" << true;
    QTest::newRow("Random") << "mnuCR" << true;
    QTest::newRow("Rain") << "mnuRain" << false;
    QTest::newRow("Clear") << "mnuSun" << false;
}
// clang-format on

void Form1Test::aTimeChosenByHandTakesOver()
{
    // The sun stops being followed when the user picks a time of day; a
    // weather alone leaves it followed.
    QFETCH(QString, item);
    QFETCH(bool, takesOver);
    Form1 window(random_);
    QSignalSpy chosen(&window, &Form1::timeChosen);
    command(window, item.toLatin1())->trigger();
    QCOMPARE(chosen.count(), takesOver ? 1 : 0);
}

void Form1Test::theSunAndTheShuffleWakeAStillSkyWithoutTakingOver()
{
    CountingSource counting;
    Form1 window(counting);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    command(window, "mnuSun")->trigger();
    command(window, "mnuDay")->trigger();
    QSignalSpy chosen(&window, &Form1::timeChosen);
    QTRY_VERIFY(!window.timer()->isActive());  // a clear sky is still

    window.showTimeOfDay(TimeOfDay::Evening);
    QCOMPARE(window.scene().timeOfDay, TimeOfDay::Evening);
    QVERIFY(window.timer()->isActive());
    QTRY_COMPARE(backColorOf(window.lastFrame()), rgb(255, 128, 0));

    const int before = counting.draws;
    window.pickRandomScene();
    QCOMPARE(counting.draws, before + 2);
    QCOMPARE(chosen.count(), 0);
}

void Form1Test::commandShowsAtTheNextTick()
{
    Form1 window(random_);
    window.timer()->stop();  // ticks by hand
    command(window, "mnuDay")->trigger();
    window.Timer1_Timer();
    QCOMPARE(backColorOf(window.lastFrame()), rgb(0, 255, 255));

    command(window, "mnuNight")->trigger();
    QCOMPARE(backColorOf(window.lastFrame()), rgb(0, 255, 255));  // not yet
    window.Timer1_Timer();
    QCOMPARE(backColorOf(window.lastFrame()), rgb(0, 0, 0));
}

void Form1Test::cloudyRunsTheTimerAtTwentyFive()
{
    Form1 window(random_);
    QCOMPARE(window.timer()->interval(), 10);
    QVERIFY(window.timer()->isActive());
    QCOMPARE(window.timer()->timerType(), Qt::PreciseTimer);

    command(window, "mnuCloud")->trigger();
    QCOMPARE(window.timer()->interval(), 10);  // a command never touches the timer
    window.Timer1_Timer();
    QCOMPARE(window.timer()->interval(), 25);
    command(window, "mnuSnow")->trigger();
    window.Timer1_Timer();
    QCOMPARE(window.timer()->interval(), 10);
    QVERIFY(window.timer()->isActive());

    // Real ticks keep coming at the cloudy rate.
    command(window, "mnuCloud")->trigger();
    window.show();
    QSignalSpy ticks(window.timer(), &QTimer::timeout);
    QTRY_VERIFY(ticks.count() >= 3);
    QCOMPARE(window.timer()->interval(), 25);
}

void Form1Test::aboutBoxIsModalAndLeavesTheSceneAlone()
{
    Form1 window(random_);
    window.show();
    const SceneState before = window.scene();

    bool checked = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        QVERIFY(box->isModal());
        QCOMPARE(box->windowTitle(), QString("About Corvalen"));
        QCOMPARE(box->icon(), QMessageBox::Information);
        QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(box->text().contains("Corvalen"));
        QVERIFY(box->text().contains("2026"));
        checked = true;
        box->button(QMessageBox::Ok)->click();
    });
    command(window, "mnuAW")->trigger();  // returns when the box is closed
    QVERIFY(checked);
    QCOMPARE(window.scene(), before);
}

void Form1Test::exitEndsTheEventLoopWithZero()
{
    Form1 window(random_);
    window.show();
    command(window, "mnuCloud")->trigger();
    QTimer::singleShot(50, [&] { command(window, "mnuExit")->trigger(); });
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!window.timer()->isActive());
}

// clang-format off
void Form1Test::framePixels_data()
{
    QTest::addColumn<float>("timeValue");
    QTest::addColumn<QPoint>("bodyAt");
    QTest::addColumn<QRgb>("sky");
    QTest::addColumn<QRgb>("body");

    // The load's random pick sets the scene: 0.45 picks clear weather (the
    // sky alone) and the second value the time of day, including 3 and 4,
    // which no menu command sets. At 209 x 200 the sun and moon stand at
    // (167.2, 41.8), the moon's shadow 10.45 to the right, the evening sun
    // at (94.05, 198.55).
    QTest::newRow("day") << 0.1f << QPoint(167, 41) << kDaySky << kSun;
    QTest::newRow("day as 3") << 0.7f << QPoint(167, 41) << kDaySky << kSun;
    QTest::newRow("night crescent") << 0.3f << QPoint(152, 41) << kNightSky << kMoon;
    QTest::newRow("night shadow") << 0.3f << QPoint(175, 41) << kNightSky << kNightSky;
    QTest::newRow("night as 4") << 0.9f << QPoint(152, 41) << kNightSky << kMoon;
    QTest::newRow("evening") << 0.5f << QPoint(94, 190) << kEveningSky << kSettingSun;
}
// clang-format on

void Form1Test::framePixels()
{
    QFETCH(float, timeValue);
    QFETCH(QPoint, bodyAt);
    QFETCH(QRgb, sky);
    QFETCH(QRgb, body);

    ScriptedRandomSource script({0.45f, timeValue});
    Form1 window(script);
    window.timer()->stop();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.view()->size(), QSize(209, 200));
    window.Timer1_Timer();
    const QImage shown = window.view()->grab().toImage();
    // Points are in the window's units; on a dense screen a unit is several pixels.
    const qreal ratio = shown.devicePixelRatio();
    auto at = [&](QPoint p) { return shown.pixel(qFloor(p.x() * ratio), qFloor(p.y() * ratio)); };
    QCOMPARE(at(bodyAt), body);
    // The sky fills every corner but the evening's bottom middle.
    const int right = shown.width() - 1, bottom = shown.height() - 1;
    for (QPoint corner : {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom)})
        QCOMPARE(shown.pixel(corner), sky);
    QCOMPARE(at(QPoint(20, 150)), sky);
}

void Form1Test::clientAreaStartsAtItsDesignedSize()
{
    Form1 window(random_);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.view()->size(), QSize(209, 200));
    QCOMPARE(window.windowTitle(), QString("Corvalen"));
    // It can be resized, and the next frame fills the new size.
    window.resize(400, 300 + window.menus()->heightForWidth(400));
    QTRY_COMPARE(window.view()->size(), QSize(400, 300));
    window.Timer1_Timer();
    QCOMPARE(window.lastFrame().scaleWidth(), 400.0f);
    QCOMPARE(window.lastFrame().scaleHeight(), 300.0f);
}

void Form1Test::hiddenWindowMakesNoFrames()
{
    Form1 window(random_);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    command(window, "mnuArma")->trigger();
    QVERIFY(window.timer()->isActive());

    window.hide();
    QTRY_VERIFY(!window.timer()->isActive());
    const SceneState hidden = window.scene();
    QSignalSpy ticks(window.timer(), &QTimer::timeout);
    QTest::qWait(60);
    QCOMPARE(ticks.count(), 0);

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(window.timer()->isActive());
    QCOMPARE(window.scene(), hidden);
    QTRY_VERIFY(ticks.count() > 0);
}

void Form1Test::iconHasItsThreeImages()
{
    const QIcon icon = appIcon();
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.availableSizes(), (QList<QSize>{QSize(32, 32), QSize(32, 32), QSize(16, 16)}));
    // The sixteen-colour picture is the one shown at 32 pixels: sky, sun and cloud.
    const QImage picture = icon.pixmap(32, 32).toImage();
    QCOMPARE(picture.pixel(3, 3), qRgb(0, 255, 255));
    QCOMPARE(picture.pixel(20, 11), qRgb(255, 255, 0));
}

// Run also with QT_SCALE_FACTOR=2: the frame is drawn at the screen's own
// resolution, so the sun's edge stays as sharp as at a ratio of 1.
void Form1Test::frameIsDrawnAtDevicePixels()
{
    ScriptedRandomSource script({0.45f, 0.1f});  // clear day
    Form1 window(script);
    window.timer()->stop();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.Timer1_Timer();
    const QImage shown = window.view()->grab().toImage();
    const qreal ratio = shown.devicePixelRatio();
    QCOMPARE(shown.width(), qRound(209 * ratio));

    // Along the row through the sun's centre (167.2, 41.8), radius 25.08 + 0.5
    // for the pen: sky, one pixel of edge at most, sun, edge, sky. A frame drawn
    // at a ratio of 1 and scaled up would blur each edge over two pixels or more.
    const int y = qRound(41.8 * ratio);
    int edge = 0;
    for (int x = 0; x < shown.width(); ++x) {
        const QRgb p = shown.pixel(x, y);
        edge += p != qRgb(0, 255, 255) && p != qRgb(255, 255, 0);
    }
    QVERIFY2(edge <= 2, qPrintable(QString("%1 blurred pixels at ratio %2").arg(edge).arg(ratio)));
    QCOMPARE(shown.pixel(qRound(167.2 * ratio), y), qRgb(255, 255, 0));
    QCOMPARE(shown.pixel(qRound((167.2 - 25.08 - 2) * ratio), y), qRgb(0, 255, 255));
    QCOMPARE(shown.pixel(qRound((167.2 - 25.08 + 2) * ratio), y), qRgb(255, 255, 0));
}

QTEST_MAIN(Form1Test)
#include "form1_test.moc"
