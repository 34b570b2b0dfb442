#include "form1.h"

#include "app_identity.h"
#include "frame_loop.h"
#include "full_screen_keys.h"
#include "random_source.h"
#include "sky_surface.h"
#include "wrapping_menu_bar.h"

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>

namespace corvalen {

QString aboutText()
{
    return QStringLiteral(
        "Corvalen, an animated sky, was made on 12 December 2026 "
        "by the Corvalen developers in Edinburgh.");
}

Form1::Form1(RandomSource& random, QWidget* parent)
    : QMainWindow(parent), random_(random), loop_(new FrameLoop(scene_, random_, this))
{
    const SkySurface surface = makeSkySurface(frame_, this);
    view_ = surface.widget;
    presenter_ = surface.presenter;
    setObjectName("Form1");
    setWindowTitle(kAppName);
    setCentralWidget(view_);
    createMenus();
    fullScreen_ = new FullScreenKeys(this);  // F11 and Escape; the menus stay as designed

    Form_Load();
    loop_->addSurface(frame_, *presenter_);
    loop_->timer()->start();

    // The client area starts at its designed size, the menu rows above it
    // as many as that width needs. Narrower than the widest entry, an entry
    // would be cut.
    setMinimumWidth(menus_->minimumSizeHint().width());
    resize(sizeHint());
}

Form1::~Form1()
{
    // The view reads frame_, which dies before the base class deletes the
    // children: the view goes first.
    delete view_;
}

void Form1::Form_Load()
{
    random_.seedFromClock();
    PickRandomScene(scene_, random_);
}

void Form1::addCommand(QMenu* menu, const char* name, const QString& caption,
                       const QKeySequence& shortcut, void (Form1::*handler)())
{
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    // Shortcuts work while the window has the keyboard. An open drop-down
    // takes the keys from it, so then no shortcut runs, as menus do.
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, handler);
    if (menu)
        menu->addAction(action);
    else
        menus_->addCommand(action);
    // Also on the window itself, so the keys reach it while menus are closed.
    addAction(action);
}

void Form1::createMenus()
{
    // A bar that wraps onto more rows rather than hide an entry.
    menus_ = new WrappingMenuBar(this);
    setMenuWidget(menus_);
    auto addMenu = [this](const char* name, const QString& caption) {
        auto* menu = new QMenu(caption, this);
        menu->setObjectName(name);
        menus_->addMenu(menu);
        return menu;
    };

    QMenu* mnuFile = addMenu("mnuFile", "File");
    addCommand(mnuFile, "mnuExit", "Exit", QKeySequence("Ctrl+X"), &Form1::mnuExit_Click);
    addCommand(mnuFile, "mnuAW", "About Corvalen", QKeySequence("F1"), &Form1::mnuAW_Click);

    QMenu* mnuCW = addMenu("mnuCW", "Choose Weather");
    addCommand(mnuCW, "mnuRain", "Rain", QKeySequence("Ctrl+R"), &Form1::mnuRain_Click);
    addCommand(mnuCW, "mnuSnow", "Snow", QKeySequence("Ctrl+S"), &Form1::mnuSnow_Click);
    addCommand(mnuCW, "mnuSun", "Clear", QKeySequence("Ctrl+L"), &Form1::mnuSun_Click);
    addCommand(mnuCW, "mnuArma", "Armageddon! AAAGHH!!", QKeySequence("Ctrl+A"),
               &Form1::mnuArma_Click);
    addCommand(mnuCW, "mnuCloud", "Cloudy", QKeySequence("Ctrl+C"), &Form1::mnuCloud_Click);

    QMenu* mnuCT = addMenu("mnuCT", "Choose Time");
    addCommand(mnuCT, "mnuDay", "Day", QKeySequence("Ctrl+D"), &Form1::mnuDay_Click);
    addCommand(mnuCT, "mnuNight", "Night", QKeySequence("Ctrl+N"), &Form1::mnuNight_Click);
    addCommand(mnuCT, "mnuEven", "Evening", QKeySequence("Ctrl+E"), &Form1::mnuEven_Click);

    // The random choice is a command on the bar itself, with no drop-down.
    addCommand(nullptr, "mnuCR", "Choose Random Weather/Time", QKeySequence(), &Form1::mnuCR_Click);
}

QTimer* Form1::timer() const { return loop_->timer(); }

void Form1::Timer1_Timer() { loop_->tick(); }

void Form1::mnuCR_Click()
{
    pickRandomScene();
    emit timeChosen();
}

void Form1::pickRandomScene()
{
    PickRandomScene(scene_, random_);
    sceneChanged();
}

void Form1::sceneChanged() { loop_->wake(); }

void Form1::mnuAW_Click() { QMessageBox::information(this, "About Corvalen", aboutText()); }

void Form1::mnuExit_Click()
{
    // Ends the program at once: no confirmation, no further frames.
    loop_->timer()->stop();
    QApplication::exit(0);
}

}  // namespace corvalen
